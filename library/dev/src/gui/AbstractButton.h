#pragma once

#include <cstdint>
#include <string>

#include <boost/signals2/shared_connection_block.hpp>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/WidgetText.h"

namespace GUI {

class AbstractFont;
class Texture;

// Base of buttons, check boxes, radio buttons and line edits: a frame with a
// pressed texture, a checked overlay, a padded caption and an optional
// checked state that a click toggles. The Lua method "ButtonIterator"
// visits the widgets of this class.
class AbstractButton : public Frame
{
public:
    AbstractButton();
    ~AbstractButton() override;

    // Widget slots.
    void ResetToDefaults() override;
    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    void Draw() override;
    void FinishLayout() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const Texture* GetCurrentTexture() const override;

    // Checked state; every change emits "changed()".
    bool IsCheckable() const { return checkable; }
    void SetCheckable(bool value);
    void SetCheckableIfNotCheckedByUser(bool value);
    bool IsChecked() const { return checked; }
    void SetChecked(bool value);
    void SetCheckedIfNotCheckedByUser(bool value);
    void Check();
    void Uncheck();
    void SwitchChecked();
    // Runs first among the "clicked()" handlers, and only while checkable.
    virtual void OnClicked();

    // Textures, owned by the texture handler.
    void SetPressedTexture(const Texture* texture);
    void SetCheckedTexture(const Texture* texture);
    void SetHoverCheckedTexture(const Texture* texture) { hoverCheckedTexture = texture; }
    const Texture* GetPressedTexture() const { return pressedTexture; }
    const Texture* GetCheckedTexture() const { return checkedTexture; }
    const Texture* GetHoverCheckedTexture() const { return hoverCheckedTexture; }
    // Lua's: marked as set by user when a texture results.
    void SetPressedTextureByUser(const Texture* texture);
    void SetCheckedTextureByUser(const Texture* texture);

    // Font and caption.
    void SetFontIfNotSetByUser(AbstractFont* font);
    // The font handler's font of that name, when it has one; marks in every case.
    void SetFontByName(const std::string& fontName);
    AbstractFont* GetFont() const { return captionLayout.GetFont(); }
    virtual const std::string& GetText() const { return captionLayout.GetUtf8Text(); }
    virtual const std::u16string& GetWideText() const { return wideCaption; }
    uint32_t GetTextLength() const { return uint32_t(GetWideText().size()); }
    virtual void SetText(const std::string& value);
    virtual void SetTextIfNotSetByUser(const std::string& value);
    virtual void SetWideText(const std::u16string& value);
    virtual void SetWideTextIfNotSetByUser(const std::u16string& value);
    bool IsTextSetByUser() const { return textSetByUser; }
    void SetTextAlignmentIfNotSetByUser(const std::string& alignment);
    void SetTextAlignment(const std::string& alignment);
    // Empty until an alignment was set.
    std::string GetTextAlignmentAsString() const;
    void AlignTextRight();
    void SetPadding(uint32_t value) { padding = value; }
    uint32_t GetPadding() const { return padding; }
    void SetPaddingWidth(bool value) { isPaddingWidth = value; }
    bool IsPaddingWidth() const { return isPaddingWidth; }
    void SetPaddingHeight(bool value) { isPaddingHeight = value; }
    bool IsPaddingHeight() const { return isPaddingHeight; }
    void SetUpdateSizeAfterText(bool value) { updateSizeAfterText = value; }
    bool GetUpdateSizeAfterText() const { return updateSizeAfterText; }

    // Layout and drawing.
    virtual WidgetRect GetTextRect();
    // Null: the text rectangle.
    virtual void PlaceText(const WidgetRect* rectangle = nullptr);
    virtual void RenderText();
    void RenderTextures(const WidgetRect& rectangle);
    virtual uint32_t ComputeWantedWidth(uint32_t maximumWidth);
    uint32_t GetHorizontalTextMargin() const { return horizontalTextMargin; }
    uint32_t GetVerticalTextMargin() const { return verticalTextMargin; }
    WidgetText& GetCaptionLayout() { return captionLayout; }

    // The button's XML properties, into the "GUI::AbstractButton" register; once.
    static void RegisterXMLProperties();

protected:
    uint32_t MeasureTextWidth(uint32_t maximumWidth);
    uint32_t MeasureTextHeight(uint32_t width);
    void ResetCaptionLayout();
    void BlockClicks(bool blocked);
    // Checkable as the program's, with clicks reaching OnClicked.
    void MakeCheckableByDefault()
    {
        checkable = true;
        checkableSetByUser = true;
        BlockClicks(false);
    }

private:
    void StoreChecked(bool value);
    void SetCheckableDefault();
    // The caption layout keeps the UTF-8 copy.
    void StoreCaption(const std::u16string& wide);

    boost::signals2::connection clickConnection;
    boost::signals2::shared_connection_block clickBlock;
    const Texture* checkedTexture = nullptr;
    const Texture* hoverCheckedTexture = nullptr;
    const Texture* pressedTexture = nullptr;
    std::u16string wideCaption;
    WidgetText captionLayout;
    uint32_t horizontalTextMargin = 0;
    uint32_t verticalTextMargin = 0;
    bool isPaddingWidth = true;
    bool isPaddingHeight = true;
    uint32_t padding = 0;
    int32_t verticalAlignment = 0;
    int32_t horizontalAlignment = 0;
    bool checkable = false;
    bool checked = false;
    bool textSetByUser = false;
    bool pressedTextureSetByUser = false;
    bool checkedTextureSetByUser = false;
    bool fontSetByUser = false;
    bool alignmentSetByUser = false;
    bool checkedSetByUser = false;
    bool checkableSetByUser = false;
    bool updateSizeAfterText = false;
};

// A push button: textures, then the caption.
class Button : public AbstractButton
{
public:
    void Draw() override;
    const char* GetLuaClassName() const override { return "Button"; }
};

// Textures only, sized by its current texture.
class ToolButton : public AbstractButton
{
public:
    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    const char* GetLuaClassName() const override { return "ToolButton"; }
};

} // namespace GUI
