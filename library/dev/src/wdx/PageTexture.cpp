/*
 * Gives an in-memory image its empty 2D display texture, named after the properties, and hands its
 * drawing, with rectangle, texture coordinates and colour unchanged, to the basic texture
 * properties of the GUI.
 */
#include "wdx/PageTexture.h"

#include "dpy/AbstractTexture.h"
#include "dpy/Core.h"

namespace WDX {

DPY::AbstractTexture* InternalTextureProperties::CreateDpyTexture() const
{
    DPY::Core* const core = DPY::Core::PeekInstance();
    return core ? core->CreateEmptyTexture(GetName(), DPY::eTextureType_2D) : nullptr;
}

void InternalTextureProperties::Draw(DPY::AbstractTexture* texture, float left, float top, float right, float bottom,
                                     float u0, float v0, float u1, float v1, uint32_t colour) const
{
    // Drawn like any single block.
    GUI::BasicTextureProperties().Draw(texture, left, top, right, bottom, u0, v0, u1, v1, colour);
}

} // namespace WDX
