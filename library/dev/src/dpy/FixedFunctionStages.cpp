#include "library/dev/src/dpy/FixedFunctionStages.h"

#include "platform/d3d9/D3D9Constants.h"
#include "library/dev/src/dpy/Driver.h"

namespace DPY {
namespace FixedFunctionStages {

namespace {

void SetOperation(AbstractDriver& driver, uint32_t stage, uint32_t operation, uint32_t first, uint32_t second)
{
    using namespace D3D9::TextureStage;
    driver.SetTextureStageState(stage, COLOROP, operation);
    driver.SetTextureStageState(stage, COLORARG1, first);
    driver.SetTextureStageState(stage, COLORARG2, second);
    driver.SetTextureStageState(stage, ALPHAOP, operation);
    driver.SetTextureStageState(stage, ALPHAARG1, first);
    driver.SetTextureStageState(stage, ALPHAARG2, second);
}

} // namespace

void ApplyTextured(AbstractDriver& driver, AbstractTexture* texture, uint32_t colour)
{
    using namespace D3D9;
    // Without a texture the stage is set up all the same: unbound only, not
    // disabled and enabled again for each body.
    if (texture)
        driver.SetTexture(0, texture);
    else
        driver.UnbindTexture(0);
    SetOperation(driver, 0, TextureOp::MODULATE, TextureArg::TEXTURE, TextureArg::DIFFUSE);
    driver.SetTextureStageState(0, TextureStage::TEXCOORDINDEX, 0);
    driver.SetTextureStageState(0, TextureStage::TEXTURETRANSFORMFLAGS, TextureTransform::COUNT2);
    driver.SetRenderState(RenderState::COLORVERTEX, 1);
    SetOperation(driver, 1, TextureOp::MODULATE, TextureArg::TFACTOR, TextureArg::CURRENT);
    driver.SetTextureStageState(1, TextureStage::TEXTURETRANSFORMFLAGS, TextureTransform::DISABLE);
    driver.SetTextureStageState(2, TextureStage::TEXTURETRANSFORMFLAGS, TextureTransform::DISABLE);
    driver.SetTextureStageState(2, TextureStage::COLOROP, TextureOp::DISABLE);
    driver.SetRenderState(RenderState::TEXTUREFACTOR, colour);
}

void ApplyUntextured(AbstractDriver& driver)
{
    using namespace D3D9;
    SetOperation(driver, 0, TextureOp::SELECTARG1, TextureArg::DIFFUSE, TextureArg::DIFFUSE);
    // The chain ends here: a texture factor an earlier draw left in stage 1
    // would tint or thin this one.
    driver.SetTextureStageState(1, TextureStage::COLOROP, TextureOp::DISABLE);
    driver.SetTextureStageState(1, TextureStage::ALPHAOP, TextureOp::DISABLE);
}

} // namespace FixedFunctionStages
} // namespace DPY
