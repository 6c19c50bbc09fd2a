/*
 * Draws a rectangle with the texture that suits the widget's state, or with a plain colour, and
 * can rotate, zoom, shift or mirror the texture. The textures sit in named sets owned by the
 * frame, and the slot setters and getters work on the current one. What code sets is flagged in
 * slotSetByUser, and the setters used for XML properties leave flagged slots alone. Slot setters
 * run under a TextureChangeGuard, which asks for a new layout when the visible size changes.
 * Default colours follow later, when StyleApplied sees defaultColorsPending, or at once through
 * ResetDefaultColors. The Lua functions check their arguments and forward to the methods.
 */
#include "library/dev/src/gui/Frame.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/TextureFilter.h"
#include "library/dev/src/gui/FrameTextureSet.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace GUI {

namespace {

// The top byte is the alpha, as RenderTextureRegion reads it, so both colours are opaque: white
// when enabled, mid grey when disabled.
constexpr uint32_t kTexturedEnabledColour = 0xFFFFFFFFu;
constexpr uint32_t kTexturedDisabledColour = 0xFF7F7F7Fu;
constexpr float kSizeTolerance = 0.00001f;

bool SameSizeWithinTolerance(float before, float after)
{
    // The difference is measured relative to the old size: 100 to 101 is a change of 0.01 and
    // counts as different. An old size of 0 would divide by zero, so the tolerance takes its
    // place; 0 to 0 is then the same and 0 to 1 is not.
    const float base = before == 0.0f ? kSizeTolerance : before;
    return std::fabs((after - before) / base) <= kSizeTolerance;
}

// Backslashes become slashes; a leading "//:" is dropped.
std::string NormalizeFramePath(const std::string& path)
{
    std::string normalized = path;
    // Done before the prefix test, so a prefix written with backslashes is recognised too.
    // "//:gui\a.tga" becomes "gui/a.tga".
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    if (normalized.compare(0, 3, "//:") == 0)
        normalized.erase(0, 3);
    return normalized;
}

// Texture properties write back their file path, an empty text for none.
struct FrameTextureConvertPolicy
{
    static const Texture* FromString(const std::string& text) { return GetTexture(text); }
    static std::string ToString(const Texture* texture)
    {
        return texture ? texture->GetProperties()->GetFile() : std::string();
    }
};

template <auto Setter, auto Getter>
using FrameTextureProperty = Registration::GuiBasePropertyPolicy<
    Frame, const Texture*, Setter, Getter, Registration::ePixmapKind,
    Registration::GuiBasePropertyStringPolicy<Frame, const Texture*, Setter, Getter, FrameTextureConvertPolicy>>;

template <class Policy>
void AddFrameProperty(FrameFactory& factory, const char* propertyName)
{
    factory.AddProperty<Frame>(propertyName, &Policy::SetByXml, &Policy::WriteToXml);
}

// Lua's arguments.
float FrameNumberArgument(lua_State* L, int arg)
{
    // The type is tested strictly, because lua_tonumber would also accept a string that looks like
    // a number.
    if (lua_type(L, arg) != LUA_TNUMBER)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return static_cast<float>(lua_tonumber(L, arg));
}

SPM::V2d FramePointArgument(lua_State* L, int arg)
{
    // Reads a point given as {x, y}. The index must be positive, since a negative one would mean
    // another value after the first push.
    if (lua_type(L, arg) != LUA_TTABLE)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    lua_rawgeti(L, arg, 1);
    lua_rawgeti(L, arg, 2);
    // The two pushes leave x at -2 and y at -1. The answer is kept until both are popped, so the
    // stack is balanced before an error is thrown; lua_tonumber gives 0 for a value that is no
    // number.
    const bool numbers = lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) == LUA_TNUMBER;
    const SPM::V2d point(static_cast<float>(lua_tonumber(L, -2)), static_cast<float>(lua_tonumber(L, -1)));
    lua_pop(L, 2);
    if (!numbers)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return point;
}

// A null result has two meanings, which converted tells apart: false means the argument was no
// texture, true means that the slot is to be emptied.
const Texture* FrameTextureArgument(lua_State* L, int arg, bool& converted)
{
    LuaPlus::LuaObject value(LuaPlus::LuaState::CastState(L), arg);
    const Texture* const texture = LuaToTexture(value);
    converted = texture != nullptr;
    // The "no texture" texture stands for none in a slot.
    return texture == TextureHandler::GetNoTexture() ? nullptr : texture;
}

int SetAngleLua(Frame& frame, lua_State* L)
{
    // The frame itself is argument 1 of a method call, so the script's own arguments start at 2.
    frame.SetAngle(FrameNumberArgument(L, 2));
    return 0;
}

int GetAngleLua(Frame& frame, lua_State* L)
{
    lua_pushnumber(L, frame.GetAngle());
    return 1;
}

int SetZoomLua(Frame& frame, lua_State* L)
{
    frame.SetZoom(FrameNumberArgument(L, 2));
    return 0;
}

int GetZoomLua(Frame& frame, lua_State* L)
{
    lua_pushnumber(L, frame.GetZoom());
    return 1;
}

int MoveCenterLua(Frame& frame, lua_State* L)
{
    frame.MoveCenter(FramePointArgument(L, 2));
    return 0;
}

int SetCenterLua(Frame& frame, lua_State* L)
{
    frame.SetCenter(FramePointArgument(L, 2));
    return 0;
}

int GetCenterLua(Frame& frame, lua_State* L)
{
    // Returns a table {x, y}, the same form that SetCenter and MoveCenter accept.
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, frame.GetCenter().x);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, frame.GetCenter().y);
    lua_rawseti(L, -2, 2);
    return 1;
}

int GetTextureWidthLua(Frame& frame, lua_State* L)
{
    lua_pushnumber(L, frame.GetTextureWidth());
    return 1;
}

int GetTextureHeightLua(Frame& frame, lua_State* L)
{
    lua_pushnumber(L, frame.GetTextureHeight());
    return 1;
}

int SetTextureSetLua(Frame& frame, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    frame.SetTextureSet(SYS::Symbol::FromCString(lua_tostring(L, 2)));
    // Flags every slot, so that style and XML values arriving later do not overwrite the textures
    // of the chosen set.
    frame.MarkTexturesSetByUser();
    return 0;
}

int SetDefaultTextureSetLua(Frame& frame, lua_State*)
{
    frame.SetDefaultTextureSet();
    return 0;
}

int HorizontalInvertUVLua(Frame& frame, lua_State*)
{
    frame.HorizontalInvertUV();
    return 0;
}

int SetFrameTexturesLua(Frame& frame, lua_State* L)
{
    bool converted = false;
    const Texture* const texture = FrameTextureArgument(L, 2, converted);
    // A value that is no texture is ignored without a Lua error, and the frame stays as it was.
    if (!converted)
        return 0;
    // The same texture serves the four enabled states; the disabled slot is not touched. The
    // colours are reset once, after all of them.
    frame.SetDefaultTexture(texture);
    frame.SetHoverTexture(texture);
    frame.SetFocusTexture(texture);
    frame.SetHoverFocusTexture(texture);
    frame.ResetDefaultColors();
    return 0;
}

int SetFrameTextureLua(Frame& frame, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    frame.SetDefaultTexture(GetTexture(lua_tostring(L, 2)));
    frame.ResetDefaultColors();
    return 0;
}

int SetDisabledTextureLua(Frame& frame, lua_State* L)
{
    bool converted = false;
    const Texture* const texture = FrameTextureArgument(L, 2, converted);
    // An argument of the "no texture" kind passes this test and empties the slot.
    if (converted) {
        frame.SetDisabledTexture(texture);
        frame.ResetDefaultColors();
    }
    return 0;
}

// One function per slot, made from the setter given as template argument. These slots leave the
// default colours alone, unlike the default and disabled ones.
template <void (Frame::*Setter)(const Texture*)>
int SetStateTextureLua(Frame& frame, lua_State* L)
{
    bool converted = false;
    const Texture* const texture = FrameTextureArgument(L, 2, converted);
    if (converted)
        (frame.*Setter)(texture);
    return 0;
}

// An option of the table at arg; nil leaves the value.
bool FrameOption(lua_State* L, int arg, const char* key, float& value)
{
    // The value is pushed even when the key is absent, as nil, so it is popped in either case.
    lua_getfield(L, arg, key);
    const bool given = !lua_isnil(L, -1);
    if (given)
        value = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return given;
}

int LoadFrameTextureLua(Frame& frame, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    const std::string path = lua_tostring(L, 2);
    float width = 0.0f;
    float height = 0.0f;
    bool widthGiven = false;
    bool heightGiven = false;
    std::string filter = DPY::TextureFilter::kDefaultText;
    // The options table may be left out. The width and height flags tell "not given" from 0, and a
    // size that is not given is taken from the image.
    if (lua_type(L, 3) == LUA_TTABLE) {
        widthGiven = FrameOption(L, 3, "width", width);
        heightGiven = FrameOption(L, 3, "height", height);
        lua_getfield(L, 3, "filter");
        if (lua_type(L, -1) == LUA_TSTRING)
            filter = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    frame.LoadFrameTexture(path, width, height, widthGiven, heightGiven, filter);
    return 0;
}

int SetUnlockMinimumSizeLua(Frame& frame, lua_State* L)
{
    // Lua counts only nil and false as false, so the number 0 turns the unlocking on.
    frame.SetUnlockMinimumSize(lua_toboolean(L, 2) != 0);
    return 0;
}

} // namespace

// Around a change of a slot or of the current set: a texture that appears,
// disappears or changes size needs a new layout.
class Frame::TextureChangeGuard
{
public:
    // Remembers the visible texture before the change and compares on destruction. It has to be a
    // named local in the changing scope, and the old texture must outlive it, since the destructor
    // reads its size.
    explicit TextureChangeGuard(Frame& frame) : frame(frame), before(frame.GetCurrentTexture()) {}
    ~TextureChangeGuard()
    {
        const Texture* const after = frame.GetCurrentTexture();
        // Also the outcome when the changed slot is not the one shown in the present state.
        if (after == before)
            return;
        // Swapping one texture for another of equal size needs no layout. If just one of the two
        // is null, the test fails and the layout is marked.
        if (before && after && SameSizeWithinTolerance(float(before->GetWidth()), float(after->GetWidth())) &&
            SameSizeWithinTolerance(float(before->GetHeight()), float(after->GetHeight())))
            return;
        if (!frame.IsCollapsed())
            frame.MarkAsDirtyLayout();
    }
    TextureChangeGuard(const TextureChangeGuard&) = delete;
    TextureChangeGuard& operator=(const TextureChangeGuard&) = delete;

private:
    Frame& frame;
    const Texture* before;
};

// The frame starts with an empty "default" set that is both current and in the map. The slot
// functions use currentSet without a null check and rely on this.
Frame::Frame() : currentSet(new FrameTextureSet), currentSetName(DefaultTextureSet())
{
    currentSet->SetName(currentSetName.ToString());
    textureSets[currentSetName] = currentSet;
    ResetColorsAndStretch();
}

Frame::~Frame()
{
    // The current set is normally in the map as well; collecting the pointers in a std::set makes
    // sure each is deleted once.
    std::set<FrameTextureSet*> owned;
    for (const auto& entry : textureSets)
        if (entry.second)
            owned.insert(entry.second);
    if (currentSet)
        owned.insert(currentSet);
    textureSets.clear();
    currentSet = nullptr;
    for (FrameTextureSet* const set : owned)
        delete set;
    // Comes after the sets, whose slots may still point to this texture.
    DeleteShownTexture();
}

SYS::Symbol Frame::DefaultTextureSet()
{
    return SYS::Symbol::FromCString("default");
}

void Frame::ResetColorsAndStretch()
{
    // Alpha 0 means that a frame without a texture draws nothing until a colour is set.
    SetDefaultEnabledColorIfNotSetByUser(0x00000000u);
    SetDefaultDisabledColorIfNotSetByUser(0x00000000u);
    RefreshColors();
    SetStretchIfNotSetByUser(1, 1);
}

const Texture* Frame::GetCurrentTexture() const
{
    return currentSet ? currentSet->SelectStateTexture(*this) : nullptr;
}

bool Frame::HasTextureSet(SYS::Symbol name) const
{
    const auto found = textureSets.find(name);
    // The name alone is not enough: SetTextureSet leaves a null entry behind for a name it does
    // not know.
    return found != textureSets.end() && found->second;
}

// An existing set of that name is kept with its textures; a new one starts empty and does not
// become current.
void Frame::AddTextureSet(SYS::Symbol name)
{
    if (HasTextureSet(name))
        return;
    FrameTextureSet* const set = new FrameTextureSet;
    set->SetName(name.ToString());
    InstallTextureSet(set, name);
}

void Frame::SetTextureSet(SYS::Symbol name)
{
    const TextureChangeGuard guard(*this);
    // The operator inserts a null entry for an unknown name. Such a request is logged and falls
    // back to the "default" set.
    FrameTextureSet*& entry = textureSets[name];
    if (entry) {
        currentSet = entry;
        currentSetName = name;
    } else {
        SYS_LOG_ERROR(logger, "Frame", "Requested nonexistant frame texture set %s", name.ToCString());
        currentSetName = DefaultTextureSet();
        currentSet = textureSets[currentSetName];
    }
    if (currentSet) {
        currentSet->RequestTextureLoads();
        // The new set may have a texture where the old one had none, or the reverse, and the
        // default colours depend on that.
        ResetDefaultColors();
    }
}

// Takes ownership of the set and destroys the one it replaces under that name. If the replaced set
// was current, the new one becomes current.
void Frame::InstallTextureSet(FrameTextureSet* set, SYS::Symbol name)
{
    if (!set)
        return;
    FrameTextureSet*& entry = textureSets[name];
    FrameTextureSet* const previous = entry;
    entry = set;
    // Installing the same set again must stop here, or the delete below would destroy the set just
    // stored.
    if (previous == set)
        return;
    if (previous == currentSet) {
        // The guard's block closes before the old set is deleted, so the comparison runs while
        // both sets exist.
        const TextureChangeGuard guard(*this);
        currentSet = set;
        currentSetName = name;
    }
    delete previous;
}

bool Frame::ReadTextureSetProperty(ParsedXML* document, Frame* frame, const XML::Element* value)
{
    // Only an element called "textures" is read. Without a name attribute it describes the
    // "default" set, and it replaces a set already installed under its name.
    if (!frame || !value || !value->IsNamed("textures"))
        return false;
    std::string nameText;
    const SYS::Symbol name = value->GetAttribute("name", nameText) ? SYS::Symbol::FromString(nameText)
                                                                   : DefaultTextureSet();
    FrameTextureSet* const set = FrameTextureSetFactory::Instance()->Create(document, nullptr, value);
    if (!set)
        return false;
    set->SetElement(value);
    set->SetName(name.ToString());
    frame->InstallTextureSet(set, name);
    return false;
}

void Frame::RegisterXMLProperties()
{
    // Later calls do nothing, so the properties are added to the factory once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    FrameFactory& factory = *FrameFactory::Instance();
    // The texture properties are bound to the setters that respect the user's slots, so a value
    // from XML cannot replace a texture set by code.
    AddFrameProperty<FrameTextureProperty<&Frame::SetDefaultTextureIfNotSetByUser, &Frame::GetDefaultTexture>>(
        factory, "texture");
    AddFrameProperty<FrameTextureProperty<&Frame::SetDisabledTextureIfNotSetByUser, &Frame::GetDisabledTexture>>(
        factory, "disabledTexture");
    AddFrameProperty<FrameTextureProperty<&Frame::SetHoverTextureIfNotSetByUser, &Frame::GetHoverTexture>>(
        factory, "hoverTexture");
    AddFrameProperty<FrameTextureProperty<&Frame::SetFocusTextureIfNotSetByUser, &Frame::GetFocusTexture>>(
        factory, "focusTexture");
    AddFrameProperty<
        FrameTextureProperty<&Frame::SetHoverFocusTextureIfNotSetByUser, &Frame::GetHoverFocusTexture>>(
        factory, "hoverFocusTexture");
    AddFrameProperty<Registration::GuiBasePropertyPolicy<Frame, bool, &Frame::SetUnlockMinimumSize,
                                                         &Frame::GetUnlockMinimumSize, Registration::eBoolKind>>(
        factory, "sizeUnlock");
}

// Writes to the current set and nothing more; the layout guard and the user flag are up to the
// callers.
void Frame::StoreInSlot(eTextureSlot slot, const Texture* texture)
{
    switch (slot) {
    case eDefaultSlot:
        currentSet->SetDefaultTexture(texture);
        break;
    case eDisabledSlot:
        currentSet->SetDisabledTexture(texture);
        break;
    case eHoverSlot:
        currentSet->SetHoverTexture(texture);
        break;
    case eFocusSlot:
        currentSet->SetFocusTexture(texture);
        break;
    case eHoverFocusSlot:
        currentSet->SetHoverFocusTexture(texture);
        break;
    case eSlotCount:
        break;
    }
    // The default colours depend on whether there is a texture, so they are due for renewal.
    // StyleApplied does this once, however many slots a style fills.
    if (slot == eDefaultSlot || slot == eDisabledSlot)
        defaultColorsPending = true;
}

const Texture* Frame::GetSlot(eTextureSlot slot) const
{
    switch (slot) {
    case eDefaultSlot:
        return currentSet->GetDefaultTexture();
    case eDisabledSlot:
        return currentSet->GetDisabledTexture();
    case eHoverSlot:
        return currentSet->GetHoverTexture();
    case eFocusSlot:
        return currentSet->GetFocusTexture();
    case eHoverFocusSlot:
        return currentSet->GetHoverFocusTexture();
    case eSlotCount:
        break;
    }
    return nullptr;
}

void Frame::SetSlot(eTextureSlot slot, const Texture* texture)
{
    const TextureChangeGuard guard(*this);
    // The flag belongs to the frame, not to the set, so it holds for whichever set is current
    // later. Setting null counts too: a slot emptied by code stays empty.
    slotSetByUser[slot] = true;
    StoreInSlot(slot, texture);
}

void Frame::SetSlotIfNotSetByUser(eTextureSlot slot, const Texture* texture)
{
    // Leaves before the guard is made, as nothing will change.
    if (slotSetByUser[slot])
        return;
    const TextureChangeGuard guard(*this);
    StoreInSlot(slot, texture);
}

// This setter and the next four are for code: they always store the texture and claim the slot for
// the user.
void Frame::SetDefaultTexture(const Texture* texture)
{
    SetSlot(eDefaultSlot, texture);
}

void Frame::SetDisabledTexture(const Texture* texture)
{
    SetSlot(eDisabledSlot, texture);
}

void Frame::SetHoverTexture(const Texture* texture)
{
    SetSlot(eHoverSlot, texture);
}

void Frame::SetFocusTexture(const Texture* texture)
{
    SetSlot(eFocusSlot, texture);
}

void Frame::SetHoverFocusTexture(const Texture* texture)
{
    SetSlot(eHoverFocusSlot, texture);
}

// This setter and the next four are for styles and XML: they give way to a slot the user has
// claimed and do not claim it themselves.
void Frame::SetDefaultTextureIfNotSetByUser(const Texture* texture)
{
    SetSlotIfNotSetByUser(eDefaultSlot, texture);
}

void Frame::SetDisabledTextureIfNotSetByUser(const Texture* texture)
{
    SetSlotIfNotSetByUser(eDisabledSlot, texture);
}

void Frame::SetHoverTextureIfNotSetByUser(const Texture* texture)
{
    SetSlotIfNotSetByUser(eHoverSlot, texture);
}

void Frame::SetFocusTextureIfNotSetByUser(const Texture* texture)
{
    SetSlotIfNotSetByUser(eFocusSlot, texture);
}

void Frame::SetHoverFocusTextureIfNotSetByUser(const Texture* texture)
{
    SetSlotIfNotSetByUser(eHoverFocusSlot, texture);
}

const Texture* Frame::GetDefaultTexture() const
{
    return GetSlot(eDefaultSlot);
}

const Texture* Frame::GetDisabledTexture() const
{
    return GetSlot(eDisabledSlot);
}

const Texture* Frame::GetHoverTexture() const
{
    return GetSlot(eHoverSlot);
}

const Texture* Frame::GetFocusTexture() const
{
    return GetSlot(eFocusSlot);
}

const Texture* Frame::GetHoverFocusTexture() const
{
    return GetSlot(eHoverFocusSlot);
}

void Frame::MarkTexturesSetByUser()
{
    // Only the flags change; the textures stay as they are.
    std::fill(std::begin(slotSetByUser), std::end(slotSetByUser), true);
}

// With a visible texture the defaults become opaque white and grey; without one they become
// transparent, so no plain rectangle appears. Colours chosen by the user are kept. StateChanged
// comes last, when both defaults are in place.
void Frame::ResetDefaultColors()
{
    const bool textured = GetCurrentTexture() != nullptr;
    SetDefaultEnabledColorIfNotSetByUser(textured ? kTexturedEnabledColour : 0x00000000u);
    SetDefaultDisabledColorIfNotSetByUser(textured ? kTexturedDisabledColour : 0x00000000u);
    StateChanged();
}

void Frame::ClearTexturesIfNotSetByUser()
{
    SetDefaultTextureIfNotSetByUser(nullptr);
    SetHoverTextureIfNotSetByUser(nullptr);
    SetFocusTextureIfNotSetByUser(nullptr);
    SetHoverFocusTextureIfNotSetByUser(nullptr);
}

void Frame::ClearAppearanceIfNotSetByUser()
{
    SetEnabledColorIfNotSetByUser(0x00000000u);
    SetDisabledColorIfNotSetByUser(0x00000000u);
    ClearTexturesIfNotSetByUser();
}

void Frame::HorizontalInvertUV()
{
    SYS_LOG_DEBUG(logger, "Frame", "HorizontalInvertUV");
    // Sets the mirror rather than toggling it, so a second call does not undo the first.
    // ResetToDefaults clears it.
    invertU = true;
}

uint32_t Frame::GetTextureWidth() const
{
    // Sizes refer to the default texture, not to the one shown for the present state, and are 0
    // without it.
    const Texture* const texture = GetDefaultTexture();
    return texture ? texture->GetWidth() : 0;
}

uint32_t Frame::GetTextureHeight() const
{
    const Texture* const texture = GetDefaultTexture();
    return texture ? texture->GetHeight() : 0;
}

uint32_t Frame::GetTextureBlockWidth() const
{
    const Texture* const texture = GetDefaultTexture();
    return texture ? texture->GetProperties()->GetBlockWidth() : 0;
}

uint32_t Frame::GetTextureBlockHeight() const
{
    const Texture* const texture = GetDefaultTexture();
    return texture ? texture->GetProperties()->GetBlockHeight() : 0;
}

bool Frame::HasDefaultOrDisabledTexture() const
{
    return GetDefaultTexture() || GetDisabledTexture();
}

// Gives the part of the texture to show, centred on the point. For a texture spanning 0 to 1 and
// the point 0.5, a zoom of 2 gives 0.25 to 0.75, while a zoom of 0.5 gives -0.5 to 1.5, beyond the
// texture's edges.
Frame::UVWindow Frame::ComputeUVForTexture(const SPM::V2d& point, const Texture* texture, float zoomFactor) const
{
    if (!texture)
        return UVWindow(SPM::V2d(0.0f, 0.0f), SPM::V2d(0.0f, 0.0f));
    if (zoomFactor == 0.0f) {
        SYS_LOG_ERROR(logger, "Frame", "In frame, zoom set to 0, forced to 1");
        // Avoids the division by zero just below.
        zoomFactor = 1.0f;
    }
    const TextureProperties& properties = *texture->GetProperties();
    const float inverse = 1.0f / zoomFactor;
    // With left and right swapped the half width is negative, so the window runs from right to
    // left and the mirroring is kept.
    const float halfWidth = (properties.GetRight() - properties.GetLeft()) * 0.5f * inverse;
    const float halfHeight = (properties.GetBottom() - properties.GetTop()) * 0.5f * inverse;
    return UVWindow(SPM::V2d(point.x - halfWidth, point.y - halfHeight),
                    SPM::V2d(point.x + halfWidth, point.y + halfHeight));
}

void Frame::RenderTextureRegion(const Texture* texture, const WidgetRect& rectangle, uint32_t colour,
                                const UVWindow& window) const
{
    if (!texture) {
        // A frame without a texture is a plain rectangle, skipped when its colour is fully
        // transparent.
        if ((colour >> 24) != 0)
            DrawColouredRectangle(colour, rectangle);
        return;
    }
    const WidgetRect own = GetEffectiveGeometry();
    const float width = static_cast<float>(own.width);
    const float height = static_cast<float>(own.height);
    WidgetRect screen = rectangle;
    // Without a window handler the rectangle is used as screen coordinates unchanged.
    if (const WindowHandler* const gui = WindowHandler::PeekInstance())
        screen = gui->MapRectToScreen(rectangle);
    RotationDescription rotation;
    rotation.angle = angle;
    // The frame turns about its middle, the top left corner plus half its own size: a corner at
    // 100 and a width of 40 give 120.
    rotation.centre = SPM::V2d(static_cast<float>(screen.x) + width * 0.5f, static_cast<float>(screen.y) + height * 0.5f);
    rotation.halfSize = SPM::V2d(width * 0.5f, height * 0.5f);
    rotation.sourceTopLeft = window.first;
    rotation.sourceBottomRight = window.second;
    texture->RenderRotated(rectangle, rotation, colour);
}

void Frame::RenderTexture(const Texture* texture, const WidgetRect& rectangle, uint32_t colour) const
{
    // Uses the texture's whole rectangle, so zoom, centre and mirroring have no effect here,
    // though the angle still does.
    UVWindow window(SPM::V2d(0.0f, 0.0f), SPM::V2d(1.0f, 1.0f));
    if (texture) {
        const TextureProperties& properties = *texture->GetProperties();
        window = UVWindow(SPM::V2d(properties.GetLeft(), properties.GetTop()),
                          SPM::V2d(properties.GetRight(), properties.GetBottom()));
    }
    RenderTextureRegion(texture, rectangle, colour, window);
}

void Frame::RenderTexture(const WidgetRect& rectangle, const Texture* texture) const
{
    RenderTexture(texture, rectangle, GetCurrentColor());
}

void Frame::Draw()
{
    const Texture* const texture = GetCurrentTexture();
    SPM::V2d point(0.0f, 0.0f);
    // The properties are shared between textures: the mirror lasts one drawing.
    TextureProperties* const properties = texture ? texture->GetProperties() : nullptr;
    const bool mirrored = properties && invertU;
    // Has to be undone by the second swap at the end, so there must be no return in between;
    // otherwise other textures with these properties would be drawn mirrored.
    if (mirrored)
        properties->SwapLeftAndRight();
    if (properties) {
        const SPM::V2d p0(properties->GetLeft(), properties->GetTop());
        const SPM::V2d p1(properties->GetRight(), properties->GetBottom());
        // The interpolation starts from the corner nearer to the texture's origin.
        const bool swap = p1.x * p1.x + p1.y * p1.y < p0.x * p0.x + p0.y * p0.y;
        const SPM::V2d& a = swap ? p1 : p0;
        const SPM::V2d& b = swap ? p0 : p1;
        // The centre is a fraction of the way between the corners: from 0.25 to 0.75, a fraction
        // of 0.25 gives 0.375. The default of 0.5 gives the middle whichever corner comes first.
        point = SPM::V2d(a.x + (b.x - a.x) * center.x, a.y + (b.y - a.y) * center.y);
    }
    const UVWindow window = ComputeUVForTexture(point, texture, zoom);
    RenderTextureRegion(texture, GetGlobalRect(), GetCurrentColor(), window);
    if (mirrored)
        properties->SwapLeftAndRight();
}

void Frame::ComputeWidth(uint32_t)
{
    const Texture* const texture = GetDefaultTexture();
    uint32_t wanted = 0;
    // A texture with blocks asks for two of them, whatever its own width: a block of 8 asks for
    // 16. Without blocks the full texture width is wanted. An unlocked size or a missing texture
    // asks for 0, leaving the result to the clamping.
    if (!sizeUnlock && texture) {
        const uint32_t block = texture->GetProperties()->GetBlockWidth();
        wanted = block > 0 ? 2 * block : texture->GetWidth();
    }
    SetClampedWidth(wanted);
}

void Frame::ComputeHeight(uint32_t)
{
    const Texture* const texture = GetDefaultTexture();
    uint32_t wanted = 0;
    // The same rule as for the width, with the block height.
    if (!sizeUnlock && texture) {
        const uint32_t block = texture->GetProperties()->GetBlockHeight();
        wanted = block > 0 ? 2 * block : texture->GetHeight();
    }
    SetClampedHeight(wanted);
}

void Frame::ReplaceDefaultSetWithEmptyOne()
{
    const SYS::Symbol defaultName = DefaultTextureSet();
    FrameTextureSet* const fresh = new FrameTextureSet;
    fresh->SetName(defaultName.ToString());
    FrameTextureSet*& entry = textureSets[defaultName];
    // A named set made current from code stays under its name; only the
    // "default" entry is replaced, so no entry is left on a destroyed set.
    FrameTextureSet* const previous = entry;
    entry = fresh;
    currentSet = fresh;
    currentSetName = defaultName;
    // Deleted last, when neither the map nor currentSet points to it.
    delete previous;
}

void Frame::ResetToDefaults()
{
    Widget::ResetToDefaults();
    zoom = 1.0f;
    center = SPM::V2d(0.5f, 0.5f);
    invertU = false;
    // Makes StyleApplied work out the colours again even if the new style sets no texture; until
    // then the defaults are transparent.
    defaultColorsPending = true;
    ResetColorsAndStretch();
    const bool othersSetByUser = slotSetByUser[eDisabledSlot] || slotSetByUser[eHoverSlot] ||
                                 slotSetByUser[eFocusSlot] || slotSetByUser[eHoverFocusSlot];
    // If no slot belongs to the user, a fresh "default" set replaces the old one and becomes
    // current. Otherwise the current set stays and only unclaimed slots are emptied: with just the
    // hover texture set by the user, the other four are cleared.
    if (!slotSetByUser[eDefaultSlot] && !othersSetByUser) {
        ReplaceDefaultSetWithEmptyOne();
        return;
    }
    if (!slotSetByUser[eDefaultSlot])
        currentSet->SetDefaultTexture(nullptr);
    if (!slotSetByUser[eDisabledSlot])
        currentSet->SetDisabledTexture(nullptr);
    if (!slotSetByUser[eFocusSlot])
        currentSet->SetFocusTexture(nullptr);
    if (!slotSetByUser[eHoverSlot])
        currentSet->SetHoverTexture(nullptr);
    if (!slotSetByUser[eHoverFocusSlot])
        currentSet->SetHoverFocusTexture(nullptr);
}

void Frame::StyleApplied()
{
    // Runs after the style's textures are in their slots, so the colours match the final texture.
    // The flag is then cleared, and a further call without changes does nothing.
    if (defaultColorsPending)
        ResetDefaultColors();
    defaultColorsPending = false;
}

void Frame::DeleteShownTexture()
{
    delete shownTexture;
    // Makes a repeated call harmless. The caller must see to it that the current set no longer
    // uses the texture.
    shownTexture = nullptr;
}

void Frame::ShowTexture(const TextureProperties& properties, float width, float height)
{
    // The frame works on its own copy, so the texture does not depend on the caller's properties.
    TextureProperties* const copy = properties.Clone();
    Texture* const texture = new Texture(copy);
    texture->SetDpyTexture(copy->CreateDpyTexture());
    // The new texture takes the slot before the old one is deleted, because the guard inside this
    // call still reads the old one's size. The call also claims the slot, so a style will not
    // replace the texture.
    SetDefaultTexture(texture);
    DeleteShownTexture();
    shownTexture = texture;
    shownWidth = width;
    shownHeight = height;
}

const TextureProperties* Frame::GetShownTexture() const
{
    return shownTexture ? shownTexture->GetProperties() : nullptr;
}

void Frame::LoadFrameTexture(const std::string& path, float width, float height, bool widthGiven, bool heightGiven,
                             const std::string& filter)
{
    TextureHandler* const textures = TextureHandler::PeekInstance();
    const std::string normalized = NormalizeFramePath(path);
    DPY::AbstractTexture* const image = textures ? textures->LoadDpyTexture(normalized) : nullptr;
    // Without a texture handler or an image the frame keeps its present texture.
    if (!image)
        return;
    // Through the loading thread rather than at once.
    image->SetAsynchronous(false);
    image->RequestLoad();
    BasicTextureProperties* const properties = new BasicTextureProperties;
    properties->SetPath(normalized);
    // The name is the path as it was given, while the file path is the normalized one.
    if (!path.empty())
        properties->SetName(path);
    const float imageWidth = static_cast<float>(image->GetWidth());
    const float imageHeight = static_cast<float>(image->GetHeight());
    // A given size is cut to whole pixels and kept from going below 0: 63.9 becomes 63 and -5
    // becomes 0. The clamping comes before the conversion because a negative float has no valid
    // unsigned value.
    const uint32_t pixelWidth = widthGiven ? static_cast<uint32_t>(std::max(0.0f, std::trunc(width)))
                                           : image->GetWidth();
    const uint32_t pixelHeight = heightGiven ? static_cast<uint32_t>(std::max(0.0f, std::trunc(height)))
                                             : image->GetHeight();
    // The rectangle covers the whole image in its own size; the requested size only goes to
    // Reload.
    properties->SetRectangle(0.0f, 0.0f, imageWidth, imageHeight);
    Texture* const texture = new Texture(properties);
    texture->SetDpyTexture(properties->CreateDpyTexture());
    texture->Reload(pixelWidth, pixelHeight);
    if (DPY::AbstractTexture* const bound = texture->GetDpyTexture())
        bound->SetFilter(DPY::ParseTextureFilter(filter));
    // Done once the texture is fully prepared. It claims the default slot for the user and marks
    // the default colours for renewal.
    SetDefaultTexture(texture);
}

void Frame::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    // The methods are registered for the class, without a frame at hand: the null pointer only
    // supplies the type, and each function gets its frame as first parameter.
    Frame* const self = nullptr;
    methods.RegisterObjectFunctor("SetAngle", self, &SetAngleLua);
    methods.RegisterObjectFunctor("GetAngle", self, &GetAngleLua);
    methods.RegisterObjectFunctor("SetZoom", self, &SetZoomLua);
    methods.RegisterObjectFunctor("GetZoom", self, &GetZoomLua);
    methods.RegisterObjectFunctor("MoveCenter", self, &MoveCenterLua);
    methods.RegisterObjectFunctor("GetCenter", self, &GetCenterLua);
    methods.RegisterObjectFunctor("SetCenter", self, &SetCenterLua);
    methods.RegisterObjectFunctor("GetTextureWidth", self, &GetTextureWidthLua);
    methods.RegisterObjectFunctor("GetTextureHeight", self, &GetTextureHeightLua);
    methods.RegisterObjectFunctor("SetTextureSet", self, &SetTextureSetLua);
    methods.RegisterObjectFunctor("SetDefaultTextureSet", self, &SetDefaultTextureSetLua);
    methods.RegisterObjectFunctor("HorizontalInvertUV", self, &HorizontalInvertUVLua);
    methods.RegisterObjectFunctor("SetFrameTextures", self, &SetFrameTexturesLua);
    methods.RegisterObjectFunctor("SetFrameTexture", self, &SetFrameTextureLua);
    methods.RegisterObjectFunctor("SetDisabledTexture", self, &SetDisabledTextureLua);
    methods.RegisterObjectFunctor("SetFocusTexture", self, &SetStateTextureLua<&Frame::SetFocusTexture>);
    methods.RegisterObjectFunctor("SetHoverTexture", self, &SetStateTextureLua<&Frame::SetHoverTexture>);
    methods.RegisterObjectFunctor("SetHoverFocusTexture", self, &SetStateTextureLua<&Frame::SetHoverFocusTexture>);
    methods.RegisterObjectFunctor("LoadFrameTexture", self, &LoadFrameTextureLua);
    methods.RegisterObjectFunctor("SetUnlockMinimumSize", self, &SetUnlockMinimumSizeLua);
}

} // namespace GUI
