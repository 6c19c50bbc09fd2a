// The model interface's defaults, the single model's animation step and
// hooks, the composite model and the model definitions.
#include "library/dev/src/lsd/Model.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/lsd/CompositeModel.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/KeywordsSetManager.h"
#include "library/dev/src/lsd/ModelDef.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/renderer/EffectPlayer.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/ModelFixtures.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using SYS::Symbol;
using Names = std::list<std::string>;

// Keyword sets a test sets by hand.
class SetKeywords : public LSD::KeywordSetHolder
{
public:
    // Does nothing, so an evaluation leaves the sets as the test assigned them.
    void Evaluate(LSD::Element&) override {}
    const LSD::KeywordSet& GetKeywordSet() const override { return own; }
    const LSD::KeywordSet& GetCurrentKeywords() const override { return pushed; }

    LSD::KeywordSet own;
    // Handed out as the current keywords, apart from own, so that a test can set the two against
    // each other.
    LSD::KeywordSet pushed;
};

// Step passes this to each animation step; the count runs on over the whole test.
class CountingListener : public LSD::AnimEventListener
{
public:
    void OnAnimationEnds() override { ++ends; }
    int ends = 0;
};

// Counts the models it prepares.
class CountingModelDef : public LSD::ModelDef
{
public:
    // Keeps a reference to the caller's counter, so the count can still be read after the
    // definition is deleted. The counter has to outlive the definition.
    CountingModelDef(const std::string& name, LSD::Parameters* parameters, int& prepared)
        : LSD::ModelDef(name, parameters), prepared(prepared)
    {
    }
    void PrepareModel(MDL::Model* model) override
    {
        ++prepared;
        // The base still does the real preparation, so a counted model behaves like any other.
        LSD::ModelDef::PrepareModel(model);
    }

private:
    int& prepared;
};

class ModelKindsTest : public ::testing::Test
{
protected:
    // A single model over a definition compiled from the clips.
    LSD::Model* Single(const std::vector<LSDTest::ClipShape>& clips, const std::string& defaultClip = std::string())
    {
        // Each model gets a definition of its own, held by pointer so that its address stays the
        // same when the vector grows. The model keeps using that address.
        definitions.push_back(std::make_unique<LSD::ModelDef>("clips", &parameters));
        MDL::Model* const main = models.Make(clips, defaultClip);
        // Compiles the clips into the definition first, so the model built on the next line starts
        // with its animation alternatives known.
        definitions.back()->PrepareModel(main);
        // The caller owns the model, while the definition stays with the fixture and so outlives
        // models that are local to a test.
        return new LSD::Model(definitions.back().get(), &parameters, main);
    }
    // Steps the model by `ms` with the keywords and counts the ends.
    void Step(LSD::AbstractModel& model, uint32_t ms)
    {
        // The time is in milliseconds, while the model's clocks are read in seconds: two steps of
        // 250 give 0.5.
        LSD::AnimationModifier modifier(&keywords, nullptr, &listener, ms);
        model.Animate(modifier);
    }

    TST::LogCapture log;
    LSD::Parameters parameters;
    LSDTest::ClipModels models;
    std::vector<std::unique_ptr<LSD::ModelDef>> definitions;
    SetKeywords keywords;
    CountingListener listener;
};

TEST_F(ModelKindsTest, DefaultsReachTheMainModel)
{
    const std::unique_ptr<LSD::Model> model(Single({{"Walk", 2.0f}, {"Run", 1.0f}}, "Walk"));
    EXPECT_TRUE(model->IsReady());
    EXPECT_FALSE(model->IsStillLoading());
    EXPECT_EQ(model->GetAnimCount(), 2u);
    EXPECT_TRUE(model->IsAnimated());
    EXPECT_EQ(model->GetCurrentAnimName(), "Walk");
    EXPECT_EQ(model->GetAnimDescription(), "Walk");
    model->SetAnimProgression(0.5f);
    // Progression is a fraction of the current clip: 0.5 of Walk's 2 seconds is 1 second.
    EXPECT_FLOAT_EQ(model->GetAnimTime(), 1.0f);
    EXPECT_FLOAT_EQ(model->GetAnimDuration(), 2.0f);
    model->AnimateBy(0.25f);
    // AnimateBy adds seconds, not a fraction: 1.0 + 0.25 = 1.25, where a quarter of the clip would
    // have given 1.5.
    EXPECT_FLOAT_EQ(model->GetAnimTime(), 1.25f);

    // The list holds exactly the clip names, in the definition's order.
    Names names{"stale", "entries"};
    model->GetAnimNameList(names);
    std::vector<Symbol> clips;
    model->GetInstance()->GetClipNames(clips);
    ASSERT_EQ(names.size(), 2u);
    // Compared with the instance's own order rather than with literal names, so the test does not
    // depend on how the clips are stored.
    EXPECT_EQ(names.front(), clips[0].ToString());
    EXPECT_EQ(names.back(), clips[1].ToString());

    // False stops at no clip and time zero; true, below, goes back to the default clip.
    model->ResetAnimation(false);
    EXPECT_EQ(model->GetCurrentAnimName(), "");
    EXPECT_FLOAT_EQ(model->GetAnimTime(), 0.0f);
    model->ResetAnimation(true);
    EXPECT_EQ(model->GetCurrentAnimName(), "Walk");

    // Without a clip the progression has nothing to scale.
    const std::unique_ptr<LSD::Model> still(Single({}));
    still->SetAnimProgression(0.5f);
    EXPECT_FLOAT_EQ(still->GetAnimTime(), 0.0f);
    EXPECT_FALSE(still->IsAnimated());
}

TEST_F(ModelKindsTest, NullNodeOnlyDetaches)
{
    const std::unique_ptr<LSD::Model> model(Single({{"Walk"}}));
    SPM::TNode parent;
    parent.SetLocalMatrix(SPM::Mtx4x3(SPM::V3d(0, 5, 0)));
    model->AttachToNode(&parent);
    SPM::TNode& root = model->GetInstance()->GetRootNode();
    EXPECT_EQ(root.GetParent(), &parent);
    // The root has no offset of its own, so its world height is the parent's 5.
    EXPECT_FLOAT_EQ(root.GetWorldMatrix().pos.y, 5.0f);
    // Both ends of the link must go: the root's parent and the parent's child. The parent is
    // declared after the model and is destroyed before it, so a link left over would point at a
    // dead node.
    model->AttachToNode(nullptr);
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(parent.GetFirstChild(), nullptr);
}

TEST_F(ModelKindsTest, OneClipOrADisabledEngineOnlyFollowsTheClock)
{
    const std::unique_ptr<LSD::Model> single(Single({{"Idle", 5.0f}}, "Idle"));
    // Names no clip of this model. With a single clip there is nothing to choose, so Idle plays on
    // and just the time moves.
    keywords.own = LSD::SplitKeywords("Walk");
    Step(*single, 250);
    Step(*single, 250);
    EXPECT_FLOAT_EQ(single->GetLocalClock(), 0.5f);
    EXPECT_FLOAT_EQ(single->GetAnimTime(), 0.5f);
    EXPECT_EQ(single->GetCurrentAnimName(), "Idle");

    // Set before the second model is made, which has a Walk clip that the keywords would otherwise
    // pick.
    parameters[LSD::Parameters::IsAnimEngineDisabled] = LSD::Parameters::Value::Of(true);
    const std::unique_ptr<LSD::Model> many(Single({{"Stand", 5.0f}, {"Walk", 5.0f}}, "Stand"));
    Step(*many, 100);
    EXPECT_EQ(many->GetCurrentAnimName(), "Stand");
    // GetCurrentAnimation tells what the keywords chose, and here no choice was made.
    // GetCurrentAnimName tells what is playing, which is still the default clip.
    EXPECT_EQ(many->GetCurrentAnimation(), Symbol());
    EXPECT_FLOAT_EQ(many->GetAnimTime(), 0.1f);
}

TEST_F(ModelKindsTest, KeywordsChooseTheClipAndPushedDefaultsFallBack)
{
    const std::unique_ptr<LSD::Model> model(Single({{"Stand", 5.0f}, {"Walk", 5.0f}, {"Wave", 5.0f}}));
    EXPECT_TRUE(model->UsesKeywordAnimations());
    keywords.own = LSD::SplitKeywords("Walk");
    keywords.pushed = LSD::SplitKeywords("Sad"); // only the default: the element's own keywords win
    Step(*model, 10);
    // Sad matches no clip, so the step falls back from the pushed set to own and finds Walk.
    EXPECT_EQ(model->GetCurrentAnimation(), Symbol::FromCString("Walk"));
    EXPECT_EQ(model->GetCurrentAnimName(), "Walk");
    keywords.pushed = LSD::SplitKeywords("Wave");
    Step(*model, 10);
    // Own still says Walk, but the pushed set now names a clip and takes precedence.
    EXPECT_EQ(model->GetCurrentAnimName(), "Wave");
    keywords.pushed.clear();
    keywords.own.clear();
    Step(*model, 10);
    // With both sets empty the model goes to Stand, although no default clip was given.
    EXPECT_EQ(model->GetCurrentAnimName(), "Stand");
    // Three steps of 10 ms. The local clock runs on through the clip changes and is not restarted
    // by them.
    EXPECT_FLOAT_EQ(model->GetLocalClock(), 0.03f);
}

TEST_F(ModelKindsTest, EndListenerIsToldOncePerStepThatReportsTheEnd)
{
    const std::unique_ptr<LSD::Model> model(Single({{"Stand", 1.0f, true}, {"Walk", 1.0f, true}}));
    // Holds the running total after each step, so a repeated number means that the step reported
    // no end. The six steps reach 0.4, 0.8, 1.2, 1.6, 2.0 and 2.4 seconds, and the second end
    // belongs to the step that lands on 2.0.
    std::vector<int> ends;
    for (int i = 0; i < 6; ++i) {
        Step(*model, 400);
        ends.push_back(listener.ends);
    }
    // The first step chooses the clip; the loop wraps between 0.8 and 1.2,
    // and again between 1.6 and 2.0.
    EXPECT_EQ(ends, (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(model->GetCurrentAnimName(), "Stand");
}

TEST_F(ModelKindsTest, HooksAreBoundByTheFirstPlayerAndElement)
{
    const std::unique_ptr<LSD::Model> model(Single({{"Walk"}}));
    Renderer::EffectPlayer first;
    Renderer::EffectPlayer second;
    model->SetEffectPlayer(&first);
    model->SetEffectPlayer(&second);
    MDL::Model& main = *model->GetInstance();
    // The second player is ignored. If it were connected too, each effect would be played twice.
    EXPECT_EQ(main.GetPlayEffectSignal().num_slots(), 1u);
    EXPECT_EQ(main.GetStopEffectSignal().num_slots(), 1u);

    LSDTest::ElementWorld world;
    std::unique_ptr<LSDTest::TestElement> hero(world.Make("hero"));
    std::unique_ptr<LSDTest::TestElement> other(world.Make("other"));
    std::vector<std::string> heard;
    // The routes are global, and these lambdas refer to a local vector. They are therefore put
    // back to their defaults below, before the vector goes out of scope.
    LSD::GetModelEventRoutes().playSound = [&heard](LSD::Element& element, const std::string& sound,
                                                    const std::string&) {
        heard.push_back(element.GetName() + ":" + sound);
    };
    LSD::GetModelEventRoutes().customEvent = [&heard](LSD::Element& element, const std::string& event) {
        heard.push_back(element.GetName() + "!" + event);
    };
    model->SetElement(hero.get());
    model->SetElement(other.get());
    // Raised straight on the main model, so no clip has to play. The colon and the exclamation
    // mark in the strings show which route was taken.
    main.PlaySound("step");
    main.PlayCustom("goal");
    LSD::GetModelEventRoutes() = LSD::ModelEventRoutes{};
    // Only hero is heard: the second SetElement neither replaces the first element nor adds
    // another connection.
    EXPECT_EQ(heard, (std::vector<std::string>{"hero:step", "hero!goal"}));
}

TEST_F(ModelKindsTest, LoadingModelAnswersNeutrallyUntilItsGeometryArrives)
{
    LSD::ModelDef definition("late", &parameters);
    MDL::Model* const main = models.MakeLoading();
    const std::unique_ptr<LSD::Model> model(new LSD::Model(&definition, &parameters, main));
    // The instance exists from the start and only its geometry is missing, so HasInstance must not
    // be taken to mean that the model can be used.
    EXPECT_TRUE(model->HasInstance());
    EXPECT_FALSE(model->IsReady());
    EXPECT_TRUE(model->IsStillLoading());
    EXPECT_EQ(model->GetBoundingVolume(), nullptr);
    Step(*model, 100);
    // Time passed while loading is not saved up: the 100 ms step leaves the clock at zero.
    EXPECT_FLOAT_EQ(model->GetLocalClock(), 0.0f);
    int told = 0;
    // Kept until the data arrives, since the model is still loading.
    model->RunWhenDataLoaded([&told] { ++told; });
    int changes = 0;
    model->GetChangeSignal().connect([&changes] { ++changes; });
    models.Arrive(*main, {{"Walk"}});
    EXPECT_EQ(told, 1);
    // Arrival may raise the signal more than once, so listeners should not count on a single call.
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(model->IsReady());
    // With the data already there the function runs at once, which brings the count to 2.
    model->RunWhenDataLoaded([&told] { ++told; });
    EXPECT_EQ(told, 2);
}

TEST_F(ModelKindsTest, EmptyCompositeIsLoadedWithoutAnything)
{
    LSD::CompositeModelDef definition;
    const std::unique_ptr<LSD::AbstractModel> model(definition.CreateModel());
    ASSERT_TRUE(dynamic_cast<LSD::CompositeModel*>(model.get()));
    // Having no sub-models counts as ready and not as loading, even though there is no instance.
    // Code waiting for an empty composite therefore does not wait forever.
    EXPECT_TRUE(model->IsReady());
    EXPECT_FALSE(model->HasInstance());
    EXPECT_FALSE(model->IsStillLoading());
    EXPECT_TRUE(model->NotifiesLoadedItself());
    EXPECT_EQ(model->GetInstance(), nullptr);
    // The lowest finite float, not zero, is the answer when there are no sub-models. Callers
    // cannot test for zero to spot an empty composite.
    EXPECT_EQ(model->GetAnimDuration(), -3.4028235e38f);
    EXPECT_EQ(model->GetAnimTime(), -3.4028235e38f);
    EXPECT_EQ(model->GetAnimCount(), 0u);
    EXPECT_EQ(model->GetCurrentAnimName(), "");
    EXPECT_FALSE(model->AddToRenderPass(0, 0xFFFFFFFFu));
    model->UpdatePlacement();
    EXPECT_EQ(model->GetBoundingVolume(), nullptr);
    EXPECT_EQ(definition.GetBlendAnimForAttribute(Symbol::FromCString("IsWalking")), Symbol());
}

TEST_F(ModelKindsTest, CompositeCombinesItsSubModels)
{
    LSD::CompositeModel composite;
    // Passed to the composite by AddModel. The test keeps the plain pointer to set the fake's
    // answers and to read the passes it received.
    auto* const loading = new LSDTest::FakeModel;
    loading->instance = false;
    loading->ready = false;
    auto* const second = new LSDTest::FakeModel;
    second->nodes["Chimney"];
    CLN::AABox low;
    low.SetFromMinMax(SPM::V3d(-1, 0, -1), SPM::V3d(1, 1, 1));
    CLN::AABox high;
    high.SetFromMinMax(SPM::V3d(0, 2, 0), SPM::V3d(3, 4, 2));
    loading->volume = &low;
    second->volume = &high;
    int changes = 0;
    composite.GetChangeSignal().connect([&changes] { ++changes; });
    composite.AddModel(loading);
    composite.AddModel(second);
    second->NotifyChange();
    // The composite passes on a sub-model's change. The signal was connected before both AddModel
    // calls, so a count of one also shows that adding a model raises nothing.
    EXPECT_EQ(changes, 1);

    // The three answers combine differently: one unfinished sub-model is enough to make the
    // composite not ready and still loading, while one instance is enough for HasInstance.
    EXPECT_FALSE(composite.IsReady());
    EXPECT_TRUE(composite.IsStillLoading());
    EXPECT_TRUE(composite.HasInstance());
    // True because one sub-model took the pass. The loading one is skipped and is not even asked.
    EXPECT_TRUE(composite.AddToRenderPass(2, 0x80FFFFFFu));
    EXPECT_TRUE(loading->passes.empty());
    ASSERT_EQ(second->passes.size(), 1u);
    EXPECT_EQ(second->passes[0].first, 2);
    EXPECT_EQ(composite.FindNode(Symbol::FromCString("Chimney")), &second->nodes["Chimney"]);
    EXPECT_EQ(composite.FindNode(Symbol::FromCString("Door")), nullptr);

    // Joins the sub-models' boxes into the composite's own volume, which the getter below hands
    // out.
    composite.UpdatePlacement();
    const CLN::Volume_ABC* const volume = composite.GetBoundingVolume();
    ASSERT_NE(volume, nullptr);
    SPM::V3d min;
    SPM::V3d max;
    volume->GetAABB(min, max);
    // The smallest and largest value on each axis: (-1, 0, -1) comes from the low box and (3, 4,
    // 2) from the high one. The low box belongs to the model that is still loading, so its volume
    // counts as well.
    EXPECT_EQ(min, SPM::V3d(-1, 0, -1));
    EXPECT_EQ(max, SPM::V3d(3, 4, 2));
    composite.ResetAnimation(true);
    // A reset drops the joined volume, and the getter gives null until the next placement. Callers
    // must expect that gap.
    EXPECT_EQ(composite.GetBoundingVolume(), nullptr);
    SPM::TNode node;
    composite.AttachToNode(&node); // the element's placement brings it back
    EXPECT_NE(composite.GetCollisionVolume(), nullptr);
}

TEST_F(ModelKindsTest, CompositeListsEveryClipAndTakesTheLongestDuration)
{
    LSD::CompositeModel composite;
    composite.AddModel(Single({{"A", 1.0f}, {"B", 1.0f}}, "A"));
    composite.AddModel(Single({{"C", 3.0f}}, "C"));
    Names names{"old"};
    composite.GetAnimNameList(names);
    // The old entry is cleared once, and the clips then follow in the order the models were added.
    // A sub-model that cleared the list again would lose A and B.
    EXPECT_EQ(names, (Names{"A", "B", "C"}));
    // Not the length of the name list: there are three names but the count is 2.
    EXPECT_EQ(composite.GetAnimCount(), 2u);
    EXPECT_FLOAT_EQ(composite.GetAnimDuration(), 3.0f);
    // Name and duration can come from different sub-models: A is the first model's clip, while the
    // 3 seconds belong to C in the second.
    EXPECT_EQ(composite.GetCurrentAnimName(), "A");
    composite.SetAnimTime(0.5f);
    EXPECT_FLOAT_EQ(composite.GetAnimTime(), 0.5f);
}

TEST_F(ModelKindsTest, DuplicateChannelKeepsTheFirstAndWarnsOnce)
{
    LSD::ModelDollDef doll("hero.doll", &parameters);
    // Neither call loads anything: channels are stored in the definition, so no doll file is
    // needed here.
    doll.AddChannelInMixer(Symbol::FromCString("Upper"), {{Symbol::FromCString("Spine"), 0.5f}});
    doll.AddChannelInMixer(Symbol::FromCString("Upper"), {{Symbol::FromCString("Neck"), 1.0f}});
    EXPECT_EQ(log.Count("Channel already added.. skipping this one", "WARN", "Quarrow.LSD"), 1);
    ASSERT_EQ(doll.GetChannels().size(), 1u);
    // Spine is from the first call. The second call's bones are dropped as a whole, not merged
    // into the channel.
    EXPECT_EQ(doll.GetChannels().begin()->second.count(Symbol::FromCString("Spine")), 1u);
}

TEST_F(ModelKindsTest, SingleDefinitionRecompilesForEachModelAndDollOnlyOnce)
{
    LSD::ModelDef single("s", &parameters);
    const std::unique_ptr<MDL::Model> first(models.Make({{"Stand"}, {"Walk"}}));
    const std::unique_ptr<MDL::Model> second(models.Make({{"Run"}}));
    single.PrepareModel(first.get());
    single.PrepareModel(second.get());
    // Entries add up over the prepared models: Stand and Walk from the first, Run from the second.
    EXPECT_EQ(single.GetAnimAlternatives()->GetEntries().size(), 3u);
    EXPECT_TRUE(single.HasAnimAlternatives());

    // Blend animations get a mixer with a track for each clip.
    LSD::ModelDef blended("b", &parameters);
    blended.SetHasBlendAnims(true);
    // Ties the attribute IsWalking to the clip Walk, the one clip that gets a track below.
    blended.AddBlendAnim(Symbol::FromCString("IsWalking"), Symbol::FromCString("Walk"));
    blended.PrepareModel(first.get());
    ASSERT_NE(first->GetMixer(), nullptr);
    EXPECT_TRUE(first->GetMixer()->HasAnimation(Symbol::FromCString("Walk")));
    // Stand is a clip of the model, but no blend animation names it, so the mixer leaves it out.
    EXPECT_FALSE(first->GetMixer()->HasAnimation(Symbol::FromCString("Stand")));
    // Only the model passed to the blended definition gets a mixer; this one was never prepared
    // with it.
    EXPECT_EQ(second->GetMixer(), nullptr);

    LSD::ModelDollDef doll("d", &parameters);
    doll.PrepareModel(first.get());
    doll.PrepareModel(second.get());
    EXPECT_TRUE(doll.IsCompiled());
    // Still the two clips of the first model. Once compiled, a doll's definition takes nothing
    // from later models, so Run is missing.
    EXPECT_EQ(doll.GetAnimAlternatives()->GetEntries().size(), 2u);
}

// Loads the project's crate fixture archive through the model manager.
class ModelDefLoadingTest : public ModelKindsTest
{
protected:
    void SetUp() override
    {
        DPY::Core* const core = DPY::Core::GetInstance();
        DPY::NullRenderer* const renderer = new DPY::NullRenderer;
        core->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        manager = MDL::ModelManager::Initialize(true);
        manager->SetSearchPath(SYS::Uri(std::string(LUMEN_TEST_DATA_DIR) + "/../../../mdl/tests/data"));
        // Registers a member of this fixture globally, so TearDown clears it before the fixture
        // and its tracker are destroyed.
        SYS::SetLoadingTracker(&tracker);
    }
    void TearDown() override
    {
        SYS::ClearLoadingTracker();
        MDL::ModelManager::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    // Counts the loading steps, so a test can compare them with the number of models created.
    class CountingTracker : public SYS::LoadingTracker
    {
    public:
        void Step() override { ++steps; }
        int steps = 0;
    };

    MDL::ModelManager* manager = nullptr;
    CountingTracker tracker;
};

TEST_F(ModelDefLoadingTest, ReadyModelsArePreparedAndMissingFilesGiveNoModel)
{
    int prepared = 0;
    CountingModelDef definition("crate", &parameters, prepared);
    const std::unique_ptr<LSD::AbstractModel> first(definition.CreateModel());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsReady());
    EXPECT_EQ(first->GetModelDef(), &definition);
    const std::unique_ptr<LSD::AbstractModel> second(definition.CreateModel());
    // Preparation happens for each model and not once per file: two models from the same crate
    // give two calls and two loading steps.
    EXPECT_EQ(prepared, 2);
    EXPECT_EQ(tracker.steps, 2);
    EXPECT_NE(first->GetBoundingVolume(), nullptr);
    EXPECT_TRUE(first->HasMesh());

    LSD::ModelDef missing("nowhere", &parameters);
    EXPECT_EQ(missing.CreateModel(), nullptr);
    // A missing file gives null and no loading step, so the total stays at 2.
    EXPECT_EQ(tracker.steps, 2);
}

TEST_F(ModelDefLoadingTest, GeometryArrivingAfterItsDefinitionWentReachesNothing)
{
    manager->SetSynchronousLoading(false);
    int prepared = 0;
    // On the heap so that it can be deleted while the model made from it is still loading.
    auto* const definition = new CountingModelDef("crate", &parameters, prepared);
    const std::unique_ptr<LSD::AbstractModel> model(definition->CreateModel());
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->IsStillLoading());
    // The pending load would otherwise call PrepareModel on this definition when the geometry
    // arrives, so its destruction has to break that connection.
    delete definition;
    manager->ProcessAllModelsToLoad();
    EXPECT_TRUE(model->IsReady());
    // The model itself still becomes ready; it just goes without the preparation. The counter is a
    // local of the test, so it can be read after the delete.
    EXPECT_EQ(prepared, 0);
}

TEST_F(ModelDefLoadingTest, ModelDeletedWhileLoadingIsNeverPrepared)
{
    manager->SetSynchronousLoading(false);
    int prepared = 0;
    CountingModelDef definition("crate", &parameters, prepared);
    // A plain pointer, because the test deletes the model itself in the middle of its load.
    LSD::AbstractModel* const model = definition.CreateModel();
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->IsStillLoading());
    delete model;
    // Here the definition is still alive and the model is gone. Running the queue must not hand
    // the deleted model to PrepareModel, so the count stays at zero.
    manager->ProcessAllModelsToLoad();
    EXPECT_EQ(prepared, 0);
}

} // namespace
