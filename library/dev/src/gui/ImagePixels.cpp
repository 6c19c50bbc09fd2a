/*
 * Gives checked access to single pixels of an image, for C++ callers and for Lua scripts. Reads
 * and writes of existing images pass through Holds, which tests the 64-bit coordinates before they
 * are narrowed. PushToLua binds the image to a table whose SetPixel finds it again there.
 */
#include "library/dev/src/gui/ImagePixels.h"

#include <cmath>

#include "library/dev/src/dpy/Image.h"
#include "platform/luaplus/LuaState.h"

namespace GUI {

namespace {

// Truncated toward zero, as the scripts' numbers are taken; one that no
// 64-bit integer holds (NaN included) is the script's error.
int64_t LuaCoordinate(lua_State* L, int arg)
{
    const lua_Number value = luaL_checknumber(L, arg);
    // Written as a negated range because NaN fails both comparisons and must be refused before the
    // cast.
    if (!(value > -9.2e18 && value < 9.2e18))
        luaL_argerror(L, arg, "number out of range");
    return static_cast<int64_t>(value);
}

int SetPixelLua(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int64_t x = LuaCoordinate(L, 2);
    const int64_t y = LuaCoordinate(L, 3);
    // Keeps the low 32 bits, so -1 gives 0xFFFFFFFF.
    const uint32_t colour = static_cast<uint32_t>(LuaCoordinate(L, 4));
    DPY::Image* const image = LuaPlus::ToObject<DPY::Image>(L, 1);
    // A missing image or a pixel outside it returns false to the script instead of raising an
    // error.
    lua_pushboolean(L, image && ImagePixels(image).SetPixel(x, y, colour));
    return 1;
}

} // namespace

DPY::Image* ImagePixels::CreateImage(uint32_t width, uint32_t height, uint32_t format, uint32_t fill)
{
    DPY::Image* const created = new DPY::Image;
    created->Construct(width, height, format);
    // Images of other formats are returned as Construct left them, without the fill.
    if (DPY::Is32BitColourFormat(format))
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                created->SetPixel(x, y, fill);
    return created;
}

bool ImagePixels::IsValid() const
{
    return image && image->GetWidth() != 0 && image->GetHeight() != 0;
}

bool ImagePixels::Holds(int64_t x, int64_t y) const
{
    // Compared before any narrowing: x = 4294967296 cut to 32 bits would pass as column 0.
    return image && DPY::Is32BitColourFormat(image->GetFormat()) && x >= 0 && y >= 0 && x < image->GetWidth() &&
           y < image->GetHeight();
}

uint32_t ImagePixels::GetPixel(int64_t x, int64_t y) const
{
    // A stored pixel can be 0 too, so the result does not tell whether the point was inside.
    return Holds(x, y) ? image->GetPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) : 0;
}

bool ImagePixels::SetPixel(int64_t x, int64_t y, uint32_t colour)
{
    return Holds(x, y) && image->SetPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y), colour);
}

uint32_t ImagePixels::GetPixelAt(const SPM::V2d& point) const
{
    // floor rather than a plain cast, which would pull -0.9 to column 0: here -0.4 gives 0 and
    // -0.6 gives -1, which is outside.
    return GetPixel(static_cast<int64_t>(std::floor(point.x + 0.5f)), static_cast<int64_t>(std::floor(point.y + 0.5f)));
}

bool ImagePixels::SetPixelAt(const SPM::V2d& point, uint32_t colour)
{
    return SetPixel(static_cast<int64_t>(std::floor(point.x + 0.5f)), static_cast<int64_t>(std::floor(point.y + 0.5f)),
                    colour);
}

SPM::V2d ImagePixels::GetSize() const
{
    return image ? SPM::V2d(static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight()))
                 : SPM::V2d(0.0f, 0.0f);
}

void ImagePixels::PushToLua(lua_State* L) const
{
    lua_newtable(L);
    if (image)
        LuaPlus::BindObject(L, -1, image);
    lua_pushcfunction(L, &SetPixelLua);
    // Pops the function and leaves the table on top of the stack for the caller.
    lua_setfield(L, -2, "SetPixel");
}

} // namespace GUI
