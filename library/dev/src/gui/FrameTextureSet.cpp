/*
 * Chooses which texture of a set a widget shows, requests loading of the set's textures, and
 * builds the factory that ties XML property names to the set's slots. A null slot means the set
 * has nothing for that state, so selection moves on to a later choice. The loading list and the
 * factory each name the slots separately.
 */
#include "library/dev/src/gui/FrameTextureSet.h"

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"

namespace GUI {


namespace {

// The accessors are template arguments, so each slot gets its own policy type with its own
// SetByXml and WriteToXml.
template <auto Setter, auto Getter>
using SetTextureProperty =
    Registration::GuiBasePropertyPolicy<FrameTextureSet, Registration::LazyTextureTag, Setter, Getter,
                                        Registration::ePixmapKind>;

template <class Policy>
void AddSetProperty(FrameTextureSetFactory& factory, const char* propertyName)
{
    factory.AddProperty<FrameTextureSet>(propertyName, &Policy::SetByXml, &Policy::WriteToXml);
}

} // namespace

// The order of the tests is the priority. A disabled widget without disabledTexture is still
// tested for focus and hover. With focus and hover but no focusTexture, hoverFocusTexture is
// passed over and hoverTexture is tried. The result is null when the fallback is unset.
const Texture* FrameTextureSet::SelectStateTexture(const Widget& widget) const
{
    if (!widget.IsEnabled() && disabledTexture)
        return disabledTexture;
    if (widget.IsFocused() && focusTexture)
        return widget.IsHovered() && hoverFocusTexture ? hoverFocusTexture : focusTexture;
    if (widget.IsHovered() && hoverTexture)
        return hoverTexture;
    return texture;
}

void FrameTextureSet::RequestTextureLoads() const
{
    // Includes barTexture, which SelectStateTexture never returns.
    for (const Texture* const slot :
         {texture, disabledTexture, hoverTexture, focusTexture, hoverFocusTexture, barTexture})
        if (slot && slot->GetDpyTexture())
            slot->GetDpyTexture()->RequestLoad();
}

template <>
FrameTextureSetFactory* FrameTextureSetFactory::Instance()
{
    // Persists between calls, so the properties are added once, while the register entry below
    // runs on every call.
    static FrameTextureSetFactory* built = nullptr;
    if (!built) {
        built = new FrameTextureSetFactory(nullptr);
        built->SetName("GUI::FrameTextureSet");
        AddSetProperty<SetTextureProperty<&FrameTextureSet::SetDefaultTexture, &FrameTextureSet::GetDefaultTexture>>(
            *built, "texture");
        AddSetProperty<SetTextureProperty<&FrameTextureSet::SetDisabledTexture, &FrameTextureSet::GetDisabledTexture>>(
            *built, "disabledTexture");
        AddSetProperty<SetTextureProperty<&FrameTextureSet::SetHoverTexture, &FrameTextureSet::GetHoverTexture>>(
            *built, "hoverTexture");
        AddSetProperty<SetTextureProperty<&FrameTextureSet::SetFocusTexture, &FrameTextureSet::GetFocusTexture>>(
            *built, "focusTexture");
        AddSetProperty<
            SetTextureProperty<&FrameTextureSet::SetHoverFocusTexture, &FrameTextureSet::GetHoverFocusTexture>>(
            *built, "hoverFocusTexture");
        AddSetProperty<SetTextureProperty<&FrameTextureSet::SetBarTexture, &FrameTextureSet::GetBarTexture>>(
            *built, "barTexture");
    }
    // Style sheets name the class; screen files cannot create one as a widget.
    built->EnterIntoWidgetRegister();
    return built;
}

} // namespace GUI
