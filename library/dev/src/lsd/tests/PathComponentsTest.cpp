// Path followers: game-time synchronised loops, placement along the curve and
// the scripted walk's tags.
#include "library/dev/src/lsd/PathComponents.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/SoundComponents.h"
#include "library/dev/src/lsd/MotionPathManager.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/spm/PathTrackSerialization.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/sys/ArchiveSerialization.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/vfx/EffectElt.h"

namespace {

using SPM::V3d;
using SYS::Symbol;

// Puts a manager, a game clock and a 1000-unit curve behind the global element services, so
// components find them as in the engine. Tests move time by writing `gameTime` or by setting the
// frame length in `world`.
class PathComponentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        information.roots["Levels"] = dir.Join("Levels");
        dir.MakeDir("Levels");
        services = LSD::GetElementEngineServices();
        services.motionPaths = &manager;
        // The services hold the address, not the value, so a later assignment to `gameTime` is
        // seen at the next Compute().
        services.gameTime = &gameTime;
        LSD::GetElementEngineServices() = services;
        // Along x from the origin, 1000 units.
        WriteCurve("tour", 1000.0f,
                   {{"Sleep__2000", 0.1f}, {"Anim__Wave", 0.2f}, {"DefaultAnim__Run", 0.5f}, {"Other__x", 0.6f}});
    }
    // The services point at members of this fixture and must not keep those addresses after it is
    // gone.
    void TearDown() override { LSD::GetElementEngineServices() = LSD::ElementEngineServices{}; }

    // The length serves as both the x of the end point and the time of the last key, so a path
    // position equals the x coordinate. Tag positions are fractions: 0.1 on 1000 units lies at
    // 100.
    void WriteCurve(const std::string& name, float length, const std::vector<SPM::TrackTag>& tags = {})
    {
        SPM::Track track;
        track.SetName(name);
        using Point = SPM::PointWithTangent<V3d>;
        track.AddKey(SPM::Key<Point>(Point(V3d(0, 0, 0), V3d(1, 0, 0)), 0));
        track.AddKey(SPM::Key<Point>(Point(V3d(length, 0, 0), V3d(1, 0, 0)), length));
        for (const SPM::TrackTag& tag : tags)
            track.AddTag(tag);
        SYS::ArchiveWriter writer(dir.Join("Levels/" + name + ".curve"));
        writer.SetXml(true);
        ASSERT_TRUE(writer.Save(track, "Track"));
    }

    std::unique_ptr<LSDTest::TestElement> Make(const std::string& name = "boat")
    {
        // The raw pointer from the world is owned by the caller, which gets it wrapped here.
        return std::unique_ptr<LSDTest::TestElement>(world.Make(name));
    }
    // A simple follower of "tour" as the attributes give it.
    std::unique_ptr<LSDTest::TestElement> Follower(double movingSpeed, double offset, bool synchronised = true)
    {
        std::unique_ptr<LSDTest::TestElement> element = Make();
        // The attributes must be in place before OnElementInitialized, where the follower picks
        // them up over the zeros given to its constructor. The offset is a fraction of the path,
        // so 0.5 starts at 500.
        element->SetAttribute(Symbol::FromCString("MovingSpeed"), movingSpeed);
        element->SetAttribute(Symbol::FromCString("MotionPathOffset"), offset);
        element->AddComponent(new LSD::FollowPathComponent("tour", 0.0f, 0.0f, synchronised));
        element->GetComponent("FollowPath")->OnElementInitialized();
        return element;
    }
    static V3d Position(LSD::Element& element) { return element.GetTransform().GetLocalMatrix().pos; }
    static const LSD::KeywordSet& Keywords(LSD::Element& element)
    {
        return element.GetKeywordHolder().GetManager().GetCurrent();
    }

    TST::TempDir dir;
    LSDTest::TestLoaderInformation information;
    LSD::MotionPathManager manager{information};
    LSDTest::ElementWorld world;
    LSD::ElementEngineServices services;
    uint64_t gameTime = 0;
};

TEST_F(PathComponentsTest, SynchronisedFollowerFollowsTheGameClockOnWholeUnits)
{
    std::unique_ptr<LSDTest::TestElement> first = Follower(100, 0.5);
    auto* follow = dynamic_cast<LSD::FollowPathComponent*>(first->GetComponent("FollowPath"));
    ASSERT_NE(follow, nullptr);
    ASSERT_NE(follow->GetPath(), nullptr);
    EXPECT_FLOAT_EQ(follow->GetStartOffset(), 500.0f);
    EXPECT_EQ(first->GetAttribute(LSD::Key::IsWalking), 1.0);
    EXPECT_EQ(first->GetAttribute(LSD::Key::IsWalkingForward), 1.0);

    // The position is the start plus speed times clock, cut to whole units and wrapped at the
    // length. At 5015 ms that is 500 + 501.5, which wraps to 1.5 and gives 1; at 12345 ms it is
    // 500 + 1234.5, which wraps to 734.5 and gives 734.
    const struct
    {
        uint64_t time;
        float position;
    } rows[] = {{0, 500}, {1000, 600}, {5000, 0}, {5004, 0}, {5015, 1}, {12345, 734}};
    std::unique_ptr<LSDTest::TestElement> second = Follower(100, 0.5);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        gameTime = row.time;
        first->Compute();
        second->Compute();
        EXPECT_FLOAT_EQ(follow->GetPathPosition(), row.position);
        EXPECT_NEAR(Position(*first).x, row.position, 1e-3f);
        // Followers with the same settings coincide exactly, because the position comes from the
        // shared clock and not from a sum of frames.
        EXPECT_EQ(Position(*first), Position(*second));
    }
    // Facing along the path, upright.
    const SPM::Mtx4x3& matrix = first->GetTransform().GetLocalMatrix();
    EXPECT_NEAR(matrix.at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(matrix.up.y, 1.0f, 1e-5f);
}

TEST_F(PathComponentsTest, UnsynchronisedFollowerLosesTheFractionEveryFrame)
{
    // 40 ms frames at 15 units a second: 0.6 a frame.
    std::unique_ptr<LSDTest::TestElement> element = Follower(15, 0.25, false);
    // Each frame's 0.6 is cut to 0 before it is added, so even ten frames leave the element at its
    // start of 250.
    for (int i = 0; i < 10; ++i)
        element->Compute();
    EXPECT_NEAR(Position(*element).x, 250.0f, 1e-3f);

    // 1.2 a frame moves one whole unit.
    element->SetAttribute(Symbol::FromCString("MovingSpeed"), 30.0);
    // The hook runs again to take up the new speed. Ten frames of one unit then lead from 250 to
    // 260.
    element->GetComponent("FollowPath")->OnElementInitialized();
    for (int i = 0; i < 10; ++i)
        element->Compute();
    EXPECT_NEAR(Position(*element).x, 260.0f, 1e-3f);
}

TEST_F(PathComponentsTest, ReversedFollowerWithLateralOffset)
{
    std::unique_ptr<LSDTest::TestElement> element = Make();
    // No speed is given, so the position stays 0 and the picture depends on the direction and the
    // lateral offset alone.
    element->SetAttribute(Symbol::FromCString("ReverseMotionPath"), 1.0);
    element->SetAttribute(Symbol::FromCString("MotionPathLateralOffset"), 2.0);
    element->AddComponent(new LSD::FollowPathComponent("tour", 0.0f, 0.0f, true));
    element->GetComponent("FollowPath")->OnElementInitialized();
    gameTime = 0;
    element->Compute();
    const SPM::Mtx4x3& matrix = element->GetTransform().GetLocalMatrix();
    // Position 0 counted from the far end, facing back, two units to its right.
    EXPECT_NEAR(matrix.pos.x, 1000.0f, 1e-3f);
    // Facing back along x turns the right-hand side towards positive z, which is where the offset
    // of 2 shows.
    EXPECT_NEAR(matrix.at.x, -1.0f, 1e-5f);
    EXPECT_NEAR(matrix.pos.z, 2.0f, 1e-3f);
}

TEST_F(PathComponentsTest, ShortOrMissingPathsLeaveTheElementAlone)
{
    // Half a unit contains no whole unit to loop over. Even with 123 seconds at speed 100 on the
    // clock the position must remain 0.
    WriteCurve("stub", 0.5f);
    std::unique_ptr<LSDTest::TestElement> element = Make();
    element->SetAttribute(Symbol::FromCString("MovingSpeed"), 100.0);
    element->AddComponent(new LSD::FollowPathComponent("stub", 0.0f, 0.0f, true));
    element->GetComponent("FollowPath")->OnElementInitialized();
    gameTime = 123456;
    element->Compute();
    EXPECT_FLOAT_EQ(dynamic_cast<LSD::FollowPathComponent*>(element->GetComponent("FollowPath"))->GetPathPosition(),
                    0.0f);

    TST::LogCapture log;
    std::unique_ptr<LSDTest::TestElement> lost = Make("lost");
    lost->SetPos(V3d(1, 2, 3));
    // No such file exists, so both followers have no path. Compute() must then leave the transform
    // as SetPos made it.
    lost->AddComponent(new LSD::FollowPathComponent("nowhere", 1.0f, 0.0f, true));
    lost->AddComponent(new LSD::ScriptedFollowPathComponent("nowhere", 100.0f, ""));
    lost->Compute();
    EXPECT_EQ(Position(*lost), V3d(1, 2, 3));

    // The manager's users are given back.
    const SPM::Track* stub = dynamic_cast<LSD::FollowPathComponent*>(element->GetComponent("FollowPath"))->GetPath();
    ASSERT_NE(stub, nullptr);
    // One component means one user; removing the component gives it back, and the manager answers
    // 0 for the track afterwards.
    EXPECT_EQ(manager.GetUserCount(stub), 1u);
    element->RemoveComponent("FollowPath");
    EXPECT_EQ(manager.GetUserCount(stub), 0u);
}

TEST_F(PathComponentsTest, ForwardMovesCollectTheTagsPassed)
{
    // The component is used without an element, since moving along the path and collecting tags
    // need only the track.
    LSD::FollowPathComponent follow("tour", 0.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(follow.FindTag("Anim__Wave"), 0.2f);
    // Names are matched with their case, and -1 stands for not found, which cannot be confused
    // with a fraction of the path.
    EXPECT_FLOAT_EQ(follow.FindTag("Anim__wave"), -1.0f);
    follow.SetPathPosition(150.0f);
    ASSERT_EQ(follow.GetPassedTags().size(), 1u);
    EXPECT_EQ(follow.GetPassedTags()[0].name, "Sleep__2000");
    // The list covers the latest move alone: from 150 to 550 it holds the tags at 200 and 500, but
    // neither the earlier one at 100 nor the one at 600.
    follow.SetPathPosition(550.0f);
    ASSERT_EQ(follow.GetPassedTags().size(), 2u);
    EXPECT_EQ(follow.GetPassedTags()[1].name, "DefaultAnim__Run");
    // Backwards nothing is passed.
    follow.SetPathPosition(10.0f);
    EXPECT_TRUE(follow.GetPassedTags().empty());
}

TEST_F(PathComponentsTest, SleepTagHoldsTheWalkThenResumesWithTheRestOfTheFrame)
{
    // At 100 units a second a frame of 1500 ms covers 150 units, enough to run over the tag at 100
    // in the first step.
    world.computations.delta = 1500;
    std::unique_ptr<LSDTest::TestElement> element = Make();
    auto* walk = new LSD::ScriptedFollowPathComponent("tour", 100.0f, "");
    element->AddComponent(walk);
    // Speeds are given in units per second and kept in units per millisecond.
    EXPECT_FLOAT_EQ(walk->GetSpeed(), 0.1f);
    element->Compute();
    EXPECT_FLOAT_EQ(walk->GetPathPosition(), 150.0f);
    // The frame in which the tag is passed is not cut short at the tag, and the pause begins with
    // its full 2000 ms.
    EXPECT_FLOAT_EQ(walk->GetSleepRemaining(), 2000.0f);
    // This frame uses up 1500 ms of the pause and leaves 500, so nothing moves.
    element->Compute();
    EXPECT_FLOAT_EQ(walk->GetPathPosition(), 150.0f);
    EXPECT_NEAR(Position(*element).x, 150.0f, 1e-3f);
    element->Compute();
    // The last 500 ms of the pause come off the frame first; the remaining 1000 ms move the walk
    // by 100 units.
    EXPECT_FLOAT_EQ(walk->GetPathPosition(), 250.0f);
}

TEST_F(PathComponentsTest, AnimationTagPlaysOnceThenTheDefaultResumes)
{
    std::unique_ptr<LSDTest::TestElement> element = Make();
    auto* walk = new LSD::ScriptedFollowPathComponent("tour", 100.0f, "Walk");
    element->AddComponent(walk);
    // The default animation applies as soon as the component is added, before any Compute().
    EXPECT_EQ(Keywords(*element), LSD::KeywordSet({Symbol::FromCString("Walk")}));

    walk->HandleTag("Anim__Wave");
    EXPECT_EQ(Keywords(*element), LSD::KeywordSet({Symbol::FromCString("Wave")}));
    const double counter = element->GetAttribute(LSD::Key::AnimCounterDone);
    // The target is the number of finished clips at the moment the tag is handled. The walk waits
    // until the element's counter exceeds it, so clips that ended earlier do not count.
    EXPECT_EQ(walk->GetAnimCounterTarget(), uint32_t(counter));
    // No clip has ended yet, so a further frame must not bring back the default.
    element->Compute();
    EXPECT_EQ(Keywords(*element), LSD::KeywordSet({Symbol::FromCString("Wave")}));

    // The clip ends: the counter passes the target and the default is back alone.
    element->OnAnimationEnds();
    element->Compute();
    EXPECT_EQ(Keywords(*element), LSD::KeywordSet({Symbol::FromCString("Walk")}));
    // One entry left means that the one-time animation was taken out and not merely covered by the
    // default.
    EXPECT_EQ(element->GetKeywordHolder().GetManager().GetSize(), 1u);

    // Unlike the one-time animation, a new default replaces the current one at once, without
    // waiting for a clip to end.
    walk->HandleTag("DefaultAnim__Run");
    EXPECT_EQ(walk->GetDefaultAnim(), "Run");
    EXPECT_EQ(Keywords(*element), LSD::KeywordSet({Symbol::FromCString("Run")}));
}

TEST_F(PathComponentsTest, NumberTagsRefuseText)
{
    LSD::ScriptedFollowPathComponent walk("tour", 100.0f, "");
    // Catches the expected errors so that their wording can be checked.
    TST::LogCapture log;
    walk.HandleTag("Speed__fast");
    // The whole text has to be a number: "2s" is refused rather than read as 2, and an empty value
    // is refused too.
    walk.HandleTag("Sleep__2s");
    walk.HandleTag("Speed__");
    EXPECT_TRUE(log.Contains("Speed value 'fast' is not a number", "ERROR"));
    EXPECT_TRUE(log.Contains("Sleep value '2s' is not a number", "ERROR"));
    EXPECT_TRUE(log.Contains("Speed value '' is not a number", "ERROR"));
    // Refused values leave the earlier speed and the absent pause untouched.
    EXPECT_FLOAT_EQ(walk.GetSpeed(), 0.1f);
    EXPECT_FLOAT_EQ(walk.GetSleepRemaining(), 0.0f);
    walk.HandleTag("Speed__250");
    walk.HandleTag("Sleep__750.5");
    EXPECT_FLOAT_EQ(walk.GetSpeed(), 0.25f);
    // The pause is in milliseconds and may have a fraction, while the speed of 250 a second
    // becomes 0.25.
    EXPECT_FLOAT_EQ(walk.GetSleepRemaining(), 750.5f);
}

// The smallest creator that lets effects be started: plain elements without any scene behind them.
class PathEffectCreator : public VFX::EffectCreator
{
public:
    VFX::EffectElt* CreateEffect() override { return new VFX::EffectElt; }
    // Does nothing on removal, so this creator does not delete what it handed out.
    void RemoveEffect(VFX::EffectElt*) override {}
};

TEST_F(PathComponentsTest, EffectTagsPlayOnTheirHotPointOrOnTheElement)
{
    DPY::Core::GetInstance()->SetRenderer(new DPY::CountingRenderer);
    dir.WriteFile("Effects/Src/Smoke.vfa", "[Effect]\nnumFlows = 1\n[Flow0]\nlifeSpan = 0\n");
    // The search path is the Effects folder, while the definition itself lies one level deeper, in
    // Src.
    VFX::EffectDefinitionHandler::GetInstance()->AddEffectSearchPath(dir.Join("Effects"));
    PathEffectCreator creator;
    // The global pointer refers to a local object, so it is cleared again before this test
    // returns.
    VFX::SetCurrentEffectCreator(&creator);
    {
        // The inner block destroys the element and its effect player while the creator, the
        // definition handler and the renderer still exist.
        std::unique_ptr<LSDTest::TestElement> element = Make();
        auto* const model = new LSDTest::FakeModel;
        // Indexing creates the node, so the model has a hot point named Hand by the time the tag
        // is handled.
        SPM::TNode* const hand = &model->nodes["Hand"];
        element->SetModel(model);
        auto* const walk = new LSD::ScriptedFollowPathComponent("tour", 100.0f, "");
        element->AddComponent(walk);
        walk->HandleTag("Effect__Smoke_HotPoint_Hand");
        walk->HandleTag("Effect__Smoke");
        std::set<const SPM::TNode*> nodes;
        for (const auto& entry : element->GetEffectPlayer().GetNodeEffects())
            nodes.insert(entry.first.second);
        // The tag with a hot point plays on that node, the one without on the element's own
        // transform node.
        EXPECT_EQ(nodes, std::set<const SPM::TNode*>({hand, &element->GetTransform().GetNode()}));
    }
    VFX::SetCurrentEffectCreator(nullptr);
    // One release need not be enough to end the shared instance, so it is repeated until
    // PeekInstance returns null.
    while (VFX::EffectDefinitionHandler::PeekInstance())
        VFX::EffectDefinitionHandler::ReleaseInstance();
    DPY::Core::ReleaseInstance();
}

TEST(ScriptedFollowPathEffects, HotPointPartIsSplitOff)
{
    // The separator is the whole "_HotPoint_": an underscore of the effect's own name, as in
    // "Big_Smoke", does not split. With nothing after the separator the hot point is empty, the
    // same as with no separator.
    const struct
    {
        const char* value;
        const char* effect;
        const char* hotPoint;
    } rows[] = {{"Smoke_HotPoint_Hand", "Smoke", "Hand"}, {"Smoke", "Smoke", ""}, {"Big_Smoke", "Big_Smoke", ""},
                {"Smoke_HotPoint_", "Smoke", ""}};
    for (const auto& row : rows) {
        std::string effect, hotPoint;
        LSD::ScriptedFollowPathComponent::SplitEffectTag(row.value, effect, hotPoint);
        EXPECT_EQ(effect, row.effect) << row.value;
        EXPECT_EQ(hotPoint, row.hotPoint) << row.value;
    }
}

// Adds the global Lua state and makes the temporary directory a search root, so that scripts are
// found under their relative "Scripts/..." names.
class CutSceneScriptTest : public PathComponentsTest
{
protected:
    void SetUp() override
    {
        PathComponentsTest::SetUp();
        state = LUA::CreateGlobalState();
        SYS::MultiFileSystem::Instance().AddSearchRoot(dir.Path());
    }
    void TearDown() override
    {
        SYS::MultiFileSystem::Instance().Reset();
        // Other tests share this file system instance, so after the reset it gets the plain disk
        // file system back as its default.
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        LUA::DestroyGlobalState();
        // The caches refer to metatables of the state just destroyed and would be stale for the
        // next one.
        LUA::ResetMetatableCaches();
        PathComponentsTest::TearDown();
    }
    LuaPlus::LuaState* state = nullptr;
};

TEST_F(CutSceneScriptTest, ScriptReturnsTheFunctionThatGetsTheElement)
{
    // The function is the second result here, after a number, so returning something else before
    // it must not matter. The script records whether it was given an element.
    dir.WriteFile("Scripts/CutSceneScripts/intro.lua",
                  "return 1, function(elt) seen = (elt == nil) and 'nil' or 'table' end\n");
    dir.WriteFile("Scripts/CutSceneScripts/flat.lua", "return 42\n");
    dir.WriteFile("Scripts/CutSceneScripts/broken.lua", "return (\n");
    std::unique_ptr<LSDTest::TestElement> element = Make();
    auto* walk = new LSD::ScriptedFollowPathComponent("tour", 100.0f, "");
    element->AddComponent(walk);
    lua_State* const L = state->GetCState();
    // The stack height is compared at the end, so the good script and all three failures have to
    // clean up behind them.
    const int top = lua_gettop(L);

    walk->HandleTag("Script__intro");
    EXPECT_EQ(std::string(state->GetGlobal("seen").GetString()), "table");

    TST::LogCapture log;
    walk->HandleTagScript("missing");
    // The three failures differ: a missing file and a result that is no function are reported,
    // whereas a script that does not compile adds no ERROR line to this log.
    EXPECT_TRUE(log.Contains("CutScene script does not exist : Scripts/CutSceneScripts/missing.lua ", "ERROR"));
    walk->HandleTagScript("flat");
    EXPECT_NE(log.Dump().find("did not return a function"), std::string::npos) << log.Dump();
    log.Clear();
    walk->HandleTagScript("broken");
    EXPECT_EQ(log.Dump().find("ERROR"), std::string::npos) << log.Dump();
    EXPECT_EQ(lua_gettop(L), top);
}

// Sounds of a walk: on the element's own source, or through the engine's
// group that does not move with it.
TEST_F(CutSceneScriptTest, SoundTagsPlayOnTheElementOrTheEngineGroup)
{
    SND::SoundManager& sounds = *SND::SoundManager::GetInstance();
    // A null device lets sources report that they are playing without any audio hardware.
    SND::Testing::OpenNullDevice(sounds);
    {
        // The tags lie at 100, 200 and 300. At 200 units a second the single frame of 1500 ms
        // covers 300 units, which takes the walk up to the third.
        WriteCurve("jingle", 1000.0f, {{"Sound__Chime", 0.1f}, {"AmbientSound__Rain", 0.2f}, {"AmbientSound__", 0.3f}});
        // The engine reads its sound configuration afresh: the sounds come after.
        GAFTest::EngineInitializer initializer;
        GAFTest::TestEngine engine(initializer);
        // Ambient sounds look for the group of the current engine, so there has to be one before
        // the walk runs.
        GAF::GameEngine::SetCurrent(&engine);
        SND::Testing::AddSilentSound(sounds, "Chime");
        SND::Testing::AddSilentSound(sounds, "Rain");
        world.computations.delta = 1500;
        std::unique_ptr<LSDTest::TestElement> element = Make("bard");
        element->AddComponent(new LSD::ScriptedFollowPathComponent("jingle", 200.0f, ""));
        element->Compute();

        // The element's own sound sits on a source of this fixed name in its emitter component.
        SND::Emitter* const own =
            element->GetSoundEmitterComponent()->FindSource(SYS::Symbol::FromCString("CutSceneScript"));
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(own->IsPlaying());
        EXPECT_EQ(own->GetSound(), sounds.GetSoundOrNull("Chime"));
        SND::EmitterGroup* const group = sounds.FindGroup(engine.GetSoundSourceName());
        ASSERT_NE(group, nullptr);
        // The empty name plays nothing.
        ASSERT_EQ(group->GetEmitterCount(), 1u);
        // The group holds pointers to its emitters, so the iterator is dereferenced twice.
        SND::Emitter& global = **group->GetEmitters().begin();
        EXPECT_TRUE(global.IsPlaying());
        EXPECT_EQ(global.GetSound(), sounds.GetSoundOrNull("Rain"));

        // Without an engine there is no group to play on.
        GAF::GameEngine::SetCurrent(nullptr);
        // Stopped first, so that a sound started by the next tag would be noticed.
        global.Stop();
        dynamic_cast<LSD::ScriptedFollowPathComponent*>(element->GetComponent("ScriptedFollowPath"))
            ->HandleTag("AmbientSound__Rain");
        EXPECT_FALSE(global.IsPlaying());
        element.reset();
    }
    // By now the element and the engine are gone, so nothing uses a source any more when the
    // sounds are shut down.
    sounds.Shutdown();
    SND::SoundManager::ReleaseInstance();
}

} // namespace

namespace {

TEST_F(PathComponentsTest, ScriptsLaunchAndStopEitherFollower)
{
    // Uses a state of its own rather than the global one, handed to the element through the
    // computations below.
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true);
    LSDTest::FakeComputations computations;
    computations.state = state;
    {
        world.definition.CreateLuaTable(state);
        ASSERT_EQ(state->DoString("All = {}"), 0);
        // Built by hand instead of through Make(), because this element needs the computations
        // that carry the Lua state.
        std::unique_ptr<LSDTest::TestElement> boat(
            new LSDTest::TestElement(&world.parameters, &computations, &world.render));
        boat->SetElementName("boat");
        boat->Initialize(world.definition);
        LuaPlus::LuaObject all = state->GetGlobal("All");
        // Enters the element in the table All under its name, which is how the scripts below reach
        // it as All.boat.
        boat->InitLuaObject(all);

        // The arguments are path, units per second, start as a fraction and synchronisation: 100
        // becomes 0.1 per millisecond and 0.25 of 1000 units becomes 250.
        ASSERT_EQ(state->DoString("All.boat:LaunchSimpleMotionPath('tour', 100, 0.25, true)"), 0);
        auto* follow = dynamic_cast<LSD::FollowPathComponent*>(boat->GetComponent("FollowPath"));
        ASSERT_NE(follow, nullptr);
        EXPECT_FLOAT_EQ(follow->GetSpeed(), 0.1f);
        EXPECT_FLOAT_EQ(follow->GetStartOffset(), 250.0f);
        // The follower stands at its start offset right after the launch, before any frame is
        // computed.
        EXPECT_FLOAT_EQ(follow->GetPathPosition(), 250.0f);
        EXPECT_TRUE(follow->IsSynchronised());

        // A scripted walk replaces it and starts its default animation.
        ASSERT_EQ(state->DoString("All.boat:LaunchScriptedMotionPath('tour', 50, 'Walk')"), 0);
        // The two kinds exclude each other: launching one removes the other, so they never both
        // move the element.
        EXPECT_EQ(boat->GetComponent("FollowPath"), nullptr);
        auto* walk = dynamic_cast<LSD::ScriptedFollowPathComponent*>(boat->GetComponent("ScriptedFollowPath"));
        ASSERT_NE(walk, nullptr);
        EXPECT_FLOAT_EQ(walk->GetSpeed(), 0.05f);
        EXPECT_EQ(Keywords(*boat), LSD::KeywordSet({Symbol::FromCString("Walk")}));

        // An empty name only stops.
        ASSERT_EQ(state->DoString("All.boat:LaunchSimpleMotionPath('', 100, 0, true)"), 0);
        // The stop applies to a walk of the other kind as well, although the call is the one for
        // simple paths.
        EXPECT_EQ(boat->GetComponent("ScriptedFollowPath"), nullptr);
        EXPECT_EQ(boat->GetComponent("FollowPath"), nullptr);
        all.Reset();
    }
    // The element and the table reference were released in the block above, so nothing points into
    // the state when it is destroyed.
    LuaPlus::LuaState::Destroy(state);
    LUA::ResetMetatableCaches();
}

} // namespace
