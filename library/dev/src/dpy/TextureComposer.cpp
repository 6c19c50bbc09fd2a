/*
 * Collects texture layers with their colours and draws them, in the order added, as full-size
 * quads into a render target that carries the composition's name. AddLayer fills two parallel
 * vectors; Compose hands them to DrawLayers and empties them when that succeeds. On failure the
 * layers, name and alpha reference stay, so Compose() can be called again without arguments. The
 * texture pointers are borrowed and must stay valid until then.
 */
#include "library/dev/src/dpy/TextureComposer.h"

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Blend.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/RenderToTextureHelper.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

void TextureComposer::AddLayer(AbstractTexture* texture, uint32_t argb)
{
    textures.push_back(texture);
    colours.push_back(argb);
}

bool TextureComposer::Compose()
{
    SYS_LOG_INFO(logger, "TextureComposer", "Composing texture '%s' from %d textures", name.c_str(),
                 static_cast<int>(textures.size()));
    // DrawLayers calls front(), which needs a non-empty vector. With no layers the call succeeds
    // without creating a texture.
    if (!textures.empty() && !DrawLayers())
        return false;
    waiting = false;
    textures.clear();
    colours.clear();
    return true;
}

bool TextureComposer::DrawLayers()
{
    AbstractTexture* const first = textures.front();
    // A 256 x 128 first layer followed by a 512 x 512 one gives a 256 x 128 result, the second
    // being scaled to fit. A null first layer asks for 0 x 0.
    RenderToTextureHelper helper(first ? first->GetWidth() : 0, first ? first->GetHeight() : 0, name);
    if (!helper.PrepareRender(0)) {
        // Tried again after a later present; users of the name already
        // hold the (still empty) texture.
        waiting = true;
        helper.GetResultAsTexture();
        SYS_LOG_INFO(logger, "TextureComposer", "TextureComposer is waiting Device");
        return false;
    }
    AbstractRenderer* const renderer = CurrentRenderer();
    AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    {
        // These objects hold their states until the closing brace, after the default targets are
        // back. The ambient colour has no such object, so it is saved and put back by hand.
        const Helper::DepthTestStackChange depthTest(false);
        const Helper::DepthWriteStackChange depthWrite(false);
        const Helper::CullingStackChange culling(Helper::CullingStackChange::eCull_None);
        const Helper::AlphaTestStackChange alphaTest(alphaReference);
        const Helper::BlendingStackChange blending(Blend::BLEND_SRC_ALPHA, Blend::BLEND_INV_SRC_ALPHA);
        const Helper::FogStackChange fog(0, 0xFF000000u, 0.0f, 0.0f, 0.0f);
        const Helper::SeparateAlphaBlendingStackChange alphaBlending(Blend::BLEND_SRC_ALPHA, Blend::BLEND_DEST_ALPHA);
        const uint32_t savedAmbient = driver ? driver->GetAmbientColour() : 0xFFFFFFFFu;
        if (driver) {
            driver->EnableLight(0, false);
            driver->SetLightingEnabled(false);
            driver->SetAmbientColour(0xFFFFFFFFu);
            driver->ApplyAmbientColour();
        }
        Immediate2dQuad quad;
        quad.SetPosition(0.0f, 0.0f, static_cast<float>(helper.GetWidth()), static_cast<float>(helper.GetHeight()));
        quad.SetUV(SPM::V2d(0.0f, 0.0f), SPM::V2d(1.0f, 1.0f));
        Immediate2dQuadRenderer* const quads = Immediate2dQuadRenderer::PeekInstance();
        for (std::size_t layer = 0; layer < textures.size(); ++layer) {
            AbstractTexture* const texture = textures[layer];
            if (texture && !texture->IsLoaded())
                texture->RequestLoad();
            quad.SetTexture(texture);
            quad.SetColour(colours[layer]);
            quad.Render();
            // Flushing per layer gets the quad drawn while the target and the states above are
            // still set, and keeps the blending in layer order.
            if (quads)
                quads->FlushRender();
        }
        helper.RestoreDefaultTargets();
        helper.GetResultAsTexture();
        if (driver) {
            driver->SetAmbientColour(savedAmbient);
            driver->ApplyAmbientColour();
        }
    }
    return true;
}

bool TextureComposer::Compose(const std::string& resultName, uint32_t reference)
{
    // Stored before drawing, so IsFinished is true even when the device is not ready.
    name = resultName;
    alphaReference = reference;
    return Compose();
}

} // namespace DPY
