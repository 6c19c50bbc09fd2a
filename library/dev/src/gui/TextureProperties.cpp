#include "gui/TextureProperties.h"

#include <boost/filesystem/path.hpp>

#include "dpy/Immediate2dQuad.h"
#include "gui/TextureHandler.h"

namespace GUI {

TextureProperties* TextureProperties::Create(const std::string&)
{
    // The repeated, nine-patch and disc kinds draw as single blocks until
    // they exist.
    return new BasicTextureProperties;
}

DPY::AbstractTexture* FileTextureProperties::CreateDpyTexture() const
{
    TextureHandler* const textures = TextureHandler::PeekInstance();
    return textures && !path.empty() ? textures->LoadDpyTexture(path) : nullptr;
}

void FileTextureProperties::SetPath(const std::string& value)
{
    if (!value.empty())
        path = value;
    if (GetName().empty())
        SetName(boost::filesystem::path(path).stem().string());
}

void BasicTextureProperties::Draw(DPY::AbstractTexture* texture, float left, float top, float right, float bottom,
                                  float u0, float v0, float u1, float v1, uint32_t colour) const
{
    DPY::Immediate2dQuad quad(texture);
    quad.SetPosition(left, top, right, bottom);
    quad.SetUV(SPM::V2d(u0, v0), SPM::V2d(u1, v1));
    quad.SetColour(colour);
    quad.Render();
}

} // namespace GUI
