/*
 * Drives trail components, the component state machine and whole effect instances with hand-fed
 * time steps, and checks the results by counting draws, particles and log lines. The fixture
 * installs a counting renderer in the core and registers a creator that supplies the instances
 * StartEffect hands out. Trail tests call Start and Update directly, so delays and life spans play
 * no part in them, while the state machine test goes through Advance on a probe that records the
 * calls it receives. Instance tests go one level up, where an effect's Update moves its components
 * along.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/vfx/tests/support/VfaTestFiles.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/vfx/ComponentDefinitions.h"
#include "library/dev/src/vfx/ComponentElt.h"
#include "library/dev/src/vfx/EffectDefinition.h"
#include "library/dev/src/vfx/EffectElt.h"

namespace {

// Has to match the text the trail logs. If the wording changed, the count of 3 would fail, but the
// check for 0 would go on passing without testing anything.
const char* const kTooSmall =
    "Particle buffer for trail effect is *REALLY* too small. You should consider increasing the max number of "
    "particles.\n";

// Owns the instances it creates until the fixture is destroyed, which lets a test hold a plain
// pointer to an effect through its whole life.
class ListCreator : public VFX::EffectCreator
{
public:
    ~ListCreator() override
    {
        for (VFX::EffectElt* effect : effects)
            delete effect;
    }
    VFX::EffectElt* CreateEffect() override
    {
        effects.push_back(new VFX::EffectElt);
        return effects.back();
    }
    // Does nothing on purpose: a killed instance stays readable, so a test can still ask for its
    // state, and the destructor remains the one place that deletes it.
    void RemoveEffect(VFX::EffectElt*) override {}

    std::vector<VFX::EffectElt*> effects;
};

// Records the calls the state machine makes.
class ProbeComponent : public VFX::ComponentElt
{
public:
    explicit ProbeComponent(const VFX::ComponentDef_ABC& definition) : ComponentElt(definition) {}

    bool Start() override
    {
        ++starts;
        // The call is counted before the result is returned, so a refused start still shows in the
        // counter.
        return startResult;
    }
    void Update(uint32_t) override { ++updates; }
    void Render(SPM::CameraNode&) override { ++renders; }
    void ExtendBounds(CLN::Sphere&) override {}
    bool HasLiveParticles() const override { return live; }
    // Keeps the argument as well as the number of calls, because a stop that lets particles finish
    // (false) and one that drops them (true) must be told apart.
    void StopEmitting(bool immediately) override { stops.push_back(immediately); }
    void Reset() override { ++resets; }

    int starts = 0;
    int updates = 0;
    int renders = 0;
    int resets = 0;
    bool startResult = true;
    // Starts as true so that a stopping probe stays in Stopping until the test clears the flag.
    bool live = true;
    std::vector<bool> stops;
};

class EffectEltTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DPY::Core* const core = DPY::Core::GetInstance();
        renderer = new DPY::CountingRenderer;
        core->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        // Every test starts from the same clock value, whatever an earlier test left behind.
        SYS::SetCurrentTimeMs(0);
        VFX::SetCurrentEffectCreator(&creator);
    }
    void TearDown() override
    {
        // The registered creator is a member of this fixture and dies with it, so the global
        // pointer has to be cleared first.
        VFX::SetCurrentEffectCreator(nullptr);
        DPY::Core::ReleaseInstance();
    }

    // Runs `count` updates of `dt`, moving the node by `step` along y first.
    static void Run(VFX::ComponentElt_Trail& trail, int count, uint32_t dt, float step)
    {
        // The node moves before the update, so the update sees the new position. A step of 20 with
        // a dt of 31 passes both emission limits, more than 10 units and more than 30 ms, and so
        // gives one pair per round; a step of 0 tests a still node.
        for (int i = 0; i < count; ++i) {
            SPM::Mtx4x3 local = trail.GetNode().GetLocalMatrix();
            local.pos.y += step;
            trail.GetNode().SetLocalMatrix(local);
            trail.Update(dt);
        }
    }

    std::unique_ptr<VFX::ComponentElt_Trail> MakeTrail(const VFX::TrailDefinition& definition)
    {
        std::unique_ptr<VFX::ComponentElt_Trail> trail(
            static_cast<VFX::ComponentElt_Trail*>(definition.CreateElement()));
        // Start is called by hand because Update is then used without Advance, which would
        // otherwise do the starting.
        trail->Start();
        return trail;
    }

    DPY::CountingRenderer* renderer = nullptr;
    ListCreator creator;
    // Built with the fixture, before SetUp runs, so messages logged during the set-up are captured
    // too.
    TST::LogCapture log;
};

TEST_F(EffectEltTest, TrailEmitsOnlyOnceTheNodeIsMoreThanTenUnitsFromTheLastEmission)
{
    VFX::TrailDefinition definition;
    auto trail = MakeTrail(definition);
    // Ten updates of 50 ms are well past the emit gap, so the missing distance alone holds the
    // emission back.
    Run(*trail, 10, 50, 0.0f);
    EXPECT_TRUE(trail->GetParticles().empty());

    trail->GetNode().SetLocalPosition(SPM::V3d(0, 10, 0));
    trail->Update(50);
    EXPECT_TRUE(trail->GetParticles().empty()) << "exactly 10 units is not enough";

    // The distance is still measured from the origin, since the update at 10 units emitted
    // nothing: 10.5 is over the limit, whereas a reference moved to y 10 would leave just 0.5.
    trail->GetNode().SetLocalPosition(SPM::V3d(0, 10.5f, 0));
    trail->Update(50);
    ASSERT_EQ(trail->GetParticles().size(), 2u);
    // Half the trail size either side along the node's x axis.
    EXPECT_EQ(trail->GetParticles()[0].position, SPM::V3d(-10, 10.5f, 0));
    EXPECT_EQ(trail->GetParticles()[1].position, SPM::V3d(10, 10.5f, 0));
    EXPECT_EQ(trail->GetParticles()[0].v, 0.0f);
    // v runs across the ribbon, 0 on one edge and 1 on the other, so the order within a pair
    // matters to the texture as well as to the shape.
    EXPECT_EQ(trail->GetParticles()[1].v, 1.0f);
    EXPECT_EQ(trail->GetParticles()[0].death, trail->GetParticles()[0].birth + 1000u);

    // Within the emit gap nothing more comes, however far the node goes.
    trail->GetNode().SetLocalPosition(SPM::V3d(0, 100, 0));
    // 20 ms after the last emission is inside the gap; the second update brings it to 40 ms and
    // the pair comes, although the node did not move in between.
    trail->Update(20);
    EXPECT_EQ(trail->GetParticles().size(), 2u);
    trail->Update(20);
    EXPECT_EQ(trail->GetParticles().size(), 4u);
}

// Particles come and go in pairs, so an odd capacity of 67 holds at most 66. The list stays in
// order of emission, with the oldest pair at the front.
TEST_F(EffectEltTest, FullTrailMakesRoomFromItsOldestPairAndLosesThemWhenTheNodeStops)
{
    VFX::TrailDefinition definition;
    ASSERT_EQ(definition.GetParticleCapacity(), 67u);
    auto trail = MakeTrail(definition);
    std::size_t largest = 0;
    for (int i = 0; i < 200; ++i) {
        Run(*trail, 1, 31, 20.0f);
        largest = std::max(largest, trail->GetParticles().size());
        ASSERT_LE(trail->GetParticles().size(), 66u);
    }
    EXPECT_EQ(largest, 66u);
    // Brings the trail back to its full size in case the loop ended on a smaller one, as the
    // counts below start from 66.
    while (trail->GetParticles().size() != 66u)
        Run(*trail, 1, 31, 20.0f);

    const uint32_t newest = trail->GetParticles().back().birth;
    // Index 2 is the first particle of the second oldest pair, which must become the front once
    // the oldest pair is gone.
    const uint32_t oldest = trail->GetParticles()[2].birth;
    // The node stays put here. 33 pairs emitted 31 ms apart span 992 ms, so another 31 ms takes
    // the oldest to 1023, past its life of 1000, and leaves 64 particles.
    trail->Update(31);
    EXPECT_EQ(trail->GetParticles().size(), 64u);
    EXPECT_EQ(trail->GetParticles().front().birth, oldest);
    EXPECT_EQ(trail->GetParticles().back().birth, newest) << "a still node emits nothing";
}

TEST_F(EffectEltTest, TrailOfCapacityOneWarnsOnEveryUpdateThatWouldEmit)
{
    VFX::TrailDefinition definition;
    // A life of 0 shrinks the capacity to 1, too small for even one pair.
    definition.SetParticleLife(0.0f);
    ASSERT_EQ(definition.GetParticleCapacity(), 1u);
    auto trail = MakeTrail(definition);
    Run(*trail, 1, 30, 20.0f);
    EXPECT_EQ(log.Count(kTooSmall), 0) << "inside the emit gap there is nothing to emit";
    // Each of the three updates passes the gap and the distance, fails to find room for a pair and
    // logs once, hence 3 warnings and an empty trail.
    Run(*trail, 3, 31, 20.0f);
    EXPECT_TRUE(trail->GetParticles().empty());
    EXPECT_EQ(log.Count(kTooSmall, "WARN", "Quarrow.VFX"), 3);
}

// One pair is just an edge without area; a second pair is needed for the first quad.
TEST_F(EffectEltTest, TrailDrawsAStripOnlyFromFourParticles)
{
    VFX::TrailDefinition definition;
    auto trail = MakeTrail(definition);
    SPM::CameraNode camera;
    ASSERT_TRUE(renderer->BeginRender());
    Run(*trail, 1, 31, 20.0f);
    ASSERT_EQ(trail->GetParticles().size(), 2u);
    // Clears the counters so that the checks below see just the trail's own draws.
    renderer->ResetCounts();
    trail->Render(camera);
    EXPECT_EQ(renderer->GetDrawCount(), 0u);

    Run(*trail, 2, 31, 20.0f);
    ASSERT_EQ(trail->GetParticles().size(), 6u);
    trail->Render(camera);
    EXPECT_EQ(renderer->GetDrawCount(), 1u);
    EXPECT_EQ(renderer->GetLastDraw().type, DPY::PrimitiveType::eTriangleStrip);
    // A strip of n vertices makes n - 2 triangles, so 6 particles give 4.
    EXPECT_EQ(renderer->GetLastDraw().primitiveCount, 4u);
    renderer->EndRender();

    const DPY::AbstractVertexBuffer* const buffer = trail->GetMesh().GetVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetVertexFormat(), 0x152u);
    EXPECT_EQ(buffer->GetStride(), 36u);
    EXPECT_TRUE(buffer->IsDynamic());
    // The buffer is sized by the definition's capacity, not by the 6 particles alive, so it has
    // room for the trail at its fullest.
    EXPECT_EQ(buffer->GetVertexCount(), 67u);
}

// Compares a ribbon that goes straight on with one whose node is turned over between two
// emissions.
TEST_F(EffectEltTest, OnlyACrossedNewPairIsUntwisted)
{
    VFX::TrailDefinition definition;
    auto straight = MakeTrail(definition);
    Run(*straight, 2, 31, 20.0f);
    ASSERT_EQ(straight->GetParticles().size(), 4u);
    EXPECT_EQ(straight->GetParticles()[2].position, SPM::V3d(-10, 40, 0)) << "a straight ribbon keeps its edges";

    // Half a turn about z swaps the node's sides: the new quad would cross.
    auto crossed = MakeTrail(definition);
    Run(*crossed, 1, 31, 20.0f);
    // The turn puts the node's left side at x 10 and its right side at x -10, while the previous
    // pair at y 20 still has them at -10 and 10.
    crossed->GetNode().SetLocalMatrix(SPM::Mtx4x3(SPM::Mtx4x3(SPM::V3d(0, 0, 1), 180.0f).GetRotation(),
                                                  SPM::V3d(0, 40, 0)));
    crossed->Update(31);
    ASSERT_EQ(crossed->GetParticles().size(), 4u);
    // The untwisting folds the new first particle onto the previous first one at (-10, 20, 0). The
    // second keeps its own place at x -10, compared with a margin because a turn of 180 degrees is
    // not exact in floats.
    EXPECT_EQ(crossed->GetParticles()[2].position, crossed->GetParticles()[0].position);
    EXPECT_NEAR(crossed->GetParticles()[3].position.x, -10.0f, 1e-4f);
}

// Stands for a component that could not be allocated.
class UnmadeDefinition : public VFX::TrailDefinition
{
public:
    // A null result is something Init must cope with, and this override produces it without a real
    // failure to allocate.
    VFX::ComponentElt* CreateElement() const override { return nullptr; }
};

TEST_F(EffectEltTest, ComponentThatCannotBeMadeIsLeftOut)
{
    VFX::EffectDefinition definition;
    definition.AddComponent(new UnmadeDefinition);
    definition.AddTrail();
    VFX::EffectElt effect;
    effect.Init(&definition, nullptr);
    // The failed component leaves no empty slot, so the trail, second in the definition, is at
    // index 0 here. Positions in the two lists need not agree.
    ASSERT_EQ(effect.GetComponents().size(), 1u);
    EXPECT_NE(effect.GetComponents()[0], nullptr);
    EXPECT_EQ(effect.GetState(), VFX::EffectElt::Created);
}

TEST_F(EffectEltTest, TrailBoundsHoldItsEndParticles)
{
    VFX::TrailDefinition definition;
    auto trail = MakeTrail(definition);
    Run(*trail, 3, 31, 20.0f);
    // The pairs lie at y 20, 40 and 60. The grown box runs from y 20 to 61, and its longest side
    // of 41 gives the centre 40.5 and the radius 20.5; x spans just -10 to 10 and does not count.
    CLN::Sphere sphere(SPM::V3d(0, 60, 0), 1.0f);
    trail->ExtendBounds(sphere);
    // The sphere's box (y 59..61) grown to the oldest pair at y 20; the middle
    // pair at y 40 is not looked at.
    EXPECT_EQ(sphere.GetCenter(), SPM::V3d(0, 40.5f, 0));
    EXPECT_FLOAT_EQ(sphere.GetRadius(), 20.5f);
    EXPECT_FLOAT_EQ(sphere.GetSquareRadius(), 20.5f * 20.5f);
}

// Walks the probe through Waiting, Active, Stopping and Dead. Age starts at minus the start delay,
// and the component starts once it reaches 0.
TEST_F(EffectEltTest, ComponentStateMachine)
{
    VFX::TrailDefinition settings;
    settings.SetStartDelay(500);
    ProbeComponent waiting(settings);
    waiting.Advance(300);
    EXPECT_EQ(waiting.GetState(), VFX::ComponentElt::Waiting);
    EXPECT_EQ(waiting.updates, 1) << "updated while waiting";
    // -500 + 300 + 200 is exactly 0, which is enough to start, and the same call already runs the
    // first active update.
    waiting.Advance(200);
    EXPECT_EQ(waiting.starts, 1);
    EXPECT_EQ(waiting.GetState(), VFX::ComponentElt::Active);
    EXPECT_EQ(waiting.updates, 2);

    // Without a life span set, the component does not end by age, even after 100 seconds.
    VFX::TrailDefinition endless;
    ProbeComponent forever(endless);
    for (int i = 0; i < 100; ++i)
        forever.Advance(1000);
    EXPECT_EQ(forever.GetState(), VFX::ComponentElt::Active);

    VFX::TrailDefinition timed;
    timed.SetLifeSpan(1000);
    ProbeComponent limited(timed);
    // A step of 0 starts the component without ageing it, so the next step of 1000 lands exactly
    // on the life span.
    limited.Advance(0);
    limited.Advance(1000);
    EXPECT_EQ(limited.GetState(), VFX::ComponentElt::Active) << "an age of exactly the life span goes on";
    limited.Advance(1);
    EXPECT_EQ(limited.GetState(), VFX::ComponentElt::Stopping);
    // Running out of life asks for a gentle stop, once: emission ends but living particles may
    // finish, and the component waits in Stopping for them.
    EXPECT_EQ(limited.stops, std::vector<bool>{false});
    limited.Advance(10);
    EXPECT_EQ(limited.GetState(), VFX::ComponentElt::Stopping);
    const int updates = limited.updates;
    limited.live = false;
    limited.Advance(10);
    EXPECT_EQ(limited.GetState(), VFX::ComponentElt::Dead);
    EXPECT_EQ(limited.updates, updates) << "the update that finds it empty does not run it";

    ProbeComponent refused(endless);
    // A refused start goes straight to Dead, with no pass through Active or Stopping.
    refused.startResult = false;
    refused.Advance(0);
    EXPECT_EQ(refused.GetState(), VFX::ComponentElt::Dead);
}

TEST_F(EffectEltTest, ComputeUVsAndDepthBias)
{
    VFX::TrailDefinition definition;
    VFXTest::VfaFiles files;
    // The component reads its definition at each call, not a copy made here, so the keys and the
    // texture set further down reach it.
    ProbeComponent component(definition);
    SPM::V2d first(-1, -1);
    SPM::V2d second(-1, -1);
    component.ComputeUVs(0, 1, false, first, second);
    EXPECT_EQ(first, SPM::V2d(-1, -1)) << "no texture leaves the outputs";

    // Removes the default keys first, as a key at a time already taken would be refused.
    definition.GetTextureDefinition().ClearKeys();
    definition.GetTextureDefinition().AddValueToTimeSlide(0, VFX::UVs(SPM::V2d(0.1f, 0.2f), SPM::V2d(0.3f, 0.4f)),
                                                          VFX::Hold);
    definition.GetTextureDefinition().ReloadTexture(files.dir.WriteFile("fx.dds", "dds"));
    ASSERT_NE(definition.GetTextureDefinition().GetTexture(), nullptr);
    component.ComputeUVs(0, 1, false, first, second);
    EXPECT_EQ(first, SPM::V2d(0.1f, 0.2f));
    EXPECT_EQ(second, SPM::V2d(0.3f, 0.4f));
    // The flag swaps the two v values, 0.2 and 0.4, and leaves u alone, which turns the picture
    // upside down.
    component.ComputeUVs(0, 1, true, first, second);
    EXPECT_EQ(first, SPM::V2d(0.1f, 0.4f));
    EXPECT_EQ(second, SPM::V2d(0.3f, 0.2f));

    SPM::CameraNode camera;
    camera.GetNode().SetLocalPosition(SPM::V3d(0, 0, -10));
    SPM::V3d point(0, 0, 90);
    // The point is 100 units from the eye at z -10 and is pulled to 80 units, z 70; the result is
    // the ratio 80 / 100.
    EXPECT_FLOAT_EQ(component.ApplyDepthBias(camera, point), 0.8f);
    EXPECT_NEAR(point.z, 70.0f, 1e-4f);
    SPM::V3d eye(0, 0, -10);
    // At the eye the distance is 0 and there is no ratio to form, so the point stays and the
    // factor is 1.
    EXPECT_EQ(component.ApplyDepthBias(camera, eye), 1.0f);
    EXPECT_EQ(eye, SPM::V3d(0, 0, -10));
}

// Follows one instance from StartEffect to Killed. Neither trail ever emits, because the node does
// not move, so nothing delays the end.
TEST_F(EffectEltTest, InstanceLifecycle)
{
    VFX::EffectDefinition definition;
    definition.AddTrail()->SetStartDelay(100);
    definition.AddTrail();

    VFX::EffectElt* const effect = VFX::StartEffect(&definition, nullptr);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetComponents().size(), 2u);
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Playing);
    EXPECT_EQ(effect->GetComponents()[0]->GetNode().GetParent(), &effect->GetNode());

    effect->Update(10.4f);
    // The step of 10.4 counts as 10 whole milliseconds for the parts: -100 + 10 = -90. The other
    // trail has no delay and is active already.
    EXPECT_EQ(effect->GetComponents()[0]->GetAge(), -90);
    EXPECT_EQ(effect->GetComponents()[1]->GetState(), VFX::ComponentElt::Active);

    // A stopping instance played again restarts its stopping parts from their delay.
    effect->Stop();
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Stopping);
    // The stop reaches this part although it was still waiting out its delay.
    EXPECT_EQ(effect->GetComponents()[0]->GetState(), VFX::ComponentElt::Stopping);
    effect->Play(nullptr);
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Playing);
    EXPECT_EQ(effect->GetComponents()[0]->GetState(), VFX::ComponentElt::Waiting);
    EXPECT_EQ(effect->GetComponents()[0]->GetAge(), -100);

    // Stopped with nothing alive: stopping, then ended, then killed.
    effect->Stop();
    // The end takes one update per state: this one leaves the instance stopping, the next finds it
    // ended and a third kills it.
    effect->Update(10);
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Stopping);
    effect->Update(10);
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Ended);
    effect->Stop();
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Ended) << "Stop on an ended instance does nothing";
    effect->Update(10);
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Killed);
    EXPECT_FALSE(effect->IsRunning());
}

TEST_F(EffectEltTest, CreatedAndEmptyInstances)
{
    VFX::EffectDefinition definition;
    definition.AddTrail();
    VFX::EffectElt created;
    created.Init(&definition, nullptr);
    EXPECT_EQ(created.GetState(), VFX::EffectElt::Created);
    EXPECT_FALSE(created.IsStarted());
    // Before it is started, an instance ignores time, though a stop still reaches its parts, as
    // checked below.
    created.Update(10);
    EXPECT_EQ(created.GetComponents()[0]->GetAge(), 0) << "a created instance does not update its parts";
    created.Stop();
    EXPECT_EQ(created.GetState(), VFX::EffectElt::Stopping);
    EXPECT_EQ(created.GetComponents()[0]->GetState(), VFX::ComponentElt::Stopping);

    VFX::EffectDefinition empty;
    VFX::EffectElt* const effect = VFX::StartEffect(&empty, nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Playing);
    // With no parts to wait for, the first update kills the instance without passing through
    // Stopping or Ended.
    effect->Update(10);
    EXPECT_EQ(effect->GetState(), VFX::EffectElt::Killed);

    // Without a creator there is nothing to make the instance, so the start gives null and logs a
    // single error.
    VFX::SetCurrentEffectCreator(nullptr);
    EXPECT_EQ(VFX::StartEffect(&definition, nullptr), nullptr);
    EXPECT_EQ(log.Count("No effect creator to start ", "ERROR", "Quarrow.VFX"), 1);
}

TEST_F(EffectEltTest, StartUnderANodeAndFollowIt)
{
    VFX::EffectDefinition definition;
    definition.AddTrail();
    SPM::TNode parent;
    parent.SetLocalPosition(SPM::V3d(5, 0, 0));
    const SPM::Mtx4x3 local(SPM::V3d(0, 1, 0));
    VFX::EffectElt* const effect = VFX::StartEffect(&definition, &local, &parent);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(parent.GetFirstChild(), &effect->GetNode());
    // A step of 0 is enough to refresh the bounds: the parent's (5, 0, 0) plus the local (0, 1, 0)
    // gives the centre (5, 1, 0).
    effect->Update(0);
    EXPECT_EQ(effect->GetBounds().GetCenter(), SPM::V3d(5, 1, 0));
    parent.SetLocalPosition(SPM::V3d(7, 0, 0));
    // Moving the parent changes the bounds at the next update.
    effect->Update(0);
    EXPECT_EQ(effect->GetBounds().GetCenter(), SPM::V3d(7, 1, 0));
    EXPECT_EQ(effect->GetBounds().GetRadius(), 1.0f);
    // The parent is a local of this test, while the effect lives on in the creator's list, so the
    // link must be cut before the parent goes.
    effect->GetNode().Detach();
}

TEST_F(EffectEltTest, RenderSkipsHiddenInstancesAndRestoresStates)
{
    VFX::EffectDefinition definition;
    definition.AddTrail();
    VFX::EffectElt* const effect = VFX::StartEffect(&definition, nullptr);
    ASSERT_NE(effect, nullptr);
    SPM::CameraNode camera;
    renderer->GetDriver()->SetCamera(&camera);
    ASSERT_TRUE(renderer->BeginRender());
    for (int i = 0; i < 3; ++i) {
        // Three moves of 20 units with 31 ms each give three pairs, enough for a strip to be
        // drawn.
        effect->SetPosition(SPM::V3d(0, 20.0f * (i + 1), 0));
        effect->Update(31);
    }
    ASSERT_EQ(static_cast<VFX::ComponentElt_Trail*>(effect->GetComponents()[0])->GetParticles().size(), 6u);

    effect->Hide();
    renderer->ResetCounts();
    effect->Render();
    EXPECT_EQ(renderer->GetDrawCount(), 0u);
    effect->Show();
    effect->Render();
    EXPECT_EQ(renderer->GetDrawCount(), 1u);
    effect->HideComponents();
    effect->Render();
    // The counter was not reset after the visible render, so a count still at 1 means that the
    // hidden components added no draw.
    EXPECT_EQ(renderer->GetDrawCount(), 1u);
    renderer->EndRender();
    // The driver holds a pointer to this test's local camera and must let go of it before the test
    // returns.
    renderer->GetDriver()->UseDefaultCamera();
}

} // namespace
