/*
 * Exercises an element from reading its entry through drawing, animation, attachment and script
 * callbacks to its deletion, using fake models that record what they are asked to do. A test makes
 * its elements through the fixture's world, usually gives them a model with SetModel, changes
 * attributes or model flags, and then checks return values, log messages or the recorded calls.
 * Shown state is brought up to date by Compute, while work posted to an element waits in its queue
 * until it is run or the level drains it. Lifetimes matter throughout: elements go before the
 * script state whose functions they hold, and before the renderer core is released.
 */
#include "library/dev/src/lsd/Element.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/lsd/PathComponents.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace {

using LSDTest::ElementWorld;
using LSDTest::FakeModel;
using LSDTest::TestElement;
using SYS::Symbol;

// Hands the caller the document that owns the parsed tree, so it must be kept while its root is
// being read. Callers check both the document and the root before using them.
std::unique_ptr<XML::Document> ParseEntry(const std::string& text)
{
    return std::unique_ptr<XML::Document>(XML::LoadXmlBuffer(text.data(), text.size()));
}

// The world is rebuilt for each test, so attributes set on its definition don't carry over. It is
// destroyed after the test body's local elements, which may therefore use it until their end.
class ElementTest : public ::testing::Test
{
protected:
    ElementWorld world;
};

TEST_F(ElementTest, ReadingALevelEntry)
{
    {
        // No name, and a matrix that wins over "pos" and "angle".
        std::unique_ptr<TestElement> element(world.Make("before"));
        // The last row of the matrix holds the position, 4 5 6, and the rest is an identity
        // rotation. If "pos" or "angle" were applied as well, the position would be 9 9 9 or
        // right.x would drop to about 0 from the 90 degree turn.
        const auto document = ParseEntry("<obj><mtx>1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1</mtx>"
                                         "<pos><x>9</x><y>9</y><z>9</z></pos><angle><x>0</x><y>90</y><z>0</z></angle>"
                                         "<zone>Harbour</zone></obj>");
        ASSERT_TRUE(document && document->GetRoot());
        element->ReadFromXml(*document->GetRoot());
        // The element was made as "before", so an entry without a name clears the old name and
        // doesn't keep it.
        EXPECT_EQ(element->GetName(), "");
        EXPECT_EQ(element->GetZoneName(), "Harbour");
        const SPM::V3d position = element->GetWorldPosition();
        EXPECT_FLOAT_EQ(position.x, 4.0f);
        EXPECT_FLOAT_EQ(position.y, 5.0f);
        EXPECT_FLOAT_EQ(position.z, 6.0f);
        EXPECT_FLOAT_EQ(element->GetTransform().GetLocalMatrix().right.x, 1.0f);
    }
    {
        // "pos" and "angle" without matrix; a path name makes a looping FollowPath.
        std::unique_ptr<TestElement> element(world.Make());
        const auto document = ParseEntry("<obj name=\"boat\"><pos><x>1</x><y>2</y><z>3</z></pos>"
                                         "<angle><x>0</x><y>90</y><z>0</z></angle>"
                                         "<attributes><attr name=\"MotionPathToFollow\" value=\"tour\"/></attributes>"
                                         "</obj>");
        ASSERT_TRUE(document && document->GetRoot());
        element->ReadFromXml(*document->GetRoot());
        EXPECT_EQ(element->GetName(), "boat");
        EXPECT_FLOAT_EQ(element->GetWorldPosition().z, 3.0f);
        const SPM::V3d angles = element->GetTransform().GetEulerAngles();
        // The angle is compared with a tolerance because it is a computed float, not the text
        // value handed back.
        EXPECT_NEAR(angles.y, 90.0f, 1e-3f);
        // Reading the entry is enough to create the component; no separate call to
        // CreateComponentsFromAttributes is made here.
        const auto* follow = dynamic_cast<LSD::FollowPathComponent*>(element->GetComponent("FollowPath"));
        ASSERT_NE(follow, nullptr);
        EXPECT_EQ(follow->GetPathName(), "tour");
        EXPECT_TRUE(follow->IsSynchronised());
        EXPECT_EQ(follow->GetStartOffset(), 0.0f);
    }
}

TEST_F(ElementTest, BadPlacementNumbersLeaveTheElementAtTheOrigin)
{
    TST::LogCapture log;
    std::unique_ptr<TestElement> element(world.Make());
    // Starts away from the origin, so that ending there shows the position was reset and not just
    // left alone.
    element->SetPos(SPM::V3d(5, 5, 5));
    const auto document = ParseEntry("<obj name=\"x\"><pos>1 nope 3</pos></obj>");
    ASSERT_TRUE(document && document->GetRoot());
    element->ReadFromXml(*document->GetRoot());
    EXPECT_TRUE(element->GetWorldPosition().IsZero());
    // The warning uses the name the element had before this entry, while the check below finds the
    // new one. One bad number thus spoils the placement but doesn't stop the name from being read.
    EXPECT_TRUE(log.Contains("Bad placement for element crate, kept at the origin", "WARN"));
    EXPECT_EQ(element->GetName(), "x");
}

TEST_F(ElementTest, LifecycleMessagesCarryTheWholeAddress)
{
    TST::LogCapture log;
    TestElement* element = world.Make("spot");
    char expected[96];
    // The text is built before the delete, as the pointer value may not be used afterwards. Going
    // through uintptr_t to unsigned long long prints all digits of a 64-bit address; even 16 of
    // them fit easily in the buffer.
    std::snprintf(expected, sizeof expected, "(address 0x%llx)",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(element)));
    delete element;
    EXPECT_TRUE(log.Contains(std::string("created element spot ") + expected, "DEBUG"));
    EXPECT_TRUE(log.Contains(std::string("deleting element spot ") + expected, "INFO"));
}

TEST_F(ElementTest, SkyBoxIsAlwaysVisibleOutsideThePartitionAndDrawnAsSky)
{
    std::unique_ptr<TestElement> element(world.Make("sky"));
    element->SetAttribute(Symbol::FromCString("IsSkyBox"), 1);
    // The attribute alone adds no component. This call turns it into the AlwaysVisible component
    // that is checked next.
    element->CreateComponentsFromAttributes();
    EXPECT_TRUE(element->IsAlwaysVisible());
    ASSERT_NE(element->GetComponent("AlwaysVisible"), nullptr);
    auto* model = new FakeModel;
    element->SetModel(model);
    EXPECT_FALSE(element->IsInPartition());
    // The scene learns of an always visible element during Compute, and the deletion at the end of
    // the test must take it out again or the scene would keep a dangling pointer.
    element->Compute();
    ASSERT_EQ(world.scene.GetAlwaysVisibleElements().size(), 1u);
    EXPECT_TRUE(element->AddToOwnRenderLayer());
    // The own layer of a sky box leads to the model's sky drawing with pass 0. The ordinary passes
    // must stay empty, or it would be drawn twice.
    EXPECT_EQ(model->skyPasses, std::vector<int32_t>{0});
    EXPECT_TRUE(model->passes.empty());
    element.reset();
    EXPECT_TRUE(world.scene.GetAlwaysVisibleElements().empty());
}

// The walker stands at the origin and the camera 100 units away. A limit of 50 hides it, 500 shows
// it, and 0 switches the limit off instead of hiding everyone.
TEST_F(ElementTest, FarHumansAreHiddenWithTheirEffectsUnlessTheDistanceIsZero)
{
    std::unique_ptr<TestElement> element(world.Make("walker"));
    element->SetModel(new FakeModel);
    element->SetAttribute(Symbol::FromCString("IsHuman"), 1);
    world.render.camera.SetLocalMatrix(SPM::Mtx4x3(SPM::V3d(0, 0, 100)));

    LSD::GetElementEngineServices().humanDisplayDistance = 50;
    // The limit is compared during Compute, so it is called again after each change before the
    // state is checked.
    element->Compute();
    EXPECT_FALSE(element->IsShown());
    EXPECT_TRUE(element->AreEffectsHidden());
    EXPECT_FALSE(element->AddToOwnRenderLayer());

    LSD::GetElementEngineServices().humanDisplayDistance = 0;
    element->Compute();
    EXPECT_TRUE(element->IsShown());
    EXPECT_FALSE(element->AreEffectsHidden());

    LSD::GetElementEngineServices().humanDisplayDistance = 500;
    element->Compute();
    EXPECT_TRUE(element->IsShown());
}

TEST_F(ElementTest, RenderPassRefusals)
{
    struct Case
    {
        const char* layer;
        const char* attribute;
        int32_t pass;
        bool taken;
    };
    // Pass 7 needs CastShadow and still refuses a Gradual element. Pass 6 refuses Gradual and
    // anything marked NoPicking but takes Mask. Being Gradual is no bar to pass 2, and IsInvisible
    // keeps an element out of pass 0.
    const Case cases[] = {
        {"Gradual", "CastShadow", 7, false}, {"Opaque", "CastShadow", 7, true}, {"Opaque", "", 7, false},
        {"Gradual", "", 6, false},           {"Opaque", "NoPicking", 6, false}, {"Mask", "", 6, true},
        {"Gradual", "", 2, true},            {"Opaque", "IsInvisible", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " " + c.attribute + " " + std::to_string(c.pass));
        // A new element for each row keeps the attributes of one case from deciding the next.
        std::unique_ptr<TestElement> element(world.Make());
        element->SetSymbolAttribute(Symbol::FromCString("IsTransparent"), Symbol::FromCString(c.layer));
        if (*c.attribute)
            element->SetAttribute(Symbol::FromCString(c.attribute), 1);
        element->SetModel(new FakeModel);
        EXPECT_EQ(element->AddToRenderLayer(c.pass, -1), c.taken);
    }
}

TEST_F(ElementTest, EachFrameSeesTheAttributesAsTheyAreNow)
{
    const Symbol invisible = Symbol::FromCString("IsInvisible");
    std::unique_ptr<TestElement> element(world.Make());
    element->SetModel(new FakeModel);
    element->Compute();
    EXPECT_TRUE(element->AddToRenderLayer(0, -1));

    // Its own value, set and cleared between frames.
    element->SetAttribute(invisible, 1);
    // IsShown is refreshed here, so setting the attribute and asking straight away would not be
    // the case under test.
    element->Compute();
    EXPECT_FALSE(element->IsShown());
    EXPECT_FALSE(element->AddToRenderLayer(0, -1));
    element->SetAttribute(invisible, 0);
    element->Compute();
    EXPECT_TRUE(element->IsShown());
    EXPECT_TRUE(element->AddToRenderLayer(0, -1));

    // The definition's, read by an element without values of its own.
    std::unique_ptr<TestElement> plain(world.Make());
    plain->SetModel(new FakeModel);
    plain->Compute();
    EXPECT_TRUE(plain->AddToRenderLayer(0, -1));
    world.definition.SetAttribute(invisible, 1);
    EXPECT_FALSE(plain->AddToRenderLayer(0, -1));
    world.definition.SetAttribute(invisible, 0);
    EXPECT_TRUE(plain->AddToRenderLayer(0, -1));
}

TEST_F(ElementTest, GhostAlpha)
{
    std::unique_ptr<TestElement> element(world.Make());
    element->SetRenderAsGhost(true);
    // Becoming a ghost changes the alpha byte to 0x80, which is 128 of 255 or about one half, and
    // leaves the colour white.
    EXPECT_EQ(element->GetRenderColor(), 0x80FFFFFFu);
    EXPECT_EQ(element->GetAttribute(Symbol::FromCString("IsGhosted")), 1.0);
    element->SetRenderColor(0x4D102030u); // alpha 0.3
    element->SetRenderAsGhost(true);
    // An alpha already below the ghost value is kept: 0x4D is 77 of 255, so raising it to 0x80
    // would make the element more solid.
    EXPECT_EQ(element->GetRenderColor(), 0x4D102030u);
    element->SetRenderAsGhost(false);
    // Leaving the ghost state sets full alpha and doesn't bring back the earlier 0x4D. The colour
    // bytes 102030 survive.
    EXPECT_EQ(element->GetRenderColor(), 0xFF102030u);
    EXPECT_EQ(element->GetAttribute(Symbol::FromCString("IsGhosted")), 0.0);
}

TEST_F(ElementTest, AnimSpeedScalesTheElapsedTime)
{
    std::unique_ptr<TestElement> element(world.Make());
    auto* model = new FakeModel;
    element->SetModel(model);
    // Forgets anything recorded while the model was being set, so that the list holds just the
    // steps below.
    model->elapsed.clear();
    element->AdvanceAnimation(40); // no "AnimSpeed" anywhere: frozen
    world.definition.SetAttribute(Symbol::FromCString("AnimSpeed"), 1.5);
    element->AdvanceAnimation(40);
    element->SetAttribute(Symbol::FromCString("AnimSpeed"), 0);
    element->AdvanceAnimation(40);
    element->EnableAnimation(false);
    element->AdvanceAnimation(40);
    // The four calls of 40 give three entries. No speed counts as 0, the definition's 1.5 gives 40
    // * 1.5 = 60, and the element's own 0 overrides the definition. With animation disabled the
    // model isn't called at all, so there is no fourth entry, not even a 0.
    EXPECT_EQ(model->elapsed, (std::vector<int32_t>{0, 60, 0}));
}

TEST_F(ElementTest, ReadyAnimatedModelGetsComputeAnimAheadOfEqualAndLowerPriorities)
{
    std::unique_ptr<TestElement> element(world.Make());
    // Asked for before there is a model, so the ScaleBone component is added ahead of ComputeAnim
    // and the expected order can't come from the order of addition alone.
    element->SetBoneScale("Head", SPM::V3d(2, 2, 2));
    auto* model = new FakeModel;
    model->animated = true;
    element->SetModel(model);
    const auto& components = element->GetComponents();
    // Stops the test when fewer than five exist, since the checks below index up to 4.
    ASSERT_GE(components.size(), 5u);
    EXPECT_EQ(components[0]->GetName(), "ComputeAnim");
    EXPECT_EQ(components[1]->GetName(), "ScaleBone");
    // Equal priorities keep their order of addition.
    EXPECT_EQ(components[2]->GetName(), "Billboard");
    EXPECT_EQ(components[3]->GetName(), "SoundEmitter");
    EXPECT_EQ(components[4]->GetName(), "TextureDownload");
    element->SetModel(model); // the same model again adds nothing
    EXPECT_EQ(element->GetComponents().size(), components.size());
}

TEST_F(ElementTest, AnimationEndsFunctionRunsOnce)
{
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true);
    ASSERT_EQ(state->DoString("calls = 0 function ends() calls = calls + 1 end"), 0);
    {
        // The element holds a script function, so it lives in an inner scope and is gone before
        // the state is destroyed.
        std::unique_ptr<TestElement> element(world.Make());
        element->SetAnimationEndsFunction(state->GetGlobals().GetByName("ends"));
        element->OnAnimationEnds();
        // The first end clears the function as well as calling it, so the second finds nothing to
        // run. The counter attribute still goes up for both, which gives 2 ends but 1 call.
        element->OnAnimationEnds();
        EXPECT_TRUE(element->GetAnimationEndsFunction().IsNil());
        EXPECT_EQ(element->GetAttribute(Symbol::FromCString("AnimCounterDone")), 2.0);
    }
    EXPECT_EQ(state->GetGlobals().GetByName("calls").GetInteger(), 1);
    LuaPlus::LuaState::Destroy(state);
}

TEST_F(ElementTest, DeferredCallsAndLateSignals)
{
    // Declared outside the element scopes because elements given this level refer to it until they
    // are deleted.
    LSD::Level level;
    int runs = 0;
    {
        std::unique_ptr<TestElement> element(world.Make());
        element->SetLevel(&level);
        element->PostDeferredCall([&runs] { ++runs; });
        element->PostDeferredCall([&runs] { ++runs; });
        // Each posted call also leaves an entry with the level. Both entries must vanish with the
        // element, as draining them later would reach freed memory.
        EXPECT_EQ(level.GetGraphicChangeCount(), 2u);
    }
    // Deleting runs none and leaves no entry behind.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(level.GetGraphicChangeCount(), 0u);

    // A model signals from its loading thread; the level drains on this one.
    std::unique_ptr<TestElement> element(world.Make());
    auto* model = new FakeModel;
    model->ready = false;
    model->instance = false;
    element->SetModel(model);
    element->SetLevel(&level);
    // Setting the model and level may have queued work of its own. Emptying the queue first makes
    // the count of 1 below come from the thread's signal alone.
    while (element->RunOneDeferredCall()) {
    }
    // The signal is sent from another thread and must only queue work there. Joining before the
    // checks means the counts are read after the thread has finished, with no race.
    std::thread loader([model] { model->NotifyChange(); });
    loader.join();
    EXPECT_EQ(element->GetDeferredCallCount(), 1u);
    EXPECT_EQ(level.GetGraphicChangeCount(), 1u);
    // The model becomes ready between the signal and the drain, so the change is handled with the
    // state found at drain time.
    model->ready = true;
    model->instance = true;
    TST::LogCapture log;
    level.HandleGraphicChanges();
    EXPECT_EQ(element->GetDeferredCallCount(), 0u);
    EXPECT_TRUE(log.Contains("Element \"crate\" graphically changed", "DEBUG"));

    // A late signal reaching the handle of a deleted element does nothing.
    const std::shared_ptr<LSD::ElementHandle> handle = element->GetHandle();
    level.AddGraphicChange(handle);
    element.reset();
    EXPECT_EQ(handle->GetElement(), nullptr);
    level.HandleGraphicChanges();
}

// The using declaration makes the signal accessor public in this struct, which lets the test fire
// a device reset by hand.
struct FiringRenderer : DPY::NullRenderer
{
    using DPY::NullRenderer::GetDeviceResetSignal;
};

TEST_F(ElementTest, DeviceResetPostsRecoveryWhileTheElementLives)
{
    DPY::Core* const core = DPY::Core::GetInstance();
    auto* renderer = new FiringRenderer;
    core->SetRenderer(renderer);
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true);
    ASSERT_EQ(state->DoString("recovered = 0 function recover() recovered = recovered + 1 end"), 0);
    {
        std::unique_ptr<TestElement> element(world.Make());
        EXPECT_TRUE(element->RegisterDeviceRecovery());
        // Registering again while registered returns false and adds no second subscription, which
        // would post the recovery twice for one reset.
        EXPECT_FALSE(element->RegisterDeviceRecovery());
        element->DropDeviceRecoveryIfUnused(); // no function: dropped
        EXPECT_FALSE(element->HasDeviceRecovery());
        element->SetDeviceRecoveredFunction(state->GetGlobals().GetByName("recover"));
        EXPECT_TRUE(element->RegisterDeviceRecovery());
        element->DropDeviceRecoveryIfUnused();
        EXPECT_TRUE(element->HasDeviceRecovery());
        // Clears work queued earlier, so that the single call counted after the reset is the
        // recovery.
        while (element->RunOneDeferredCall()) {
        }
        renderer->GetDeviceResetSignal()();
        // The reset itself only posts the recovery. The script function runs when the queued call
        // is run on the next line.
        EXPECT_EQ(element->GetDeferredCallCount(), 1u);
        EXPECT_TRUE(element->RunOneDeferredCall());
    }
    renderer->GetDeviceResetSignal()(); // the element is gone: nothing happens
    // One reset reached a live element and one came after its deletion, so the total stays at 1. A
    // subscription left behind would have used the freed element.
    EXPECT_EQ(state->GetGlobals().GetByName("recovered").GetInteger(), 1);
    LuaPlus::LuaState::Destroy(state);
    DPY::TextureLoadingThread::ReleaseInstance();
    DPY::Core::ReleaseInstance();
}

TEST_F(ElementTest, RenderNowDrawsOpaqueAndThenTheAttachedDepthFirst)
{
    DPY::Core* const core = DPY::Core::GetInstance();
    core->SetRenderer(new DPY::NullRenderer);
    std::vector<const FakeModel*> order;
    std::unique_ptr<TestElement> root(world.Make("root"));
    std::unique_ptr<TestElement> child(world.Make("child"));
    std::unique_ptr<TestElement> grandChild(world.Make("grandChild"));
    std::unique_ptr<TestElement> sibling(world.Make("sibling"));
    FakeModel* models[4];
    TestElement* elements[4] = {root.get(), child.get(), grandChild.get(), sibling.get()};
    for (int i = 0; i < 4; ++i) {
        models[i] = new FakeModel;
        // All four models write to the same log, which is what makes the order between elements
        // visible.
        models[i]->drawLog = &order;
        elements[i]->SetModel(models[i]);
    }
    // The sibling is attached before the child on purpose. With the newest attachment first, the
    // child and its own grandchild are drawn before the sibling, which differs from the order of
    // the calls.
    ASSERT_TRUE(root->AttachElement(sibling.get(), ""));
    ASSERT_TRUE(root->AttachElement(child.get(), ""));
    ASSERT_TRUE(child->AttachElement(grandChild.get(), ""));
    root->SetRenderColor(0x40112233u);
    root->SetAttribute(Symbol::FromCString("IsOutlinedOnRenderNow"), 1);
    // Drops the passes recorded so far, so the one found below comes from RenderNow.
    models[0]->passes.clear();

    root->RenderNow(false);
    // The render colour's alpha 0x40 is replaced by 0xFF for this draw while 112233 is kept, so a
    // see-through element is drawn solid.
    EXPECT_EQ(models[0]->drawnNow, std::vector<uint32_t>{0xFF112233u});
    ASSERT_EQ(models[0]->passes.size(), 1u);
    // The outline attribute adds this one entry in pass 5 beside the immediate draw.
    EXPECT_EQ(models[0]->passes[0].first, 5);
    // With false, the attached elements are left out and just the root appears in the log.
    EXPECT_EQ(order.size(), 1u);

    order.clear();
    root->RenderNow(true);
    // The newest attachment is first in the list.
    EXPECT_EQ(order, (std::vector<const FakeModel*>{models[0], models[1], models[2], models[3]}));
    // Attached elements are deleted before what carries them, and all of them before the renderer
    // core is released.
    sibling.reset();
    grandChild.reset();
    child.reset();
    root.reset();
    DPY::TextureLoadingThread::ReleaseInstance();
    DPY::Core::ReleaseInstance();
}

TEST_F(ElementTest, SetHeightFactors)
{
    struct Case
    {
        float height;
        bool uniform;
        bool male;
        float t; // NaN: every factor is height / 170
    };
    // The first row is uniform, so its factor is 170 / 170 = 1. For the others t places the height
    // between a bone's low and high factors: 175 gives a male the low end, 195 the high end, and
    // 150 puts a female half a range below the low end.
    const Case cases[] = {
        {170, true, false, NAN}, {175, false, true, 0.0f}, {195, false, true, 1.0f}, {150, false, false, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        std::unique_ptr<TestElement> element(world.Make());
        element->SetBoolAttribute(Symbol::FromCString("IsMale"), c.male);
        auto* model = new FakeModel;
        element->SetModel(model);
        element->SetHeight(c.height, c.uniform);
        ASSERT_EQ(model->stretches.size(), 18u);
        for (const LSD::Element::HeightBone& bone : LSD::Element::GetHeightBones()) {
            SCOPED_TRACE(bone.bone);
            // NaN never equals itself, so the uniform case has to be found with isnan. Otherwise
            // this is a straight line between the factors: with low 0.9 and high 1.1, for
            // instance, t = -0.5 would give 0.8.
            const float expected = std::isnan(c.t) ? 1.0f : bone.low + (bone.high - bone.low) * c.t;
            EXPECT_NEAR(model->stretches[bone.bone], expected, 1e-5f);
            // Heights outside the range are extrapolated and not clamped, so a very short person
            // gets factors below the low end.
            if (c.t < 0) {
                EXPECT_LT(model->stretches[bone.bone], bone.low);
            }
        }
    }
    // Without an instance nothing is stretched.
    std::unique_ptr<TestElement> element(world.Make());
    auto* model = new FakeModel;
    model->instance = false;
    element->SetModel(model);
    element->SetHeight(180, true);
    EXPECT_TRUE(model->stretches.empty());
}

TEST_F(ElementTest, Attachments)
{
    TST::LogCapture log;
    std::unique_ptr<TestElement> first(world.Make("first"));
    std::unique_ptr<TestElement> second(world.Make("second"));
    std::unique_ptr<TestElement> rider(world.Make("rider"));
    // Placed away from zero so that the check after attaching proves the local position is reset.
    rider->SetPos(SPM::V3d(3, 3, 3));

    EXPECT_TRUE(first->AttachElement(rider.get(), ""));
    EXPECT_EQ(rider->GetAttachedTo(), first.get());
    EXPECT_TRUE(rider->GetTransform().GetLocalMatrix().pos.IsZero());

    // A hook on a model still loading.
    auto* model = new FakeModel;
    model->ready = false;
    // Indexing creates the node, so the hook exists by name. The attachment below is thus refused
    // because the model isn't ready, not because the hook is missing.
    model->nodes["Hand"];
    second->SetModel(model);
    EXPECT_FALSE(second->AttachElement(rider.get(), "Hand"));
    EXPECT_TRUE(log.Contains("Element not attached, neither hookpoint nor graphic model", "INFO"));
    // A refused attachment must leave the earlier one untouched; detaching first and then failing
    // would drop the rider.
    EXPECT_EQ(rider->GetAttachedTo(), first.get());

    model->ready = true;
    // Attaching to a new carrier also removes the rider from the old one's list. That is why
    // deleting the first element just below doesn't disturb it.
    EXPECT_TRUE(second->AttachElement(rider.get(), "Hand"));
    EXPECT_EQ(rider->GetTransform().GetNode().GetParent(), &model->nodes["Hand"]);
    EXPECT_TRUE(first->GetAttachedElements().empty());
    first.reset();
    EXPECT_EQ(rider->GetAttachedTo(), second.get());

    // No cycles.
    EXPECT_FALSE(rider->AttachElement(second.get(), ""));
    EXPECT_FALSE(rider->AttachElement(rider.get(), ""));
    EXPECT_FALSE(rider->AttachElement(nullptr, ""));

    second.reset();
    EXPECT_EQ(rider->GetAttachedTo(), nullptr);
    // The parent was a node inside the second element's model. It has to be cleared on deletion,
    // as it would otherwise point into a freed model.
    EXPECT_EQ(rider->GetTransform().GetNode().GetParent(), nullptr);
}

TEST_F(ElementTest, MissingModelAnswersDefaultsWithItsMessages)
{
    TST::LogCapture log;
    std::unique_ptr<TestElement> element(world.Make("ghost"));
    SPM::Mtx4x3 matrix;
    EXPECT_FALSE(element->GetHotPoint("Head", matrix));
    EXPECT_TRUE(log.Contains("Trying to GetHotPoint on ghost that is not fully loaded now", "WARN"));
    EXPECT_FALSE(element->IsValidBlendAnimName(Symbol::FromCString("Walk")));
    EXPECT_TRUE(log.Contains("IsValidBlendAnimName: No mixer found", "ERROR"));
    EXPECT_EQ(element->GetAnimTransitionTime(Symbol::FromCString("Walk"), Symbol::FromCString("Run")), -1.0f);
    EXPECT_FALSE(element->GetHotPointLocalMatrix("Head", matrix));
    EXPECT_EQ(element->GetTitle(), "");
    EXPECT_EQ(element->GetRealName(), "");

    // Textures asked for before the model is ready wait in the attributes.
    element->ChangeAllTextures("Rust");
    auto* model = new FakeModel;
    element->SetModel(model);
    EXPECT_EQ(model->textures, std::vector<std::string>{"Rust"});
    EXPECT_EQ(element->GetAttribute(Symbol::FromCString("Texture")), 0.0);
    EXPECT_FALSE(element->IsKeptOnLevelClear());
}

// A two-second clip.
class FakeClip : public MDL::AbstractClip
{
public:
    MDL::AbstractClip* Clone() const override { return new FakeClip; }
    void Apply() override {}
    // A length other than 1 keeps time and progression apart in the checks below.
    float GetDuration() const override { return 2.0f; }
};

TEST_F(ElementTest, BlendAnimationClips)
{
    const Symbol walk = Symbol::FromCString("Walk");
    const Symbol run = Symbol::FromCString("Run");
    const Symbol fly = Symbol::FromCString("Fly");
    std::unique_ptr<TestElement> element(world.Make());
    // Without mixer.
    EXPECT_EQ(element->GetAnimSpeed(walk), -1.0f);
    EXPECT_EQ(element->GetBlendAnimDuration(walk), -1.0f);
    EXPECT_EQ(element->GetBlendAnimProgression(walk), -1.0f);
    EXPECT_EQ(element->GetBlendAnimTime(walk), -1.0f);
    element->SetAnimSpeed(walk, 2.0f);
    element->StopBlendAnim(walk);

    // The mixer and clip live on the stack and the model merely points to the mixer. They are
    // declared after the element and so destroyed before it, which is why the model is removed at
    // the end of the test.
    MDL::AnimationMixer mixer;
    const FakeClip clip;
    mixer.AddTrack(walk, &clip);
    mixer.AddTrack(run, &clip);
    auto* model = new FakeModel;
    model->mixer = &mixer;
    element->SetModel(model);
    // Unknown clip.
    EXPECT_EQ(element->GetAnimSpeed(fly), 0.0f);
    EXPECT_EQ(element->GetBlendAnimDuration(fly), 0.0f);
    EXPECT_FALSE(element->IsValidBlendAnimName(fly));
    EXPECT_TRUE(element->IsValidBlendAnimName(walk));

    element->SetAnimSpeed(walk, 1.5f);
    EXPECT_EQ(element->GetAnimSpeed(walk), 1.5f);
    EXPECT_EQ(element->GetBlendAnimDuration(walk), 2.0f);
    element->SetBlendAnimTime(walk, 1.0f); // not playing: stays
    EXPECT_EQ(element->GetBlendAnimTime(walk), 0.0f);
    mixer.GetAnimation(walk)->Play();
    // Progression is a share of the length: 0.25 of 2 seconds sets the time to 0.5. It takes
    // effect because the clip is now playing.
    element->SetBlendAnimProgression(walk, 0.25f);
    EXPECT_FLOAT_EQ(element->GetBlendAnimTime(walk), 0.5f);
    EXPECT_FLOAT_EQ(element->GetBlendAnimProgression(walk), 0.25f);
    element->StopBlendAnim(walk);
    // Stopping both ends the playback and rewinds to 0, so a later start begins at the front.
    EXPECT_FALSE(mixer.GetAnimation(walk)->IsPlaying());
    EXPECT_EQ(mixer.GetAnimation(walk)->GetTime(), 0.0f);

    // Asking where a hot point is at a time gives the mixer back as it was.
    model->nodes["Hand"].SetLocalMatrix(SPM::Mtx4x3(SPM::V3d(0, 1, 0)));
    // Gives the mixer a distinctive state, weight 0.25 and time 1.5, that the question about
    // another clip must not disturb.
    mixer.SetWeight(walk, 0.25f);
    mixer.GetAnimation(walk)->Play();
    mixer.GetAnimation(walk)->SetTime(1.5f);
    SPM::Mtx4x3 hand;
    EXPECT_TRUE(element->GetHotPointInTime("Hand", 0.5f, run, hand));
    EXPECT_FLOAT_EQ(hand.pos.y, 1.0f);
    // The failing question is asked before the state is compared, so the checks below cover the
    // restoring on this path too.
    EXPECT_FALSE(element->GetHotPointInTime("Foot", 0.5f, run, hand));
    EXPECT_FLOAT_EQ(mixer.GetWeight(walk), 0.25f);
    EXPECT_FLOAT_EQ(mixer.GetWeight(run), 0.0f);
    EXPECT_FLOAT_EQ(mixer.GetAnimation(walk)->GetTime(), 1.5f);
    EXPECT_FALSE(element->IsVisibleFlagSet());
    mixer.GetAnimation(walk)->Pause();

    TST::LogCapture log;
    element->SetAnimTransitionTime(walk, run, 0.3f);
    EXPECT_FLOAT_EQ(element->GetAnimTransitionTime(walk, run), 0.3f);
    // An unknown clip on either side is refused. Setting logs it as an error, while reading logs a
    // warning and returns -1.
    element->SetAnimTransitionTime(walk, fly, 0.3f);
    EXPECT_TRUE(log.Contains("Invalid Anim Name in transition from Walk to Fly", "ERROR"));
    EXPECT_EQ(element->GetAnimTransitionTime(fly, run), -1.0f);
    EXPECT_TRUE(log.Contains("Invalid Anim Name in transition from Fly to Run", "WARN"));
    element->SetModel(nullptr);
}

TEST_F(ElementTest, MovementFlagsCountMovesSilently)
{
    std::unique_ptr<TestElement> element(world.Make());
    const Symbol walking = Symbol::FromCString("IsWalking");
    element->StartMoveForward();
    element->StartTurnLeft();
    // Moving forward and turning each add one to the same count, so one can stop without ending
    // the walking state of the other. It falls from 2 to 0 after both stops.
    EXPECT_EQ(element->GetAttribute(walking), 2.0);
    EXPECT_EQ(element->GetAttribute(Symbol::FromCString("IsRotatingLeft")), 1.0);
    element->StopMoveForward();
    element->StopTurnLeft();
    EXPECT_EQ(element->GetAttribute(walking), 0.0);
    ASSERT_NE(element->GetOwnMap(), nullptr);
    EXPECT_EQ(element->GetOwnMap()->count(walking), 1u); // kept as 0
    element->StartMoveBackward();
    // Clears the count and the direction flags together, without needing the matching stop for
    // each start.
    element->StopAllMoves();
    EXPECT_EQ(element->GetAttribute(walking), 0.0);
    EXPECT_EQ(element->GetAttribute(Symbol::FromCString("IsWalkingBackward")), 0.0);
}

} // namespace
