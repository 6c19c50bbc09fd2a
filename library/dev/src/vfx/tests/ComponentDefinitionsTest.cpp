/*
 * Checks how flow, trail, flow-trail and billboard definitions are read from section text, written
 * back, copied and turned into running elements. A test hands its text to the fixture's Read,
 * which opens it through the files helper and passes the option to the definition; getters and the
 * captured log then show the result. Keys missing from the text take read defaults that can differ
 * from the values of a newly constructed definition, so several tests compare both. The last test
 * follows the shared random generator with a second one seeded alike.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/vfx/tests/support/VfaTestFiles.h"
#include "library/dev/src/sys/Random.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/vfx/ComponentDefinitions.h"
#include "library/dev/src/vfx/ComponentElt.h"

namespace {

void ExpectV3d(const SPM::V3d& actual, const SPM::V3d& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

class ComponentDefinitionsTest : public ::testing::Test
{
protected:
    // The component read from `text`, its section given by `section`.
    template <class Definition>
    bool Read(Definition& definition, const std::string& text, const std::string& section)
    {
        // The opened option stays in the fixture until the next Read replaces it. A failed open
        // and a rejected section both give false, so a test that expects false cannot tell them
        // apart.
        option = files.Open(text, section);
        return option && definition.ReadAsciiSection(*option);
    }

    VFXTest::VfaFiles files;
    TST::LogCapture log;
    std::unique_ptr<SYS_Option> option;
};

// Appended to trail text because a trail without a ColorDef subsection fails to read. The header
// names Trail0 and fits that section number only.
const char* const kTrailColour = "[Trail0/ColorDef]\nstartColor = 255 255 255 255\n";

} // namespace

TEST_F(ComponentDefinitionsTest, TrailCapacityFollowsLifeAndGap)
{
    struct Case
    {
        const char* keys;
        uint32_t capacity;
    };
    // A gap of 0 gives 1 rather than a division by zero, and a life of 10 with a gap of 300 also
    // ends at 1, so these rows never reach 0. The last row, 100000000 over 1, runs into the limit
    // of 10000.
    const Case cases[] = {
        {"particleLife = 1000.f\nemitGap = 30.f\n", 67},
        {"particleLife = 1000.f\nemitGap = 0.f\n", 1},
        {"particleLife = 0.f\nemitGap = 0.f\n", 1},
        {"particleLife = 10.f\nemitGap = 300.f\n", 1},
        {"particleLife = 100000000.f\nemitGap = 1.f\n", 10000},
    };
    for (const Case& test : cases) {
        VFX::TrailDefinition trail;
        ASSERT_TRUE(Read(trail, std::string("[Trail0]\n") + test.keys + kTrailColour, "Trail0")) << test.keys;
        EXPECT_EQ(trail.GetParticleCapacity(), test.capacity) << test.keys;
    }
    // The warning names 10001 although life over gap is 100000000 here, so the count is already
    // held just past the limit before it is reported.
    EXPECT_TRUE(log.Contains("Effect section Trail0: particle capacity 10001 limited to 10000", "WARN"));
    EXPECT_EQ(VFX::TrailDefinition().GetParticleCapacity(), 67u);
}

TEST_F(ComponentDefinitionsTest, OnlyATrailNeedsItsColourSubsection)
{
    VFX::TrailDefinition trail;
    EXPECT_FALSE(Read(trail, "[Trail0]\nparticleLife = 1000.f\n", "Trail0"));
    VFX::FlowDefinition flow;
    EXPECT_TRUE(Read(flow, "[Flow0]\n", "Flow0"));
    EXPECT_EQ(flow.GetColorDefinition().GetKeyCount(), 2u);
    EXPECT_EQ(flow.GetColorDefinition().Compute(0.0f, 1.0f), 0xFFFFFFFFu);
}

TEST_F(ComponentDefinitionsTest, ReadDefaultsDifferFromNewComponents)
{
    VFX::FlowDefinition flow;
    ASSERT_TRUE(Read(flow, "[Flow0]\nemitGap = 0.2f\n", "Flow0"));
    EXPECT_EQ(flow.GetEmitGap(), 1.0f);
    // With numMaxParticles absent the read stores 5 and replaces the constructor's 10. Depth bias
    // and quad count below behave the same way, with 0 against -20 and 100 against 10.
    EXPECT_EQ(flow.GetMaxParticles(), 5u);
    EXPECT_EQ(VFX::FlowDefinition().GetMaxParticles(), 10u);
    ExpectV3d(flow.GetEmitterSize(), SPM::V3d(0, 0, 0));
    ExpectV3d(flow.GetForce(), SPM::V3d(0, 0, 0));
    EXPECT_EQ(flow.GetDepthBias(), 0.0f);
    EXPECT_EQ(VFX::FlowDefinition().GetDepthBias(), -20.0f);
    EXPECT_EQ(flow.GetBlendSrc(), DPY::Blend::BLEND_SRC_ALPHA);
    EXPECT_EQ(flow.GetBlendDst(), DPY::Blend::BLEND_ONE);

    VFX::FlowTrailDefinition flowTrail;
    ASSERT_TRUE(Read(flowTrail, "[FlowTrail0]\n", "FlowTrail0"));
    EXPECT_EQ(flowTrail.GetQuadCount(), 100u);
    EXPECT_EQ(flowTrail.GetLength(), 1000.0f);
    EXPECT_EQ(VFX::FlowTrailDefinition().GetQuadCount(), 10u);

    VFX::TrailDefinition trail;
    ASSERT_TRUE(Read(trail, std::string("[Trail0]\n") + kTrailColour, "Trail0"));
    EXPECT_EQ(trail.GetTrailSize(), 1.0f);
    EXPECT_EQ(VFX::BillboardDefinition().GetLifeSpan(), 10000u);
}

TEST_F(ComponentDefinitionsTest, BufferSizesFromTheFileAreLimited)
{
    VFX::FlowDefinition flow;
    // 4000000000 exceeds the signed 32-bit range but fits in uint32_t. The warning prints it
    // unchanged, so it must not pass through a signed int before the limit applies.
    ASSERT_TRUE(Read(flow, "[Flow3]\nnumMaxParticles = 4000000000\n", "Flow3"));
    EXPECT_EQ(flow.GetMaxParticles(), 10000u);
    EXPECT_TRUE(log.Contains("Effect section Flow3: numMaxParticles 4000000000 limited to 10000", "WARN"));
    VFX::FlowTrailDefinition flowTrail;
    ASSERT_TRUE(Read(flowTrail, "[FlowTrail0]\nNbrQuads = 10001\n", "FlowTrail0"));
    EXPECT_EQ(flowTrail.GetQuadCount(), 10000u);
    ASSERT_TRUE(Read(flowTrail, "[FlowTrail0]\nNbrQuads = 10000\n", "FlowTrail0"));
    EXPECT_EQ(flowTrail.GetQuadCount(), 10000u);
    EXPECT_EQ(log.Count("Effect section FlowTrail0: NbrQuads 10001 limited to 10000", "WARN"), 1);
}

TEST_F(ComponentDefinitionsTest, PlacementAndBlendsOfTheCommonKeys)
{
    VFX::FlowDefinition flow;
    // The read succeeds despite the unknown blend name: BLEND_PURPLE becomes BLEND_ZERO with an
    // error in the log, not the BLEND_ONE that a missing blendDst gives. FALSE and 0 both count as
    // false.
    ASSERT_TRUE(Read(flow,
                     "[Flow0]\nAngles = 90.f 0.f 0.f \nPos = 1.f 2.f 3.f \nblendSrc = BLEND_ONE\n"
                     "blendDst = BLEND_PURPLE\nTestDepth = FALSE\nAffectedByFog = 0\n",
                     "Flow0"));
    const SPM::Mtx4x3& m = flow.GetLocalMatrix();
    ExpectV3d(m.pos, SPM::V3d(1, 2, 3));
    ExpectV3d(m.right, SPM::V3d(1, 0, 0));
    // A quarter turn about x takes y into z or -z; the axis stays.
    EXPECT_NEAR(std::fabs(m.up.z), 1.0f, 1e-5f);
    EXPECT_NEAR(m.up.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(m.at.y), 1.0f, 1e-5f);
    EXPECT_EQ(flow.GetBlendSrc(), DPY::Blend::BLEND_ONE);
    EXPECT_EQ(flow.GetBlendDst(), DPY::Blend::BLEND_ZERO);
    EXPECT_TRUE(log.Contains("Unknown blending BLEND_PURPLE ", "ERROR"));
    EXPECT_FALSE(flow.GetTestDepth());
    EXPECT_FALSE(flow.IsAffectedByFog());
}

TEST_F(ComponentDefinitionsTest, BillboardAxesAndItsEndlessColour)
{
    VFX::BillboardDefinition billboard;
    // The axes are made orthonormal on reading: XAxis 2 0 0 becomes 1 0 0, and YAxis 1 1 0 loses
    // its part along x and becomes 0 1 0. Direction 0 0 5 is scaled to length 1.
    ASSERT_TRUE(Read(billboard,
                     "[Billboard0]\nType = 1\nXAxis = 2.f 0.f 0.f \nYAxis = 1.f 1.f 0.f \nDirection = 0.f 0.f 5.f \n"
                     "[Billboard0/ColorDef]\nstartColor = 1 2 3 4\nendColor = 5 6 7 8\nnumMidColor = 1\n"
                     "[Billboard0/ColorDef/MidColor0]\ncolor = 9 9 9 9\ntime = 0.5f\n",
                     "Billboard0"));
    ExpectV3d(billboard.GetXAxis(), SPM::V3d(1, 0, 0));
    ExpectV3d(billboard.GetYAxis(), SPM::V3d(0, 1, 0));
    ExpectV3d(billboard.GetDirection(), SPM::V3d(0, 0, 1));
    // The end and mid colours in the text are dropped and the start colour stands alone. The file
    // lists red, green, blue, alpha while the packed value has alpha on top, so 1 2 3 4 gives
    // 0x04010203.
    ASSERT_EQ(billboard.GetColorDefinition().GetKeyCount(), 1u);
    EXPECT_EQ(billboard.GetColorDefinition().GetKeys().begin()->second.value, 0x04010203u);

    // The setter keeps the axes orthogonal too: 3 0 4 without its x part is 0 0 4, normalized to 0
    // 0 1. SetDirection, unlike the read, keeps the vector's length.
    billboard.SetYAxis(SPM::V3d(3, 0, 4));
    ExpectV3d(billboard.GetYAxis(), SPM::V3d(0, 0, 1));
    billboard.SetDirection(SPM::V3d(0, 2, 0));
    ExpectV3d(billboard.GetDirection(), SPM::V3d(0, 2, 0));
}

TEST_F(ComponentDefinitionsTest, WrittenComponentsReadBackWithTheirKeys)
{
    VFX::BillboardDefinition flat;
    // This billboard keeps its default type, so the axis set here is not written and reads back as
    // 1 0 0. The type 1 billboard below does keep it.
    flat.SetXAxis(SPM::V3d(0, 0, 1));
    VFX::BillboardDefinition oriented;
    oriented.SetBillboardType(1);
    oriented.SetXAxis(SPM::V3d(0, 0, 1));
    oriented.SetYAxis(SPM::V3d(0, 1, 0));
    VFX::FlowDefinition flow;
    flow.SetParticleEmitBias(3);
    flow.SetForce(SPM::V3d(0, -2, 0));
    flow.GetRotation().rotateType = 1;
    flow.GetRotation().rotateEnd = 45.0f;
    SPM::Mtx4x3 placed;
    placed.SetFromEulerAngles(30.0f, 20.0f, 10.0f);
    placed.pos = SPM::V3d(4, 5, 6);
    flow.SetLocalMatrix(placed);
    flow.SetBlendDst(DPY::Blend::BLEND_INV_SRC_ALPHA);
    {
        // The block destroys the writer before ReadFile below, so the text is complete by then.
        auto out = files.Create("components.vfa", "Billboard0");
        ASSERT_TRUE(flat.WriteAsciiSection(*out));
        ASSERT_TRUE(out->UseSection("Billboard1"));
        ASSERT_TRUE(oriented.WriteAsciiSection(*out));
        ASSERT_TRUE(out->UseSection("Flow0"));
        ASSERT_TRUE(flow.WriteAsciiSection(*out));
    }
    const std::string text = files.dir.ReadFile("components.vfa");
    // Cut at the first subsection of Billboard0, because Billboard1 further down does write its
    // XAxis and a search of the whole text would find that one.
    const std::string flatSection = text.substr(0, text.find("[Billboard0/"));
    EXPECT_EQ(flatSection.find("XAxis"), std::string::npos) << text;
    EXPECT_NE(text.find("[Billboard1]"), std::string::npos);

    VFX::BillboardDefinition flatBack, orientedBack;
    ASSERT_TRUE(Read(flatBack, text, "Billboard0"));
    ExpectV3d(flatBack.GetXAxis(), SPM::V3d(1, 0, 0));
    ASSERT_TRUE(Read(orientedBack, text, "Billboard1"));
    ExpectV3d(orientedBack.GetXAxis(), SPM::V3d(0, 0, 1));
    VFX::FlowDefinition flowBack;
    ASSERT_TRUE(Read(flowBack, text, "Flow0"));
    EXPECT_EQ(flowBack.GetParticleEmitBias(), 3u);
    ExpectV3d(flowBack.GetForce(), SPM::V3d(0, -2, 0));
    // 10, and -20 below, are the constructor's values and not the read defaults 5 and 0, so the
    // writer has to store these keys even when they were left unchanged.
    EXPECT_EQ(flowBack.GetMaxParticles(), 10u);
    EXPECT_EQ(flowBack.GetRotation().rotateEnd, 45.0f);
    EXPECT_EQ(flowBack.GetBlendDst(), DPY::Blend::BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(flowBack.GetDepthBias(), -20.0f);
    EXPECT_TRUE(SPM::Mtx4x3::IsRelativelyEqual(flowBack.GetLocalMatrix(), placed));
    EXPECT_EQ(flowBack.GetColorDefinition().Compute(50.0f, 100.0f), flow.GetColorDefinition().Compute(50.0f, 100.0f));
}

TEST_F(ComponentDefinitionsTest, CopiesKeepEveryKeyAndCreateTheirKind)
{
    VFX::FlowTrailDefinition original;
    original.GetColorDefinition().AddValueToTimeSlide(0.5f, 0x12345678u, VFX::Hold);
    original.GetSizeDefinition().AddValueToTimeSlide(0.5f, SPM::V2d(1, 2), VFX::Hold);
    original.SetLength(7.0f);
    const VFX::FlowTrailDefinition copy(original);
    EXPECT_EQ(copy.GetColorDefinition().GetKeyCount(), 3u);
    EXPECT_EQ(copy.GetSizeDefinition().GetKeyCount(), 2u);
    EXPECT_EQ(copy.GetLength(), 7.0f);
    EXPECT_EQ(copy.GetType(), VFX::FlowTrail);

    const std::unique_ptr<VFX::ComponentElt> element(copy.CreateElement());
    const auto* const running = dynamic_cast<const VFX::ComponentElt_FlowTrail*>(element.get());
    ASSERT_NE(running, nullptr);
    // The element refers to the very definition that created it, not to a copy, so the definition
    // has to outlive it.
    EXPECT_EQ(&running->GetDefinition(), &copy);
    const std::unique_ptr<VFX::ComponentElt> trail(VFX::TrailDefinition().CreateElement());
    EXPECT_NE(dynamic_cast<VFX::ComponentElt_Trail*>(trail.get()), nullptr);
}

TEST_F(ComponentDefinitionsTest, RandomDrawsComeInTheirOrder)
{
    VFX::FlowDefinition flow;
    flow.SetInitialSpeed(2.0f);
    flow.SetInitialSpeedBias(1.0f);
    flow.SetInitialDirection(SPM::V3d(0, 1, 0));
    flow.SetInitialDirectionBias(SPM::V3d(0.5f, 0, 0.5f));
    flow.SetEmitterSize(SPM::V3d(4, 0, 4));

    // Seeded like the shared generator, this one replays the flow's draws: speed, direction x,
    // direction z, position x, position z. The y parts have a bias or size of 0 and draw nothing;
    // an extra draw there would shift the values after it.
    SYS::RndGenerator reference;
    reference.Seed(77);
    SYS::GetRndGenerator().Seed(77);
    const auto draw = [&] { return float(double(reference.NextUInt32()) / 4294967296.0); };
    SPM::V3d velocity, position;
    flow.GetInitialVelocity(velocity, position);
    // A bias is the full width of the spread, centred on the base: speed 2 with bias 1 lies
    // between 1.5 and 2.5, and an emitter 4 wide gives positions from -2 to 2.
    const float speed = 2.0f + draw() - 0.5f;
    const float x = 0.5f * draw() - 0.25f;
    const float z = 0.5f * draw() - 0.25f;
    ExpectV3d(velocity, SPM::V3d(x, 1, z).Normalize() * speed);
    const float px = 4.0f * draw() - 2.0f;
    const float pz = 4.0f * draw() - 2.0f;
    ExpectV3d(position, SPM::V3d(px, 0, pz));

    // A bias below 0.0001 draws nothing.
    EXPECT_EQ(VFX::FlowDefinition::RandomValue(3.0f, -0.00009f), 3.0f);
    // Equal next values show that the flow took exactly as many draws as the reference and that
    // RandomValue with its tiny bias took none.
    EXPECT_EQ(SYS::GetRndGenerator().NextUInt32(), reference.NextUInt32());
    flow.SetParticleEmit(0);
    flow.SetParticleEmitBias(0);
    EXPECT_EQ(flow.GetEmitCount(), 0u);
    flow.SetParticleEmit(5);
    flow.SetParticleEmitBias(2);
    for (int i = 0; i < 20; ++i) {
        const uint32_t count = flow.GetEmitCount();
        EXPECT_GE(count, 4u);
        EXPECT_LE(count, 6u);
    }
}
