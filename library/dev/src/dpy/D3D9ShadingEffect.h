#pragma once

#include <cstdint>

#include "library/dev/src/dpy/D3D9Shader.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/ShadingEffect.h"

namespace DPY {

// Kind 1: one pixel shader and three vertex-shader variants (no skinning,
// one bone, several bones), the variant chosen by the vertex format drawn.
class D3D9ShadingEffectProgrammable : public AbstractShadingEffect
{
public:
    static const uint32_t kVariants = 3;

    D3D9ShadingEffectProgrammable();

    // The shaders and constants bound, fixed-function fog off.
    bool Begin(uint32_t pass) override;
    void End() override;
    AbstractShader* GetPixelShader() const override;
    AbstractShader* GetVertexShader(uint32_t variant) const override;
    void ReleaseDeviceObjects() override;
    bool IsValid() const override { return compiled; }

    bool IsCompiled() const { return compiled; }
    void SetCompiled(bool value) { compiled = value; }
    // 0 without blend matrices, 1 for one, 2 for more.
    static uint32_t GetVariantForVertexFormat(uint32_t fvf);
    static uint32_t GetBlendMatrixCount(uint32_t fvf);

private:
    mutable D3D9PixelShader pixelShader;
    mutable D3D9VertexShader vertexShaders[kVariants];
    bool compiled = false;
};

// Kind 2: the preset as texture-stage and render states, the current set's
// first texture and its offset and repeat as the texture transform, the
// constant colour as texture factor, and the device's indexed vertex
// blending for skinned formats.
class D3D9ShadingEffectFixed : public AbstractShadingEffect
{
public:
    D3D9ShadingEffectFixed();

    bool Begin(uint32_t pass) override;
    void End() override;
    // An empty constant table: name-based constant calls find nothing.
    AbstractShader* GetPixelShader() const override { return &placeholder; }
    AbstractShader* GetVertexShader(uint32_t) const override { return &placeholder; }

    // 0xAARRGGBB of "g_cConstColor", each channel rounded.
    static uint32_t GetConstColor();

private:
    // What a Begin sets the states from.
    struct Inputs
    {
        const ShaderConstants* constants = nullptr;
        uint64_t version = 0;
        uint32_t colour = 0;
        uint32_t vertexFormat = 0;
        uint32_t preset = 0;
        AbstractTexture* lastFrame = nullptr;
        bool operator==(const Inputs& other) const;
    };

    // GetConstColor, packed again only when the stored channels differ from
    // the last ones packed.
    uint32_t ConstColor();

    mutable NullShader placeholder;
    bool savedFog = false;
    // The body after another of this effect with the same inputs finds the
    // states as the last Begin set them while the driver sent no state since
    // (counted once that Begin had run; kept after an End that sent none):
    // its Begin then sets only the handler's textures, and its End nothing
    // while still no state was sent.
    Inputs lastInputs;
    uint64_t changesAfterBegin = 0;
    uint64_t untouchedSince = 0;
    bool beganUntouched = false;
    float packedChannels[4] = {};
    uint32_t packedColour = 0;
    bool packedKnown = false;
};

// The small lighting set-ups beside the fixed-function effect.
namespace FixedFunctionLighting {
void Off(AbstractDriver& driver);
void Flat(AbstractDriver& driver);
void Gouraud(AbstractDriver& driver);
} // namespace FixedFunctionLighting

} // namespace DPY
