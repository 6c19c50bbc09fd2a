#pragma once

#include <map>
#include <utility>

#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/sys/Symbol.h"

struct lua_State;

namespace GUI {

class FrameTextureSet;
class ParsedXML;
class Texture;

// The textured widget: one texture over its rectangle, chosen by its state
// from the current one of its named texture sets ("default" always exists),
// panned, zoomed, turned and mirrored. Its size follows its default texture
// unless unlocked.
class Frame : public Widget
{
public:
    using UVWindow = std::pair<SPM::V2d, SPM::V2d>;

    Frame();
    ~Frame() override;

    // Widget slots.
    void ResetToDefaults() override;
    void StyleApplied() override;
    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    void Draw() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "Frame"; }
    // The texture of the current state; subclasses add their own states.
    virtual const Texture* GetCurrentTexture() const;

    // Texture sets.
    static SYS::Symbol DefaultTextureSet();
    // Makes the named set current; a name without a set logs and shows "default".
    void SetTextureSet(SYS::Symbol name);
    void SetDefaultTextureSet() { SetTextureSet(DefaultTextureSet()); }
    SYS::Symbol GetTextureSet() const { return currentSetName; }
    FrameTextureSet* GetCurrentTextureSet() const { return currentSet; }
    bool HasTextureSet(SYS::Symbol name) const;
    // An empty set under the name, unless it has one.
    void AddTextureSet(SYS::Symbol name);
    // Stores the set (owned from now on) under the name; replacing the
    // current set makes the new one current.
    void InstallTextureSet(FrameTextureSet* set, SYS::Symbol name);
    // The "textureSet" property: a "textures" element read into a new set.
    static bool ReadTextureSetProperty(ParsedXML* document, Frame* frame, const XML::Element* value);
    // The frame's XML properties, into the factory's register; once.
    static void RegisterXMLProperties();

    // Slots of the current set; the user setters mark the slot, the
    // IfNotSetByUser ones change nothing once it is marked.
    void SetDefaultTexture(const Texture* texture);
    void SetDisabledTexture(const Texture* texture);
    void SetHoverTexture(const Texture* texture);
    void SetFocusTexture(const Texture* texture);
    void SetHoverFocusTexture(const Texture* texture);
    void SetDefaultTextureIfNotSetByUser(const Texture* texture);
    void SetDisabledTextureIfNotSetByUser(const Texture* texture);
    void SetHoverTextureIfNotSetByUser(const Texture* texture);
    void SetFocusTextureIfNotSetByUser(const Texture* texture);
    void SetHoverFocusTextureIfNotSetByUser(const Texture* texture);
    const Texture* GetDefaultTexture() const;
    const Texture* GetDisabledTexture() const;
    const Texture* GetHoverTexture() const;
    const Texture* GetFocusTexture() const;
    const Texture* GetHoverFocusTexture() const;
    // Marks all five slots set by user (Lua "SetTextureSet").
    void MarkTexturesSetByUser();
    void ResetDefaultColors();
    void ClearTexturesIfNotSetByUser();
    void ClearAppearanceIfNotSetByUser();

    // The shown part of the texture.
    void SetAngle(float degrees) { angle = degrees; }
    float GetAngle() const { return angle; }
    void SetZoom(float value) { zoom = value; }
    float GetZoom() const { return zoom; }
    void SetCenter(const SPM::V2d& value) { center = value; }
    const SPM::V2d& GetCenter() const { return center; }
    void MoveCenter(const SPM::V2d& delta)
    {
        center.x += delta.x;
        center.y += delta.y;
    }
    void HorizontalInvertUV();
    bool IsUInverted() const { return invertU; }
    void SetUnlockMinimumSize(bool value) { sizeUnlock = value; }
    bool GetUnlockMinimumSize() const { return sizeUnlock; }
    uint32_t GetTextureWidth() const;
    uint32_t GetTextureHeight() const;
    uint32_t GetTextureBlockWidth() const;
    uint32_t GetTextureBlockHeight() const;
    bool HasDefaultOrDisabledTexture() const;
    // The window of the texture shown around the point; (0, 0)-(0, 0)
    // without a texture.
    UVWindow ComputeUVForTexture(const SPM::V2d& point, const Texture* texture, float zoomFactor) const;

    // Drawing, for the frame and its subclasses: without a texture a
    // visible colour fills the rectangle.
    void RenderTextureRegion(const Texture* texture, const WidgetRect& rectangle, uint32_t colour,
                             const UVWindow& window) const;
    void RenderTexture(const Texture* texture, const WidgetRect& rectangle, uint32_t colour) const;
    void RenderTexture(const WidgetRect& rectangle, const Texture* texture) const;

    // Shows the texture of a copy of the properties, stretched to the size,
    // as the default texture; the frame owns that texture.
    void ShowTexture(const TextureProperties& properties, float width, float height);
    bool ShowsTexture() const { return shownTexture != nullptr; }
    // Null until a texture is shown.
    const TextureProperties* GetShownTexture() const;
    float GetShownWidth() const { return shownWidth; }
    float GetShownHeight() const { return shownHeight; }

    // "LoadFrameTexture": the file as the default texture, sized by the
    // options when given.
    void LoadFrameTexture(const std::string& path, float width, float height, bool widthGiven, bool heightGiven,
                          const std::string& filter);

private:
    enum eTextureSlot
    {
        eDefaultSlot,
        eDisabledSlot,
        eHoverSlot,
        eFocusSlot,
        eHoverFocusSlot,
        eSlotCount,
    };

    // Marks the layout when the shown texture's presence or size changed.
    class TextureChangeGuard;

    void StoreInSlot(eTextureSlot slot, const Texture* texture);
    void SetSlot(eTextureSlot slot, const Texture* texture);
    void SetSlotIfNotSetByUser(eTextureSlot slot, const Texture* texture);
    const Texture* GetSlot(eTextureSlot slot) const;
    void ResetColorsAndStretch();
    void ReplaceDefaultSetWithEmptyOne();
    void DeleteShownTexture();

    bool invertU = false;
    float angle = 0.0f;
    float zoom = 1.0f;
    SPM::V2d center{0.5f, 0.5f};
    FrameTextureSet* currentSet = nullptr;
    SYS::Symbol currentSetName;
    std::map<SYS::Symbol, FrameTextureSet*> textureSets;
    bool sizeUnlock = false;
    bool defaultColorsPending = false;
    bool slotSetByUser[eSlotCount] = {};
    Texture* shownTexture = nullptr;
    float shownWidth = 0.0f;
    float shownHeight = 0.0f;
};

} // namespace GUI
