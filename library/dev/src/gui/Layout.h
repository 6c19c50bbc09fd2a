#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/gui/LayoutItem.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/Container.h"

struct lua_State;

namespace LuaPlus {
class LuaObject;
}

namespace GUI {

class Container;
class Layout;
class ParsedXML;

namespace implementation {
class AbstractStyle;
}

// The item that places one widget. Item and widget link each other; the
// item does not own the widget.
class LayoutWidgetItem : public LayoutItem
{
public:
    explicit LayoutWidgetItem(Widget* widget);
    ~LayoutWidgetItem() override;

    void DetachFromOwner(Layout& layout) override;
    void Animate(float seconds) override;
    int32_t GetHorizontalStretch() const override;
    int32_t GetVerticalStretch() const override;
    int32_t ComputeWidth(int32_t available) override;
    int32_t ComputeHeight(int32_t available) override;
    void Cut(int32_t lineOrigin, int32_t position, int32_t top, int32_t lineWidth,
             std::vector<LayoutItem*>& pieces) override;
    bool IsCuttable() const override;
    void SetItemVisible(bool visible) override;
    void ReleaseWidget() override;
    bool ReleaseIfCutFrom(LayoutItem* piece) override;
    int32_t SetHorizontalGeometry(int32_t x, int32_t width) override;
    int32_t SetVerticalGeometry(int32_t y, int32_t height) override;
    bool IsCollapsed() const override;
    void ResetProperties() override;
    void ApplyProperties() override;
    void ReloadProperties() override;
    void AttachToLayout(LayoutItem* layout) override;
    void AttachToLayoutWithoutRecompute(LayoutItem* layout) override;

    Widget* GetWidget() const { return widget; }
    // Moves the widget here from the item that held it.
    void SetWidget(Widget* value);
    // Called by the widget when it drops its link to this item.
    void ForgetWidget(Widget* value)
    {
        if (widget == value)
            widget = nullptr;
    }

private:
    // The owner of the layout this item is attached to, as a container.
    Container* GetOwnerContainer() const;

    Widget* widget = nullptr;
};

// A piece of a widget that a flowing layout split; the piece widget is the
// item's widget.
class LayoutWidgetCutItem : public LayoutWidgetItem
{
public:
    LayoutWidgetCutItem(Widget* piece, LayoutItem* source) : LayoutWidgetItem(piece), cutSource(source) {}
    LayoutItem* GetCutSource() const override { return cutSource; }
    void SetCutSource(LayoutItem* value) { cutSource = value; }

private:
    LayoutItem* cutSource;
};

// Empty room in a layout; screen files name it "GUI::Spacer". Its size hint
// is the measured size, its size limit the maximum size.
class LayoutSpacerItem : public LayoutItem, public AbstractResource
{
public:
    enum eOrientation : int32_t
    {
        eVertical = 0,
        eHorizontal = 1,
    };

    void Animate(float) override {}
    int32_t GetHorizontalStretch() const override { return orientation == eHorizontal ? stretch : 0; }
    int32_t GetVerticalStretch() const override { return orientation == eVertical ? stretch : 0; }
    int32_t ComputeWidth(int32_t) override { return GetMeasuredWidth(); }
    int32_t ComputeHeight(int32_t) override { return GetMeasuredHeight(); }
    void ResetProperties() override {}
    // The factory hands the owner over; a spacer has no use for it.
    virtual void SetOwner(Widget*) {}

    void SetOrientation(int32_t value) { orientation = value == eHorizontal ? eHorizontal : eVertical; }
    int32_t GetOrientation() const { return orientation; }
    void SetStretch(int32_t value);
    int32_t GetStretch() const { return stretch; }
    implementation::AbstractStyle* GetStyle() const { return style; }
    implementation::AbstractStyle* GetStyleCategory() const { return styleCategory; }
    void PreReadProperties(ParsedXML* document, const XML::Element* element);

private:
    int32_t orientation = eVertical;
    int32_t stretch = 1;
    implementation::AbstractStyle* styleCategory = nullptr;
    implementation::AbstractStyle* style = nullptr;
};

// Places the items of its owner container; a layout can itself be an item
// of another, and shares its top layout's owner. Concrete layouts hold and
// own the items. Changes never relayout at once: they mark the owner dirty.
class Layout : public LayoutItem, public AbstractResource
{
public:
    Layout();
    ~Layout() override;

    // LayoutItem overrides.
    void Animate(float seconds) override;
    int32_t GetHorizontalStretch() const override { return horizontalStretch; }
    int32_t GetVerticalStretch() const override { return verticalStretch; }
    void LoadItems(ParsedXML& document, Widget* owner, const XML::Element* element) override;
    void ResetProperties() override;
    void ApplyProperties() override;
    void AttachToLayout(LayoutItem* layout) override;
    void AttachToLayoutWithoutRecompute(LayoutItem* layout) override;

    // The item interface, in slot order.
    virtual uint32_t GetSize() const = 0;
    virtual LayoutItem* GetItem(uint32_t index) const = 0;
    virtual void AddItem(LayoutItem* item) = 0;
    virtual void AddItemFromXml(LayoutItem* item, const XML::Element* itemElement);
    virtual void AddItemWithoutRecompute(LayoutItem* item) = 0;
    virtual void MoveItem(LayoutItem* item, uint32_t index) = 0;
    // The item is neither destroyed nor detached.
    virtual void RemoveItem(LayoutItem* item) = 0;
    virtual void ReadItems(ParsedXML& document, Widget* owner, const XML::Element* layoutElement) = 0;
    virtual void SetOwner(Widget* value) { owner = value; }
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& methods);
    // The key of the class's Lua method table.
    virtual std::string GetClassName() const = 0;

    void SetLeftMargin(int32_t value);
    void SetRightMargin(int32_t value);
    void SetTopMargin(int32_t value);
    void SetBottomMargin(int32_t value);
    void SetMargin(int32_t value);
    void SetSpacing(int32_t value);
    int32_t GetLeftMargin() const { return leftMargin; }
    int32_t GetRightMargin() const { return rightMargin; }
    int32_t GetTopMargin() const { return topMargin; }
    int32_t GetBottomMargin() const { return bottomMargin; }
    int32_t GetSpacing() const { return spacing; }
    // The getter paired with SetMargin.
    int32_t GetNothing() const { return 0; }
    // Negative and large values become 255.
    void SetHorizontalStretch(int32_t value);
    void SetVerticalStretch(int32_t value);

    Widget* GetOwner() const { return owner; }
    Container* GetOwnerContainer() const;
    void SetOwnerAndAttach(Widget* value);
    // Marks the owner's layout dirty unless it or an ancestor is collapsed.
    void MarkOwnerDirty() const;

    // Resolves styleName and styleCategory.
    void PreReadProperties(ParsedXML* document, const XML::Element* element);
    implementation::AbstractStyle* GetStyle() const { return style; }
    implementation::AbstractStyle* GetStyleCategory() const { return styleCategory; }
    const std::string& GetStyleName() const { return styleName; }
    const std::string& GetStyleCategoryName() const { return styleCategoryName; }

    // Whether the item is a layout not yet destroyed: removed items keep
    // their parent link, which may outlive the parent.
    static bool IsLive(const LayoutItem* item);

    // A new table with "__object" and a metatable over the class's methods;
    // nil for a null layout.
    static void PushToLua(lua_State* L, Layout* layout);
    // The layout of a table's "__object", null otherwise.
    static Layout* GetFromLua(lua_State* L, int index);

protected:
    // Category, style, then the element through the "GUI::Layout" register.
    void ApplyOwnProperties();
    // The same through a subclass's own register.
    template <class Register, class T>
    void ApplyOwnPropertiesThrough(Register& classRegister, T* self)
    {
        ApplyCategoryAndStyle();
        if (GetDocument() && GetElement())
            classRegister.ReadProperties(GetDocument(), self, GetElement());
    }
    void ApplyCategoryAndStyle();

private:
    // The layouts Lua tables may still name.
    static void EnterLive(const LayoutItem* layout);
    static void LeaveLive(const LayoutItem* layout);

    int32_t leftMargin = 0;
    int32_t rightMargin = 0;
    int32_t topMargin = 0;
    int32_t bottomMargin = 0;
    int32_t spacing = 0;
    Widget* owner = nullptr;
    int32_t horizontalStretch = 0;
    int32_t verticalStretch = 0;
    implementation::AbstractStyle* styleCategory = nullptr;
    implementation::AbstractStyle* style = nullptr;
    std::string styleName;
    std::string styleCategoryName;
};

} // namespace GUI
