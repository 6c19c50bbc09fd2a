/*
 * Simulates and draws drifting particles from one static mesh of randomly placed quads. Initialize
 * must succeed first: until then Update and Render return at once, as they also do at zero density
 * or alpha. Update moves only one offset per layer, driven by smoothed noise for the wind and by a
 * steady vertical speed. Render hands these offsets, combined with the camera position, to the
 * effect as constants and draws the same mesh once per layer, so no vertex is rewritten after the
 * build.
 */
#include "library/dev/src/renderer/WeatherEffect.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/renderer/PostProcess.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/Random.h"

namespace Renderer {

namespace {

struct WeatherVertex
{
    float x, y, z;
    float u, v;
};

// Indices are 16 bits wide: 10000 quads give 40000 vertices, the last being 39999. More than 16384
// quads would pass 65535 and wrap.
const uint32_t kWeatherVertices = WeatherEffect::kQuadCount * 4;
const uint32_t kWeatherIndices = WeatherEffect::kQuadCount * 6;
// The mesh holds two triangles a quad: a greater density cannot draw more.
const uint32_t kWeatherMaxPrimitives = WeatherEffect::kQuadCount * 2;

// [0, 1) from the process-wide generator.
float NextWeatherUniform()
{
    return static_cast<float>(static_cast<double>(SYS::GetRndGenerator().NextUInt32()) / 4294967296.0);
}

SPM::V3d RandomInWeatherBox(float box)
{
    // Separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order.
    const float x = NextWeatherUniform() * box;
    const float y = NextWeatherUniform() * box;
    const float z = NextWeatherUniform() * box;
    return SPM::V3d(x, y, z);
}

float WrapIntoWeatherBox(float value, float box)
{
    // The remainder keeps the sign of the value: with a box of 3000, 7500 gives 1500 and -3500
    // gives -500.
    return std::fmod(value, box);
}

} // namespace

double WeatherEffect::Noise(int32_t n)
{
    // Wrapping 32-bit arithmetic, as the formula is meant.
    const uint32_t u = static_cast<uint32_t>(n);
    const uint32_t x = u ^ (u << 13);
    // The mask leaves 31 bits, which the division and subtraction map to the range around zero.
    // For n = 0 the product vanishes, v is 1266122899 and the result about 0.179.
    const uint32_t v = (x * (x * x * 19379u + 819233u) - 881360749u) & 0x7FFFFFFFu;
    return static_cast<double>(v) / 1073741824.0 - 1.0;
}

double WeatherEffect::SmoothNoise(int32_t cursor)
{
    // Splits the cursor into a lattice point and a fraction, then blends the two neighbouring
    // values with a cosine weight that is flat at both ends, so the curve has no kinks at lattice
    // points. Cursor 98304 is 1.5: i = 1, f = 0.5, w = 0.5, the mean of Noise(1) and Noise(2).
    const int32_t i = cursor >> 16;
    const double f = static_cast<double>(cursor & 0xFFFF) / 65536.0;
    const double w = (1.0 - std::cos(M_PI * f)) / 2.0;
    const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(i) + 1u);
    return Noise(i) * (1.0 - w) + Noise(next) * w;
}

void WeatherEffect::ReloadTexture()
{
    // Compares with the name of the texture held, so a changed textureName leads to a new lookup.
    // Without a renderer the old texture stays.
    if (texture && texture->GetName() == textureName)
        return;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return;
    texture = renderer->GetTextureHandler().GetTexture(textureName);
    if (texture && !texture->IsLoaded())
        texture->RequestLoad();
}

void WeatherEffect::SetTextureName(const std::string& name)
{
    if (!name.empty())
        textureName = name;
    ReloadTexture();
}

void WeatherEffect::Release()
{
    // Drops the pointers without deleting what they point to; the mesh keeps its buffers until
    // BuildMesh constructs it again.
    texture = nullptr;
    effect = nullptr;
    constructed = false;
}

void WeatherEffect::Initialize()
{
    if (constructed)
        return;
    DPY::AbstractRenderer* const renderer = GetPostProcessRenderer();
    if (!renderer)
        return;
    ReloadTexture();
    DPY::ShadingEffectHandler* const handler = renderer->GetShadingEffectHandler();
    effect = handler ? handler->GetShadingEffect("DynamicWeather") : nullptr;
    if (!effect || !effect->IsValid())
        return;
    if (!BuildMesh())
        return;
    // Has to come before the flag is set: Update divides by the layer size factors, which are zero
    // until Reset fills them. An earlier return leaves the flag false, so a later call tries
    // again.
    Reset();
    constructed = true;
}

bool WeatherEffect::BuildMesh()
{
    if (!mesh.Construct(DPY::PrimitiveType::eTriangleList, kWeatherVertices, kBufferCaps, kVertexFormat))
        return false;
    DPY::AbstractVertexBuffer* const vertices = mesh.GetVertexBuffer();
    DPY::AbstractIndexBuffer* const indices = mesh.CreateIndexBuffer(kWeatherIndices);
    if (!vertices || !indices)
        return false;
    WeatherVertex* const v = static_cast<WeatherVertex*>(vertices->LockAll(DPY::LockFlags::kDiscard));
    if (!v)
        return false;
    const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (uint32_t k = 0; k < kQuadCount; ++k) {
        // Shifted by one box, positions start at boxSize, so adding a wrapped offset, which is
        // greater than -boxSize, cannot make them negative. All four vertices of a quad share this
        // point and differ only in texture coordinates.
        const SPM::V3d p = RandomInWeatherBox(boxSize) + boxSize;
        for (uint32_t c = 0; c < 4; ++c)
            v[4 * k + c] = WeatherVertex{p.x, p.y, p.z, corners[c][0], corners[c][1]};
    }
    vertices->Unlock();
    uint16_t* const index = indices->Lock(DPY::LockFlags::kDiscard, kWeatherIndices, 0);
    if (!index)
        return false;
    for (uint32_t k = 0; k < kQuadCount; ++k) {
        const uint16_t first = static_cast<uint16_t>(4 * k);
        const uint16_t quad[6] = {first, uint16_t(first + 1), uint16_t(first + 2),
                                  uint16_t(first + 2), uint16_t(first + 3), first};
        std::copy(quad, quad + 6, index + 6 * k);
    }
    indices->Unlock();
    return true;
}

void WeatherEffect::Reset()
{
    density = 0.0f;
    speed = 0.1f;
    width = 1.0f;
    height = 1.0f;
    alpha = 0.0f;
    wind = 0.0f;
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
        layerOffsets[layer] = RandomInWeatherBox(boxSize);
        layerSizeFactors[layer] = 0.5f + 0.5f * NextWeatherUniform();
        layerAlphaFactors[layer] = 0.5f + 0.5f * NextWeatherUniform();
    }
    noiseCursors[0] = 0;
    // The three axes read the same noise curve at different places. At 5 cursor units a
    // millisecond, 10000 units put each axis about 2 seconds ahead of the one before.
    noiseCursors[1] = 10000;
    noiseCursors[2] = 20000;
}

void WeatherEffect::Update(float dt)
{
    if (!constructed || density == 0.0f || alpha == 0.0f)
        return;
    // A lattice interval is 65536 units, so at 16 ms a frame, or 80 units, the wind takes about 13
    // seconds to pass from one noise value to the next.
    const int32_t step = static_cast<int32_t>(dt * 5.0f);
    double noise[3];
    for (uint32_t i = 0; i < 3; ++i) {
        noiseCursors[i] = static_cast<int32_t>(static_cast<uint32_t>(noiseCursors[i]) + static_cast<uint32_t>(step));
        noise[i] = SmoothNoise(noiseCursors[i]);
    }
    const float a = static_cast<float>(noise[0]);
    const float b = static_cast<float>(noise[1]);
    const float c = static_cast<float>(noise[2]);
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
        // Runs from 0.5 to 4.5, so wind carries the last layer nine times as fast as the first;
        // that gives the layers their parallax.
        const float m = static_cast<float>(layer) + 0.5f;
        SPM::V3d& offset = layerOffsets[layer];
        layerWindVelocities[layer] = SPM::V3d(wind * a * m, wind * (0.2f * b) * m, wind * c * m);
        offset += layerWindVelocities[layer] * dt;
        // Layers of smaller particles move faster: with speed 0.1 and dt 16, a size factor of 0.5
        // adds 3.2 and a factor of 1 adds 1.6.
        offset.y += speed * dt / layerSizeFactors[layer];
        for (int axis = 0; axis < 3; ++axis) {
            if (offset[axis] > boxSize)
                offset[axis] = 0.0f;
            else if (offset[axis] < 0.0f)
                offset[axis] = boxSize;
        }
    }
}

uint32_t WeatherEffect::GetPrimitiveCount() const
{
    const double count = static_cast<double>(density) * kQuadCount * 2.0;
    // Written as a negation so that NaN gives 0 along with zero and negative densities. The upper
    // bound is tested before the cast, as converting a double too large for uint32_t is undefined.
    // Density 0.25 gives 5000 triangles.
    if (!(count > 0.0))
        return 0;
    return count >= kWeatherMaxPrimitives ? kWeatherMaxPrimitives : static_cast<uint32_t>(count);
}

void WeatherEffect::Render(SPM::CameraNode& camera)
{
    if (!constructed || density == 0.0f || alpha == 0.0f || !effect)
        return;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer || !renderer->GetDriver())
        return;
    DPY::AbstractDriver& driver = *renderer->GetDriver();
    driver.SetWorldTransform(SPM::Mtx4x3::Identity());
    // Particles are hidden by the scene but write no depth, so unsorted quads do not cut holes in
    // one another.
    DPY::Helper::DepthWriteStackChange depthWrite(false);
    DPY::Helper::DepthTestStackChange depthTest(true);
    DPY::Helper::AlphaTestStackChange alphaTest(0);
    DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_INV_SRC_ALPHA);

    const SPM::Mtx4x3& view = camera.GetWorldMatrix();
    const SPM::V3d position = view.pos;
    const SPM::V3d forward = view.at;
    effect->SetSamplerTexture("tex0", texture);
    driver.SetTexture(0, texture);
    SetEffectFloats(*effect, "viewPosition", {position.x, position.y, position.z, 0.0f});
    SetEffectFloats(*effect, "viewDirection", {forward.x, forward.y, forward.z, 0.0f});
    SetEffectFloats(*effect, "boxSize", {boxSize, 0.0f, 0.0f, 0.0f});
    // Half a box along the horizontal part of the view direction: looking along +z with a box of
    // 3000 adds 1500 to z, while looking straight down adds nothing.
    const SPM::V3d ahead(forward.x * boxSize / 2.0f, 0.0f, forward.z * boxSize / 2.0f);
    const uint32_t primitives = GetPrimitiveCount();
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
        DPY::Helper::ConstColorStackChange colour(
            std::array<float, 4>{1.0f, 1.0f, 1.0f, alpha * layerAlphaFactors[layer]});
        const SPM::V3d placed = layerOffsets[layer] + position + ahead;
        SetEffectFloats(*effect, "positionOffset",
                        {WrapIntoWeatherBox(placed.x, boxSize), WrapIntoWeatherBox(placed.y, boxSize),
                         WrapIntoWeatherBox(placed.z, boxSize), 0.0f});
        const float sizeFactor = layerSizeFactors[layer];
        SetEffectFloats(*effect, "sizeScale", {width * sizeFactor, height * sizeFactor, 0.0f, 0.0f});
        if (primitives > 0)
            DPY::Mesh::Render(mesh, effect, nullptr, primitives, 0, 0);
    }
}

} // namespace Renderer
