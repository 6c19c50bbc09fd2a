/*
 * Checks flow, flow trail and billboard components by what they hand to the drawing layer. The
 * fixture replaces the renderer's sprite renderer with one that records sprites, and turns off
 * speed, force, emitter size and depth bias so that each test enables just what it examines.
 * Components are made from a shared definition and moved along with Advance, then rendered and
 * compared with the recorded sprites. Billboards that turn about an axis bypass the sprites, so
 * their corners are read back from the immediate quad renderer's vertex buffer.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/SpriteRenderer.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/vfx/ComponentDefinitions.h"
#include "library/dev/src/vfx/ComponentElt.h"

namespace {

// Keeps the two kinds of add apart, since which one a component calls depends on its simple flag.
// Flush is empty, so the sprites stay until a test clears them.
class RecordingSprites : public DPY::AbstractSpriteRenderer
{
public:
    RecordingSprites() : AbstractSpriteRenderer(false, false) {}
    void AddSprites(DPY::AbstractTexture*, const DPY::Sprite& sprite) override { simple.push_back(sprite); }
    void AddSprite(DPY::AbstractTexture*, const DPY::Sprite& sprite) override { full.push_back(sprite); }
    void Flush() override {}

    std::vector<DPY::Sprite> simple;
    std::vector<DPY::Sprite> full;
};

// Tests choose the sprite renderer.
class SpriteRendererChoice : public DPY::CountingRenderer
{
public:
    using AbstractRenderer::SetSpriteRenderer;
};

class FlowComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DPY::Core* const core = DPY::Core::GetInstance();
        renderer = new SpriteRendererChoice;
        core->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        // Replaced after Initialize, so the recorder is the one in place when the tests draw.
        sprites = new RecordingSprites;
        renderer->SetSpriteRenderer(sprites);
        // Still particles at the emitter, drawn where they are.
        definition.SetEmitterSize(SPM::V3d(0, 0, 0));
        definition.SetInitialSpeed(0.0f);
        definition.SetForce(SPM::V3d(0, 0, 0));
        definition.SetDepthBias(0.0f);
    }
    void TearDown() override { DPY::Core::ReleaseInstance(); }

    // The element goes on reading the fixture's definition, so a test can change a setting after
    // this call and see it at the next Advance.
    std::unique_ptr<VFX::ComponentElt_Flow> Make()
    {
        return std::unique_ptr<VFX::ComponentElt_Flow>(
            static_cast<VFX::ComponentElt_Flow*>(definition.CreateElement()));
    }
    // The sprites of one draw with the default camera at the origin.
    std::vector<DPY::Sprite> Draw(VFX::ComponentElt_Flow& flow)
    {
        // Clears earlier recordings first, so the result holds one render. Simple sprites come
        // before full ones in it.
        sprites->simple.clear();
        sprites->full.clear();
        flow.Render(camera);
        std::vector<DPY::Sprite> all = sprites->simple;
        all.insert(all.end(), sprites->full.begin(), sprites->full.end());
        return all;
    }

    SpriteRendererChoice* renderer = nullptr;
    RecordingSprites* sprites = nullptr;
    VFX::FlowDefinition definition;
    SPM::CameraNode camera;
    TST::LogCapture log;
};

// The emission asks for 10 particles at a time with room for 5, so the array is full from the
// start and new ones must wait for a death.
TEST_F(FlowComponentTest, FullArrayStopsTheEmissionUntilAParticleDies)
{
    definition.SetMaxParticles(5);
    definition.SetParticleEmit(10);
    definition.SetParticleLife(1000.0f);
    auto flow = Make();
    // The same call starts the component and runs its first update, which already emits.
    flow->Advance(10);
    ASSERT_EQ(flow->GetState(), VFX::ComponentElt::Active);
    EXPECT_EQ(flow->GetLiveCount(), 5u) << "the first update after the start emits";
    // 900 ms in nine steps leave the particles short of their life of 1000, so the count must not
    // move.
    for (int i = 0; i < 9; ++i) {
        flow->Advance(100);
        EXPECT_EQ(flow->GetLiveCount(), 5u);
    }
    flow->Advance(100);
    // The five died in this update and five new ones came in their records.
    EXPECT_EQ(flow->GetLiveCount(), 5u);
    EXPECT_EQ(flow->GetParticles().size(), 5u);
    // A full 1000 left shows that this is a new particle, and that ageing comes before emission: a
    // particle born in an update loses no time in it.
    EXPECT_FLOAT_EQ(flow->GetParticles()[0].remaining, 1000.0f);

    // A huge count ends as soon as the array is full.
    definition.SetParticleEmit(4000000000u);
    // Empties the array without leaving the Active state, as it bypasses the state machine, so the
    // next update long enough for an emission fills it again.
    flow->StopEmitting(true);
    flow->Advance(200);
    EXPECT_EQ(flow->GetLiveCount(), 5u);
}

// An emission of nothing does not restart the wait, so a count raised later takes effect at once.
TEST_F(FlowComponentTest, CountOfZeroRetriesEveryUpdate)
{
    definition.SetParticleEmit(0);
    auto flow = Make();
    flow->Advance(10);
    flow->Advance(10);
    EXPECT_EQ(flow->GetLiveCount(), 0u);
    EXPECT_FALSE(flow->HasLiveParticles());
    definition.SetParticleEmit(1);
    // One millisecond is enough here because the emission was already due.
    flow->Advance(1);
    EXPECT_EQ(flow->GetLiveCount(), 1u) << "the timer stayed below 0";
}

// While connected, a particle stores its offset from the emitter, and the emitter's position is
// added at drawing time.
TEST_F(FlowComponentTest, ConnectedParticlesFollowTheEmittersTranslationOnly)
{
    definition.SetMaxParticles(1);
    definition.SetParticleEmit(1);
    definition.SetInitialSpeed(0.01f);
    definition.SetInitialDirection(SPM::V3d(1, 0, 0));
    auto flow = Make();
    flow->GetNode().SetLocalPosition(SPM::V3d(0, 0, 500));
    flow->Advance(10);
    // The first update emits at offset 0; this one moves the particle 0.01 * 100 = 1 along x.
    flow->Advance(100);
    ASSERT_EQ(flow->GetLiveCount(), 1u);
    EXPECT_NEAR(flow->GetParticles()[0].position.x, 1.0f, 1e-5f) << "an offset from the emitter";

    // If the rotation applied as well, the offset (1, 0, 0) would turn to (0, 1, 0) and the sprite
    // would be at (10, 1, 500) instead of (11, 0, 500).
    flow->GetNode().SetLocalMatrix(SPM::Mtx4x3(SPM::Mtx4x3(SPM::V3d(0, 0, 1), 90.0f).GetRotation(),
                                               SPM::V3d(10, 0, 500)));
    const auto drawn = Draw(*flow);
    ASSERT_EQ(drawn.size(), 1u);
    // The unturned offset plus the emitter's new position.
    const SPM::V3d expected = flow->ToViewSpace(camera, SPM::V3d(11, 0, 500));
    EXPECT_NEAR(drawn[0].x, expected.x, 1e-4f);
    EXPECT_NEAR(drawn[0].y, expected.y, 1e-4f);
    EXPECT_NEAR(drawn[0].z, expected.z, 1e-3f);
}

// Unconnected, a particle stores its place in the world, so moving the emitter afterwards does not
// carry it along.
TEST_F(FlowComponentTest, UnconnectedParticlesStayWhereTheyWereEmitted)
{
    definition.SetConnectedToEmitter(false);
    definition.SetMaxParticles(1);
    definition.SetParticleEmit(1);
    auto flow = Make();
    flow->GetNode().SetLocalPosition(SPM::V3d(0, 0, 500));
    flow->Advance(10);
    flow->GetNode().SetLocalPosition(SPM::V3d(50, 0, 300));
    flow->Advance(10);
    const auto drawn = Draw(*flow);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].x, 0.0f);
    // Still the depth at which it was emitted, not the emitter's new 300.
    EXPECT_EQ(drawn[0].z, 500.0f);

    // Outside the camera's near and far distances nothing is drawn.
    flow->StopEmitting(true);
    flow->GetNode().SetLocalPosition(SPM::V3d(0, 0, 50));
    flow->Advance(10);
    flow->Advance(10);
    EXPECT_TRUE(Draw(*flow).empty());
}

// The angle is drawn once per particle and kept: 10 plus or minus half the bias of 40 gives the
// range from -10 up to 30.
TEST_F(FlowComponentTest, FixedRotationGivesAConstantAngleAndTheFullAdd)
{
    definition.SetMaxParticles(3);
    definition.SetParticleEmit(3);
    definition.GetRotation().rotateType = VFX::RotationSettings::Rotate2dFix;
    definition.GetRotation().rotateStart = 10.0f;
    definition.GetRotation().rotateStartBias = 40.0f;
    // Far outside that range on purpose: if the fixed type turned towards this end value, the
    // angles after 400 ms would differ from the first ones.
    definition.GetRotation().rotateEnd = 300.0f;
    auto flow = Make();
    EXPECT_FALSE(flow->IsSimple()) << "a rotation type is not simple";
    flow->GetNode().SetLocalPosition(SPM::V3d(0, 0, 500));
    flow->Advance(10);
    flow->Advance(10);
    const auto first = Draw(*flow);
    EXPECT_EQ(sprites->simple.size(), 0u);
    flow->Advance(400);
    const auto later = Draw(*flow);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(later.size(), 3u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The two draws can be compared index by index because no particle dies or is added
        // between them.
        EXPECT_EQ(first[i].angle, later[i].angle);
        EXPECT_GE(first[i].angle, -10.0f);
        EXPECT_LT(first[i].angle, 30.0f);
    }
    EXPECT_NE(first[0].angle, first[1].angle) << "each particle draws its own";
}

TEST_F(FlowComponentTest, BoundsAreHalfTheLargestSideOfTheEmitterAndReachBoxes)
{
    definition.SetEmitterSize(SPM::V3d(1, 1, 1));
    // The direction's length of 2 does not count: the reach is 0.1 * 1000 = 100, not 200.
    definition.SetInitialDirection(SPM::V3d(0, 2, 0));
    definition.SetInitialSpeed(0.1f);
    definition.SetParticleLife(1000.0f);
    definition.GetSizeDefinition().ClearKeys();
    definition.GetSizeDefinition().AddValueToTimeSlide(0.0f, SPM::V2d(4, 2), VFX::Hold);
    auto flow = Make();
    CLN::Sphere sphere(SPM::V3d(0, 0, 0), 1.0f);
    flow->ExtendBounds(sphere);
    // Emitter box +-3; the reach moves it 100 up: y -3..103.
    EXPECT_EQ(sphere.GetCenter(), SPM::V3d(0, 50, 0));
    // Half the longest side of the joined box, (103 + 3) / 2. The sphere's own box of -1 to 1 lies
    // inside it and adds nothing.
    EXPECT_FLOAT_EQ(sphere.GetRadius(), 53.0f);
}

TEST_F(FlowComponentTest, KillDropsEveryParticleAndDrawsWithoutSpriteRenderer)
{
    renderer->SetSpriteRenderer(nullptr);
    // Draw reads this pointer, so this test calls Render itself. Rendering must do without a
    // sprite renderer and leave the particles alive.
    sprites = nullptr;
    definition.SetMaxParticles(1);
    definition.SetParticleEmit(1);
    auto flow = Make();
    flow->GetNode().SetLocalPosition(SPM::V3d(0, 0, 500));
    flow->Advance(10);
    flow->Advance(10);
    SPM::CameraNode view;
    flow->Render(view);
    EXPECT_TRUE(flow->HasLiveParticles());
    flow->StopEmitting(true);
    // 10 ms is too short for the next emission, so the dropped particle is not replaced in this
    // update.
    flow->Advance(10);
    EXPECT_FALSE(flow->HasLiveParticles());
}

// The points act as a rope of 10 segments, each 100 / 10 = 10 long. A point is pulled along when
// it is more than one segment from the point ahead of it.
TEST_F(FlowComponentTest, FlowTrailPointsKeepOneSegmentFromTheirReference)
{
    VFX::FlowTrailDefinition rope;
    rope.SetLength(100.0f);
    rope.SetQuadCount(10);
    std::unique_ptr<VFX::ComponentElt_FlowTrail> trail(
        static_cast<VFX::ComponentElt_FlowTrail*>(rope.CreateElement()));
    // A step of 0 starts the trail while the node is at the origin, so the points begin there.
    trail->Advance(0);
    trail->GetNode().SetLocalPosition(SPM::V3d(5, 0, 0));
    trail->Advance(10);
    for (const SPM::V3d& point : trail->GetPoints())
        EXPECT_EQ(point, SPM::V3d(0, 0, 0)) << "within one segment nothing moves";

    // The first point is pulled to 25 - 10 = 15 and the second to 15 - 10 = 5. The third is just 5
    // from the second and stays at 0.
    trail->GetNode().SetLocalPosition(SPM::V3d(25, 0, 0));
    trail->Advance(10);
    const auto& points = trail->GetPoints();
    EXPECT_NEAR(points[0].x, 15.0f, 1e-4f);
    EXPECT_NEAR(points[1].x, 5.0f, 1e-4f);
    // Within a segment of the last moved point: the reference stays there.
    EXPECT_EQ(points[2], SPM::V3d(0, 0, 0));
}

TEST_F(FlowComponentTest, SinglePointFlowTrailIsEvaluatedAtTimeZero)
{
    VFX::FlowTrailDefinition rope;
    // With a single point there is no length along which to spread the keys, so it takes the
    // colour of the key at 0, not that of the key at 1.
    rope.SetQuadCount(1);
    rope.SetDepthBias(0.0f);
    rope.GetColorDefinition().ClearKeys();
    rope.GetColorDefinition().AddValueToTimeSlide(0.0f, 0xFF112233u, VFX::Linear);
    rope.GetColorDefinition().AddValueToTimeSlide(1.0f, 0xFFFFFFFFu, VFX::Linear);
    std::unique_ptr<VFX::ComponentElt_FlowTrail> trail(
        static_cast<VFX::ComponentElt_FlowTrail*>(rope.CreateElement()));
    trail->GetNode().SetLocalPosition(SPM::V3d(0, 0, 500));
    trail->Advance(0);
    trail->Render(camera);
    ASSERT_EQ(sprites->full.size() + sprites->simple.size(), 1u);
    // The sprite is looked for in both lists, as the test does not depend on which add the trail
    // picks.
    EXPECT_EQ(sprites->full.empty() ? sprites->simple[0].colour : sprites->full[0].colour, 0xFF112233u);
}

class BillboardTest : public FlowComponentTest
{
protected:
    void SetUp() override
    {
        // Comes first, because it creates the renderer and the recorder that the billboard tests
        // draw with.
        FlowComponentTest::SetUp();
        board.SetDepthBias(0.0f);
        board.GetSizeDefinition().ClearKeys();
        board.GetSizeDefinition().AddValueToTimeSlide(0.0f, SPM::V2d(4, 2), VFX::Hold);
        board.SetXAxis(SPM::V3d(1, 0, 0));
        board.SetYAxis(SPM::V3d(0, 1, 0));
    }
    // Hides the flow version of the base fixture. The step of 0 starts the billboard, so it can be
    // drawn straight away.
    std::unique_ptr<VFX::ComponentElt_Billboard> Make()
    {
        std::unique_ptr<VFX::ComponentElt_Billboard> element(
            static_cast<VFX::ComponentElt_Billboard*>(board.CreateElement()));
        element->GetNode().SetLocalPosition(SPM::V3d(0, 0, 500));
        element->Advance(0);
        return element;
    }
    // The corners of the one immediate quad the billboard draws.
    std::vector<DPY::QuadVertex> DrawImmediate(VFX::ComponentElt_Billboard& element)
    {
        DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::GetInstance();
        // The EXPECT form is required here: an ASSERT returns without a value, which does not
        // compile in a function that returns one.
        EXPECT_TRUE(renderer->BeginRender());
        // Empties the queue first, so that the count of 1 below belongs to this element.
        quads->FlushRender();
        element.Render(camera);
        EXPECT_EQ(quads->GetQueuedQuadCount(), 1u);
        // The flush writes the queued quad into the vertex buffer, and the corners can be read
        // from there afterwards.
        quads->FlushRender();
        renderer->EndRender();
        const auto* const vertices =
            static_cast<const DPY::QuadVertex*>(quads->GetMesh().GetVertexBuffer()->Lock(0, 4, 0));
        // Copied while the buffer is still locked, since the pointer must not be used after
        // Unlock.
        std::vector<DPY::QuadVertex> corners(vertices, vertices + 4);
        quads->GetMesh().GetVertexBuffer()->Unlock();
        // A test may draw twice. Letting the instance go means the next call starts anew and again
        // finds its quad at the front of the buffer.
        DPY::Immediate2dQuadRenderer::ReleaseInstance();
        return corners;
    }
    // Turns a world offset at the billboard's position into view units. Subtracting the two points
    // cancels the position, which leaves the scale and sign to compare the corners with.
    SPM::V3d ViewOffset(const SPM::V3d& offset)
    {
        const SPM::V3d centre(0, 0, 500);
        SPM::CameraNode probe;
        return VFX::ComponentElt_Billboard(board).ToViewSpace(probe, centre + offset) -
               VFX::ComponentElt_Billboard(board).ToViewSpace(probe, centre);
    }

    VFX::BillboardDefinition board;
};

// With type 1 the direction is the axis the billboard may turn about. If the normal is that axis,
// turning cannot change where it faces, so the quad keeps its own x and y.
TEST_F(BillboardTest, AxisBillboardTurnsTowardsTheCameraUnlessItsNormalIsTheAxis)
{
    board.SetBillboardType(1);
    board.SetDirection(SPM::V3d(0, 0, 1));
    auto parallel = Make();
    auto corners = DrawImmediate(*parallel);
    EXPECT_TRUE(sprites->simple.empty() && sprites->full.empty()) << "never through the sprite renderer";
    // The size key (4, 2) holds half extents, so the full quad measures 8 by 4. Corner 0 to corner
    // 2 runs along x, corner 0 to corner 1 along y.
    SPM::V3d x = ViewOffset(SPM::V3d(8, 0, 0));
    SPM::V3d y = ViewOffset(SPM::V3d(0, 4, 0));
    EXPECT_NEAR(corners[2].position.x - corners[0].position.x, x.x, 1e-3f);
    EXPECT_NEAR(corners[2].position.y - corners[0].position.y, x.y, 1e-3f);
    EXPECT_NEAR(corners[1].position.y - corners[0].position.y, y.y, 1e-3f);

    // About y the normal (0, 0, 1) turns half a turn to face the camera behind it.
    board.SetDirection(SPM::V3d(0, 1, 0));
    auto turned = Make();
    corners = DrawImmediate(*turned);
    // Half a turn about y reverses the x side and leaves the y side as it was, hence the minus
    // sign here and none below.
    EXPECT_NEAR(corners[2].position.x - corners[0].position.x, -x.x, 1e-3f);
    EXPECT_NEAR(corners[1].position.y - corners[0].position.y, y.y, 1e-3f);
}

TEST_F(BillboardTest, OtherTypesDrawNothingButWidenTheBounds)
{
    // A type with no drawing of its own still counts for the bounds: the sphere grows from radius
    // 1 to 2.
    board.SetBillboardType(7);
    auto element = Make();
    element->Render(camera);
    EXPECT_TRUE(sprites->simple.empty() && sprites->full.empty());
    CLN::Sphere sphere(SPM::V3d(0, 0, 500), 1.0f);
    element->ExtendBounds(sphere);
    EXPECT_FLOAT_EQ(sphere.GetRadius(), 2.0f);
}

TEST_F(BillboardTest, CameraFacingBillboardIsHiddenByAStopAndShownByAReset)
{
    auto element = Make();
    element->Render(camera);
    // A reference, not a copy, so its size follows the renders below.
    const std::vector<DPY::Sprite>& chosen = element->IsSimple() ? sprites->simple : sprites->full;
    ASSERT_EQ(chosen.size(), 1u) << "the simple flag picks the add";
    EXPECT_EQ(sprites->simple.size() + sprites->full.size(), 1u);
    EXPECT_EQ(chosen[0].halfWidth, 4.0f);
    // Even the gentle stop hides a billboard at once, so the next render adds no sprite until
    // Reset brings it back.
    element->StopEmitting(false);
    element->Render(camera);
    EXPECT_EQ(chosen.size(), 1u);
    element->Reset();
    element->Render(camera);
    EXPECT_EQ(chosen.size(), 2u);
}

} // namespace
