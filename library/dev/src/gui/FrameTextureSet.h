#pragma once

#include <string>

#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/XMLFactory.h"

namespace GUI {

class Texture;

// The textures of one look of a frame: a default texture, the textures of
// the disabled, hovered, focused and hovered-and-focused states, and the
// bar of progress bars. The textures belong to the texture handler; the set
// belongs to its frame.
class FrameTextureSet : public AbstractResource
{
public:
    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    const XML::Element* GetElement() const { return element; }
    void SetElement(const XML::Element* value) { element = value; }

    void SetDefaultTexture(const Texture* value) { texture = value; }
    const Texture* GetDefaultTexture() const { return texture; }
    void SetDisabledTexture(const Texture* value) { disabledTexture = value; }
    const Texture* GetDisabledTexture() const { return disabledTexture; }
    void SetHoverTexture(const Texture* value) { hoverTexture = value; }
    const Texture* GetHoverTexture() const { return hoverTexture; }
    void SetFocusTexture(const Texture* value) { focusTexture = value; }
    const Texture* GetFocusTexture() const { return focusTexture; }
    void SetHoverFocusTexture(const Texture* value) { hoverFocusTexture = value; }
    const Texture* GetHoverFocusTexture() const { return hoverFocusTexture; }
    void SetBarTexture(const Texture* value) { barTexture = value; }
    const Texture* GetBarTexture() const { return barTexture; }

    // The texture the widget's state shows; never the bar.
    const Texture* SelectStateTexture(const Widget& widget) const;
    // Asks the display layer to load each of the six textures.
    void RequestTextureLoads() const;

private:
    std::string name;
    const Texture* texture = nullptr;
    const Texture* disabledTexture = nullptr;
    const Texture* hoverTexture = nullptr;
    const Texture* focusTexture = nullptr;
    const Texture* hoverFocusTexture = nullptr;
    const Texture* barTexture = nullptr;
    const XML::Element* element = nullptr;
};

// "GUI::FrameTextureSet": known to style sheets, not a widget class.
using FrameTextureSetFactory = XMLFactory<FrameTextureSet, EmptyRegister<FrameTextureSet>, FrameTextureSet>;

template <>
FrameTextureSetFactory* FrameTextureSetFactory::Instance();

} // namespace GUI
