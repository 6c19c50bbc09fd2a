/*
 * Checks the weather particles by computing the same results a second way. A reference random
 * generator with the same seed predicts the mesh and the layers, and a 64-bit version of the noise
 * formula predicts the wind. Initialize fills one mesh of 10000 quads and resets five layers from
 * the same random sequence, Update moves the layers, and Render draws the mesh once for each layer
 * with its own offset and scale. Density and alpha start at 0 and both must be raised before
 * anything moves or draws. The order of random draws matters throughout, since one extra draw
 * shifts all later values.
 */
#include "library/dev/src/renderer/WeatherEffect.h"

#include <cmath>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/renderer/tests/support/PostProcessFixture.h"
#include "library/dev/src/sys/Random.h"

namespace {

using Renderer::WeatherEffect;

// The formula written out in 64-bit arithmetic reduced modulo 2^32.
double ReferenceNoise(int64_t n)
{
    const uint64_t m = 1ull << 32;
    // The conversion to unsigned wraps negative numbers, so -1 becomes 4294967295, the same bits
    // as in 32-bit arithmetic.
    const uint64_t u = static_cast<uint64_t>(n) % m;
    const uint64_t x = (u ^ (u << 13)) % m;
    const uint64_t inner = (x * x % m * 19379 + 819233) % m;
    // Adding m before the subtraction keeps the unsigned value from going below zero. For n = 0
    // the product is 0, leaving 4294967296 - 881360749 = 3413606547.
    const uint64_t value = ((x * inner) % m + m - 881360749) % m;
    // Dropping the top bit leaves 0 to 2^31 - 1, and dividing by 2^30 gives a range from -1 up to
    // but not including 1. For n = 0 this is 1266122899 / 2^30 - 1, about 0.179.
    return static_cast<double>(value & 0x7FFFFFFF) / 1073741824.0 - 1.0;
}

double ReferenceSmoothNoise(int32_t cursor)
{
    // The cursor is fixed point: the upper 16 bits choose the noise value, the lower 16 are the
    // way to the next one. The shift rounds down for negative cursors, so -50000 is index -1 with
    // fraction 15536 / 65536.
    const int64_t i = cursor >> 16;
    const double f = (cursor & 0xFFFF) / 65536.0;
    // The cosine weight runs from 0 to 1 and is flat at both ends, so the curve has no kink where
    // one pair of values hands over to the next.
    const double w = (1.0 - std::cos(3.14159265358979323846 * f)) / 2.0;
    return ReferenceNoise(i) * (1.0 - w) + ReferenceNoise(i + 1) * w;
}

float NextReference(SYS::RndGenerator& generator)
{
    return static_cast<float>(generator.NextUInt32() / 4294967296.0);
}

// Mirrors the vertices in the mesh's buffer, which is read through this type. The stride check in
// the mesh test guards the match.
struct Vertex
{
    float x, y, z, u, v;
};

class WeatherEffectTest : public RendererTest::PostProcessFixture
{
protected:
    WeatherEffectTest()
    {
        // The seed must come before Initialize, which draws from this shared generator; otherwise
        // the mesh and layers could not be predicted.
        SYS::GetRndGenerator().Seed(5489);
        weather.Initialize();
    }

    DPY::CountingShaderConstant& Uniform(const char* name)
    {
        return *Effect("DynamicWeather")->FindUniform(name);
    }
    // Initialization leaves density and alpha at 0, and either one at 0 stops both movement and
    // drawing.
    void MakeVisible(float density)
    {
        weather.SetDensity(density);
        weather.SetAlpha(0.8f);
    }

    WeatherEffect weather;
};

TEST(WeatherNoise, FollowsTheFormulaInWrappingArithmetic)
{
    EXPECT_DOUBLE_EQ(WeatherEffect::Noise(0), 1266122899.0 / 1073741824.0 - 1.0);
    EXPECT_DOUBLE_EQ(WeatherEffect::Noise(1), 1542163559.0 / 1073741824.0 - 1.0);
    // Negative numbers and the largest 32-bit integer make the products overflow, where only
    // wrapping arithmetic agrees with the reference.
    for (int32_t n : {-70000, -1, 2, 12345, 32767, 2147483647}) {
        SCOPED_TRACE(n);
        EXPECT_DOUBLE_EQ(WeatherEffect::Noise(n), ReferenceNoise(n));
        EXPECT_GE(WeatherEffect::Noise(n), -1.0);
        EXPECT_LT(WeatherEffect::Noise(n), 1.0);
    }
    EXPECT_DOUBLE_EQ(WeatherEffect::SmoothNoise(0), WeatherEffect::Noise(0));
    // Covers the start cursors of two noise channels, a cursor exactly on a noise value, one just
    // past a midpoint and a negative one.
    for (int32_t cursor : {10000, 20000, 65536, 98304 + 7, -50000}) {
        SCOPED_TRACE(cursor);
        EXPECT_NEAR(WeatherEffect::SmoothNoise(cursor), ReferenceSmoothNoise(cursor), 1e-12);
    }
}

TEST_F(WeatherEffectTest, TheMeshHoldsTenThousandQuadsFromTheGenerator)
{
    ASSERT_TRUE(weather.IsConstructed());
    DPY::Mesh& mesh = weather.GetMesh();
    EXPECT_EQ(mesh.GetPrimitiveType(), DPY::PrimitiveType::eTriangleList);
    DPY::AbstractVertexBuffer* const vertices = mesh.GetVertexBuffer();
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->GetVertexCount(), 40000u);
    EXPECT_EQ(vertices->GetVertexFormat(), 0x102u);
    EXPECT_EQ(vertices->GetCaps(), 0x208u);
    ASSERT_EQ(vertices->GetStride(), sizeof(Vertex));
    ASSERT_NE(mesh.GetIndexBuffer(), nullptr);
    // Six indices for each of the 10000 quads. The highest index is 39999, which still fits the
    // 16-bit index type.
    EXPECT_EQ(mesh.GetIndexBuffer()->GetIndexCount(), 60000u);

    SYS::RndGenerator reference;
    reference.Seed(5489);
    const Vertex* const v = static_cast<const Vertex*>(vertices->LockAll(0));
    const uint16_t* const index = mesh.GetIndexBuffer()->Lock(0, 60000, 0);
    const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Only the first and last quads are compared, but the three numbers are drawn for all of them
    // to keep the reference generator in step with the mesh.
    for (uint32_t k = 0; k < 10000; ++k) {
        const float x = NextReference(reference) * 3000 + 3000;
        const float y = NextReference(reference) * 3000 + 3000;
        const float z = NextReference(reference) * 3000 + 3000;
        if (k != 0 && k != 9999)
            continue;
        SCOPED_TRACE(k);
        // The four corners of a quad share one position and differ only in their texture
        // coordinates.
        for (uint32_t c = 0; c < 4; ++c) {
            const Vertex& vertex = v[4 * k + c];
            EXPECT_EQ(vertex.x, x);
            EXPECT_EQ(vertex.y, y);
            EXPECT_EQ(vertex.z, z);
            EXPECT_EQ(vertex.u, uvs[c][0]);
            EXPECT_EQ(vertex.v, uvs[c][1]);
        }
        // Two triangles share the diagonal between corners 0 and 2. The last quad uses vertices
        // 39996 to 39999.
        const uint16_t expected[6] = {uint16_t(4 * k), uint16_t(4 * k + 1), uint16_t(4 * k + 2),
                                      uint16_t(4 * k + 2), uint16_t(4 * k + 3), uint16_t(4 * k)};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(index[6 * k + i], expected[i]);
    }

    // The reset follows on the same sequence.
    for (uint32_t layer = 0; layer < 5; ++layer) {
        SCOPED_TRACE(layer);
        // Five draws for each layer, in this order: x, y, z, size, alpha. Offsets lie in the box
        // of 3000, while the mesh's positions start one box further on.
        const float x = NextReference(reference) * 3000;
        const float y = NextReference(reference) * 3000;
        const float z = NextReference(reference) * 3000;
        EXPECT_EQ(weather.GetLayerOffset(layer).x, x);
        EXPECT_EQ(weather.GetLayerOffset(layer).y, y);
        EXPECT_EQ(weather.GetLayerOffset(layer).z, z);
        EXPECT_EQ(weather.GetLayerSizeFactor(layer), 0.5f + 0.5f * NextReference(reference));
        EXPECT_EQ(weather.GetLayerAlphaFactor(layer), 0.5f + 0.5f * NextReference(reference));
    }
    EXPECT_EQ(weather.GetDensity(), 0.0f);
    EXPECT_EQ(weather.GetSpeed(), 0.1f);
    EXPECT_EQ(weather.GetWidth(), 1.0f);
    EXPECT_EQ(weather.GetHeight(), 1.0f);
    EXPECT_EQ(weather.GetAlpha(), 0.0f);
    EXPECT_EQ(weather.GetWind(), 0.0f);
    // The three cursors start 10000 apart, so the wind's axes do not all follow the same noise
    // value.
    EXPECT_EQ(weather.GetNoiseCursor(0), 0);
    EXPECT_EQ(weather.GetNoiseCursor(1), 10000);
    EXPECT_EQ(weather.GetNoiseCursor(2), 20000);
    ASSERT_NE(weather.GetTexture(), nullptr);
    EXPECT_EQ(weather.GetTexture(), display.renderer->GetTextureHandler().FindTexture("Blob"));
}

// Displays of their own, one at a time: each replaces the core's renderer.
TEST(WeatherEffectWithoutEffectOrShaders, IsNotConstructed)
{
    {
        RendererTest::RenderTestDisplay bare(true);
        WeatherEffect weather;
        weather.Initialize();
        EXPECT_FALSE(weather.IsConstructed());
        EXPECT_NE(weather.GetTexture(), nullptr) << "the texture is taken before the effect";
    }
    RendererTest::RenderTestDisplay noShaders(false);
    // Here the effect exists and shaders are off, the reverse of the case above; either lack alone
    // prevents construction.
    noShaders.AddEffect("DynamicWeather");
    WeatherEffect weather;
    weather.Initialize();
    EXPECT_FALSE(weather.IsConstructed());
}

TEST_F(WeatherEffectTest, ReleaseForgetsAndTheNextInitializationBuildsAgain)
{
    // Raises the density first, so that finding 0 after the second Initialize proves a fresh
    // reset.
    MakeVisible(0.5f);
    weather.Release();
    EXPECT_FALSE(weather.IsConstructed());
    EXPECT_EQ(weather.GetTexture(), nullptr);
    EXPECT_EQ(weather.GetEffect(), nullptr);
    weather.Initialize();
    EXPECT_TRUE(weather.IsConstructed());
    EXPECT_EQ(weather.GetDensity(), 0.0f) << "reset again";
    EXPECT_EQ(weather.GetMesh().GetVertexBuffer()->GetVertexCount(), 40000u);
}

TEST_F(WeatherEffectTest, TextureNameReplacesOnlyWhenNotEmpty)
{
    weather.SetTextureName("Rain");
    EXPECT_EQ(weather.GetTextureName(), "Rain");
    ASSERT_NE(weather.GetTexture(), nullptr);
    EXPECT_EQ(weather.GetTexture(), display.renderer->GetTextureHandler().FindTexture("Rain"));
    DPY::AbstractTexture* const rain = weather.GetTexture();
    weather.SetTextureName("");
    EXPECT_EQ(weather.GetTextureName(), "Rain");
    EXPECT_EQ(weather.GetTexture(), rain);
}

TEST_F(WeatherEffectTest, UpdateMovesTheLayersWithTheNoiseAndTheSpeed)
{
    MakeVisible(0.5f);
    weather.SetWind(2.0f);
    weather.SetSpeed(0.3f);
    // Offsets near the middle of the box stay clear of its sides, so no wrap disturbs the sums
    // below.
    for (uint32_t layer = 0; layer < 5; ++layer)
        weather.SetLayerOffset(layer, SPM::V3d(1000.0f + layer, 1500.0f, 2000.0f));
    const float dt = 16.5f;
    weather.Update(dt);
    // The cursors move by 82 for a step of 16.5, which fits five per unit of time with the
    // fraction cut off: 82.5 becomes 82.
    EXPECT_EQ(weather.GetNoiseCursor(0), 82);
    EXPECT_EQ(weather.GetNoiseCursor(1), 10082);
    EXPECT_EQ(weather.GetNoiseCursor(2), 20082);
    const double a = ReferenceSmoothNoise(82), b = ReferenceSmoothNoise(10082), c = ReferenceSmoothNoise(20082);
    for (uint32_t layer = 0; layer < 5; ++layer) {
        SCOPED_TRACE(layer);
        // Layers further out are blown faster: the factor runs from 0.5 for layer 0 to 4.5 for
        // layer 4.
        const double m = layer + 0.5;
        const SPM::V3d& velocity = weather.GetLayerWindVelocity(layer);
        EXPECT_NEAR(velocity.x, 2 * a * m, 1e-5);
        EXPECT_NEAR(velocity.y, 2 * 0.2 * b * m, 1e-5);
        EXPECT_NEAR(velocity.z, 2 * c * m, 1e-5);
        const SPM::V3d& offset = weather.GetLayerOffset(layer);
        EXPECT_NEAR(offset.x, 1000.0 + layer + 2 * a * m * dt, 1e-3);
        // The wind has a fifth of its strength in y. The speed is divided by the layer's size
        // factor, so smaller particles move faster: 0.3 x 16.5 = 4.95 at factor 1 and 9.9 at
        // factor 0.5.
        EXPECT_NEAR(offset.y, 1500.0 + 2 * 0.2 * b * m * dt + 0.3 * dt / weather.GetLayerSizeFactor(layer), 1e-3);
        EXPECT_NEAR(offset.z, 2000.0 + 2 * c * m * dt, 1e-3);
    }
}

TEST_F(WeatherEffectTest, OffsetsLeavingTheBoxWrapToTheOtherSide)
{
    MakeVisible(0.5f);
    struct Row
    {
        float start;
        float speed;
        float expected;
    };
    // The wind is 0 here, so only the speed moves y, by at least 10 because the size factor is at
    // most 1. 2999 leaves at the top and lands exactly on 0, and 1 leaves at the bottom and lands
    // on 3000: the distance overshot is dropped, not carried over.
    for (const Row& row : {Row{2999.0f, 1.0f, 0.0f}, Row{1.0f, -1.0f, 3000.0f}, Row{10.0f, 0.0f, 10.0f}}) {
        SCOPED_TRACE(row.start);
        weather.SetSpeed(row.speed);
        weather.SetLayerOffset(0, SPM::V3d(5.0f, row.start, 5.0f));
        weather.Update(10.0f);
        EXPECT_EQ(weather.GetLayerOffset(0).y, row.expected);
    }
}

TEST_F(WeatherEffectTest, NothingMovesWithoutDensityOrAlpha)
{
    weather.SetWind(1.0f);
    // One value is 0 at a time, which shows that each of them is enough to stop the effect.
    for (const auto& values : {std::make_pair(0.0f, 1.0f), std::make_pair(1.0f, 0.0f)}) {
        weather.SetDensity(values.first);
        weather.SetAlpha(values.second);
        const SPM::V3d before = weather.GetLayerOffset(2);
        weather.Update(100.0f);
        // The noise cursor stands still too, so the wind goes on where it stopped once the effect
        // is visible again.
        EXPECT_EQ(weather.GetNoiseCursor(0), 0);
        EXPECT_EQ(weather.GetLayerOffset(2), before);
        SPM::CameraNode camera;
        weather.Render(camera);
        EXPECT_EQ(display.renderer->GetDrawCount(), 0u);
    }
}

TEST_F(WeatherEffectTest, EachLayerDrawsTheDensitysShareOfTheMesh)
{
    struct Row
    {
        float density;
        uint32_t draws;
        uint32_t primitives;
    };
    // Above 1 the mesh's 20000 triangles are the most a layer can draw; the
    // count is truncated (0.0001f x 20000 is just below 2).
    for (const Row& row : {Row{0.5f, 5, 10000}, Row{1.0f, 5, 20000}, Row{3.0f, 5, 20000}, Row{0.25f, 5, 5000},
                           Row{0.0001f, 5, 1},
                           Row{0.00001f, 0, 0}, Row{-1.0f, 0, 0}}) {
        SCOPED_TRACE(row.density);
        display.renderer->ResetCounts();
        MakeVisible(row.density);
        SPM::CameraNode camera;
        weather.Render(camera);
        EXPECT_EQ(display.renderer->GetDrawCount(), row.draws);
        // The last draw is looked at only when this row made one.
        if (row.draws) {
            const auto& draw = display.renderer->GetLastDraw();
            EXPECT_EQ(draw.primitiveCount, row.primitives);
            EXPECT_TRUE(draw.indexed);
            EXPECT_EQ(draw.type, DPY::PrimitiveType::eTriangleList);
            EXPECT_EQ(draw.buffer, weather.GetMesh().GetVertexBuffer());
        }
    }
}

TEST_F(WeatherEffectTest, RenderSetsTheCameraAndEveryLayersPlacement)
{
    MakeVisible(0.5f);
    weather.SetWidth(2.0f);
    weather.SetHeight(3.0f);
    for (uint32_t layer = 0; layer < 5; ++layer)
        weather.SetLayerOffset(layer, SPM::V3d(100.0f * layer, 2990.0f, 2000.0f));
    SPM::CameraNode camera;
    SPM::Mtx4x3 view = SPM::Mtx4x3::Identity();
    view.pos = SPM::V3d(10.0f, 20.0f, -4000.0f);
    camera.SetLocalMatrix(view);
    SPM::Mtx4x3 other = SPM::Mtx4x3::Identity();
    other.pos = SPM::V3d(1, 2, 3);
    // A world transform other than the identity, so the check after Render shows that it was
    // replaced.
    Driver().SetWorldTransform(other);
    SetSceneStates();
    // Render changes render states for its blending; the copy taken here is compared at the end to
    // show that they are put back.
    const auto before = States();

    weather.Render(camera);

    EXPECT_EQ(Driver().GetWorldTransform().pos, SPM::V3d(0, 0, 0));
    EXPECT_EQ(Uniform("tex0").GetTextures().back(), weather.GetTexture());
    EXPECT_EQ(Driver().GetStageTexture(0), weather.GetTexture());
    const auto position = Uniform("viewPosition").GetLastValue();
    EXPECT_EQ(position[0], 10.0f);
    EXPECT_EQ(position[2], -4000.0f);
    EXPECT_EQ(Uniform("viewDirection").GetLastValue()[2], 1.0f);
    EXPECT_EQ(Uniform("boxSize").GetLastValue()[0], 3000.0f);

    // The constants record each value they are given, so one entry for each layer shows that they
    // were set anew before each draw.
    const auto& offsets = Uniform("positionOffset").GetValues();
    const auto& scales = Uniform("sizeScale").GetValues();
    ASSERT_EQ(offsets.size(), 5u);
    ASSERT_EQ(scales.size(), 5u);
    for (uint32_t layer = 0; layer < 5; ++layer) {
        SCOPED_TRACE(layer);
        // C fmod keeps the sign of a coordinate below zero.
        EXPECT_FLOAT_EQ(offsets[layer][0], std::fmod(100.0f * layer + 10.0f, 3000.0f));
        // The camera's position is added to the layer's offset and reduced to the box: 2990 + 20 =
        // 3010 becomes 10.
        EXPECT_FLOAT_EQ(offsets[layer][1], std::fmod(2990.0f + 20.0f, 3000.0f));
        // The z coordinate takes another 1500, half the box, and the view runs along z. 2000 -
        // 4000 + 1500 = -500 stays negative.
        EXPECT_FLOAT_EQ(offsets[layer][2], std::fmod(2000.0f - 4000.0f + 1500.0f, 3000.0f));
        EXPECT_EQ(offsets[layer][3], 0.0f);
        const float factor = weather.GetLayerSizeFactor(layer);
        EXPECT_FLOAT_EQ(scales[layer][0], 2.0f * factor);
        EXPECT_FLOAT_EQ(scales[layer][1], 3.0f * factor);
    }
    EXPECT_EQ(States(), before);
}

} // namespace
