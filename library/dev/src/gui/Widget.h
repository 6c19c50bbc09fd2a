#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/gui/AnimationHandler.h"
#include "library/dev/src/gui/StateColorSet.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

struct lua_State;

namespace SND { class AbstractSound; }
namespace XML { class Element; }

namespace GUI {

class Container;
class LayoutItem;
class LayoutWidgetItem;
class ParsedXML;
class Root;
class StyleApplier;
class TabStopLocator;

namespace implementation {
class AbstractStyle;
class StyleCategory;
} // namespace implementation

// Everything a screen file can create.
class AbstractResource
{
public:
    virtual ~AbstractResource() = default;
};

struct WidgetRect
{
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Base of every visible element of the GUI: its place in the tree, its
// geometry, its state flags with their set-by-user marks, its size
// constraints, colours, named signals and its Lua table.
class Widget : public AbstractResource, public virtual LuaPlus::Bound
{
public:
    using PlainSlot = std::function<void(Widget*)>;
    using XYSlot = std::function<void(Widget*, int32_t, int32_t)>;
    using MouseButtonSlot = std::function<void(Widget*, int32_t)>;
    using XYMouseButtonSlot = std::function<void(Widget*, int32_t, int32_t, int32_t)>;
    using TwoWidgetsSlot = std::function<void(Widget*, Widget*)>;
    using StringSlot = std::function<void(Widget*, const std::string&)>;
    using HitTest = std::function<bool(const Widget*, int32_t, int32_t)>;

    static constexpr uint32_t kMaximumSize = 66666;

    Widget();
    ~Widget() override;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // A widget deleted inside one of its own signals is torn down at once,
    // but its memory lives until the outermost emission returns.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory);

    // Virtual interface, in slot order.
    virtual void DestroyChildren() {}
    virtual const std::vector<Widget*>* GetChildren() const { return nullptr; }
    virtual void SetFocused(bool requested);
    virtual void UpdateHover(int32_t x, int32_t y);
    virtual void UpdateGlobalGeometry();
    virtual void UpdateMouseCursor() {}
    virtual void HandleFocusedInput() {}
    virtual Root* GetRoot() const;
    virtual void PreReadProperties(ParsedXML* document, const XML::Element* element);
    virtual void Restyle();
    virtual void ResetToDefaults();
    virtual void StyleApplied() {}
    virtual void SetWidthIfStretchable(uint32_t width);
    virtual void SetHeightIfStretchable(uint32_t height);
    virtual void ComputeWidth(uint32_t maximumWidth) = 0;
    virtual void ComputeHeight(uint32_t maximumHeight) = 0;
    virtual void SetParent(Widget* value);
    virtual void ApplyStyleLayers();
    virtual void BeginChanges();
    virtual void EndChanges();
    virtual void FlushPendingSignals();
    virtual void CopyChangeCounter(const Widget& other);
    virtual void Draw() = 0;
    virtual void AnimateSignals(float seconds);
    virtual void AnimateSelf(float) {}
    virtual void FinishLayout();
    virtual void LayoutRecomputed() {}
    virtual bool CanBeDivided() const { return false; }
    virtual void Divide(int32_t, int32_t, int32_t, int32_t, std::vector<Widget*>&) {}
    virtual void RefreshColors();
    virtual void StateChanged();
    virtual void NotifyVisibilityChanged();
    virtual void NotifyCollapsedChanged();
    virtual void RegisterClassLuaMethods(LuaPlus::LuaObject&) {}
    virtual const char* GetLuaClassName() const = 0;
    virtual bool HasAnimationSlots() const;

    // Names and document.
    const std::string& GetName() const { return name; }
    // The Lua "SetWidgetName"; Lua "SetName" also applies the style.
    void SetName(const std::string& value) { name = value; }
    ParsedXML* GetDocument() const { return document; }
    // The widget holds its file (ParsedXML::Hold).
    void SetDocument(ParsedXML* value);
    const XML::Element* GetElement() const { return element; }
    void SetElement(const XML::Element* value) { element = value; }
    StyleApplier* GetStyleApplier() const { return styleApplier; }
    // Owned by the widget.
    void SetStyleApplier(StyleApplier* value);
    const std::string& GetStyleName() const { return styleName; }
    const std::string& GetStyleCategoryName() const { return styleCategoryName; }
    // As the document resolved them; null when none was found.
    implementation::AbstractStyle* GetStyle() const { return style; }
    implementation::StyleCategory* GetStyleCategory() const { return styleCategory; }
    // Not owned; the document gives it.
    void SetTabStop(TabStopLocator* value) { tabStop = value; }
    TabStopLocator* GetTabStop() const { return tabStop; }

    // Hierarchy.
    Widget* GetParent() const { return parent; }
    Container* GetParentContainer() const;
    void DetachFromParent();
    void RemoveFromParent();
    void MoveToRoot();
    void BringToTop();
    void PushToBack();
    Widget* FindFocusedChild();
    LayoutWidgetItem* GetLayoutItem() const { return layoutItem; }
    void SetLayoutItem(LayoutWidgetItem* item);
    // The layout deleted the item.
    void ForgetLayoutItem(LayoutItem* item);

    // The widget itself, then its descendants depth first, whose whole name
    // matches the regular expression (Perl syntax); null when none does. A
    // pattern that does not compile is reported and gives null.
    Widget* Find(const std::string& pattern);
    // The first such widget that is a T; finding none is reported too.
    template <class T>
    T* Find(const std::string& pattern)
    {
        return static_cast<T*>(FindMatching(pattern, [](Widget* w) { return dynamic_cast<T*>(w) != nullptr; }, true));
    }

    // States along the ancestors.
    bool IsSelfVisible() const { return visible; }
    bool IsSelfEnabled() const { return enabled; }
    bool IsSelfCollapsed() const { return collapsed; }
    bool IsVisible() const;
    bool IsEnabled() const;
    bool IsCollapsed() const;
    bool CanBeFocused() const { return focusable && IsEnabled() && IsVisible(); }
    bool IsPressable() const { return pressable && IsVisible(); }
    bool IsSetAsPressable() const { return pressable; }
    bool IsSetAsFocusable() const { return focusable; }
    bool IsFocused() const { return focused; }
    bool IsHovered() const { return hovered; }
    bool IsPressed() const { return pressed; }
    bool IsVisibleAndEnabled() const { return IsVisible() && IsEnabled(); }
    bool IsBlockingHoverToSiblings() const { return blockingHoverToSiblings; }
    bool IsScrollable() const { return scrollable; }
    bool IsHiddenByExclusiveContent() const { return hiddenByExclusiveContent; }
    void SetHiddenByExclusiveContent(bool value) { hiddenByExclusiveContent = value; }

    // User setters mark the value as the program's: documents, styles and
    // defaults (the IfNotSetByUser forms) no longer change it.
    void SetVisibility(bool value);
    void SetVisibleIfNotSetByUser(bool value);
    void Show() { SetVisibility(true); }
    // SetVisibility, then "visibility_changed()" exactly once: a change on
    // screen reports itself, an unchanged screen is told all the same.
    void SetVisibilityAndNotify(bool value);
    void Hide() { SetVisibility(false); }
    void SwitchVisibility() { SetVisibility(!visible); }
    // The common end of every visibility setter; no mark.
    void SetVisible(bool value);
    void SetEnabled(bool value);
    void SetEnabledIfNotSetByUser(bool value);
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }
    void SwitchEnabled() { SetEnabled(!enabled); }
    void SetCollapsed(bool value);
    void SetCollapsedIfNotSetByUser(bool value);
    void SwitchCollapsed() { SetCollapsed(!collapsed); }
    bool IsVisibleSetByUser() const { return visibleSetByUser; }
    bool IsEnabledSetByUser() const { return enabledSetByUser; }
    bool IsCollapsedSetByUser() const { return collapsedSetByUser; }
    void SetFocusable(bool value) { focusable = value; }
    void SetPressable(bool value) { pressable = value; }
    void SetBlockingHoverToSiblings(bool value) { blockingHoverToSiblings = value; }
    void SetScrollable(bool value) { scrollable = value; }
    void SetReverseLocalX(bool value) { reverseLocalX = value; }
    bool IsReversingLocalX() const;

    // Geometry.
    void SetPosition(int32_t x, int32_t y);
    void SetX(int32_t x);
    void SetY(int32_t y);
    void Translate(int32_t dx, int32_t dy);
    // Documents and styles place a widget only until the program does.
    void SetPositionIfNotSetByUser(int32_t x, int32_t y);
    bool IsPositionSetByUser() const { return positionSetByUser; }
    const WidgetRect& GetGeometry() const { return geometry; }
    WidgetRect GetEffectiveGeometry() const;
    // After bringing a dirty layout up to date.
    int32_t GetX();
    int32_t GetY();
    uint32_t GetWidth();
    uint32_t GetHeight();
    const WidgetRect& GetGlobalRect();
    int32_t GlobalPositionX();
    int32_t GlobalPositionY();
    void GlobalToLocal(int32_t& x, int32_t& y);
    void GetMousePositionInWidget(int32_t& x, int32_t& y);
    bool IsInsideLocal(int32_t x, int32_t y) const;
    bool IsInsideGlobal(int32_t x, int32_t y);
    void MarkAsDirtyUpToRoot();
    bool IsGlobalGeometryDirty() const { return globalGeometryDirty; }
    void MarkGlobalGeometryDirty() { globalGeometryDirty = true; }
    // Owned by the widget.
    void SetHitTest(const HitTest& test);

    // Size constraints and layout marking.
    void SetMinimumSize(uint32_t width, uint32_t height);
    void SetMinimumSizeIfNotSetByUser(uint32_t width, uint32_t height);
    void SetMinWidth(uint32_t width);
    void SetMinHeight(uint32_t height);
    void ChangeSize(int32_t dw, int32_t dh);
    void SetMaximumSize(uint32_t width, uint32_t height);
    void SetMaxWidth(uint32_t width);
    void SetMaxHeight(uint32_t height);
    void SetHStretch(uint32_t factor);
    void SetVStretch(uint32_t factor);
    void SetStretchIfNotSetByUser(uint32_t h, uint32_t v);
    void SetClampedWidth(uint32_t w);
    void SetClampedHeight(uint32_t h);
    uint32_t GetMinimumWidth() const { return minimumWidth; }
    uint32_t GetMinimumHeight() const { return minimumHeight; }
    uint32_t GetMaximumWidth() const { return maximumWidth; }
    uint32_t GetMaximumHeight() const { return maximumHeight; }
    uint32_t GetHStretch() const { return hStretch; }
    uint32_t GetVStretch() const { return vStretch; }
    bool IsMinimumSizeSetByUser() const { return minimumSizeSetByUser; }
    bool IsStretchSetByUser() const { return stretchSetByUser; }
    bool IsWidthFixed() const { return maximumWidth == geometry.width && geometry.width == minimumWidth; }
    bool IsHeightFixed() const { return maximumHeight == geometry.height && geometry.height == minimumHeight; }
    void MarkAsDirtyLayoutEvenIfCollapsed();
    void MarkAsDirtyLayout();
    void MarkAsDirtyParent();
    void SizeConstraintsChanged();
    bool HasDirtyLayout() const;
    void RecomputeLayoutNow();
    void RecomputeLayoutIfDirty();
    bool IsLayoutDirty() const { return layoutDirty; }
    bool HasDirtyChild() const { return hasDirtyChild; }

    // Drawing.
    bool IsDrawable() const;
    void RenderIfVisible();
    void RenderChild();
    // A flat quad in the window handler's drawing space.
    static void DrawColouredRectangle(uint32_t colour, const WidgetRect& rectangle);

    // Change batches and notifications.
    int32_t GetChangeCounter() const { return changeCounter; }
    void NotifyChanged();

    // Colours: the IfNotSetByUser setters of documents and styles, the
    // user setters of the program and the per-state getters.
    StateColorSet& GetColorSet() { return colorSet; }
    StateColorSet& GetTextColorSet() { return textColorSet; }
    uint32_t GetCurrentColor() const { return colorSet.GetEffectiveColor(); }
    uint32_t GetUserColorFlags() const { return userColorFlags; }
    // Both colour sets and their set-by-user marks, as the other has them.
    void CopyColors(const Widget& other)
    {
        colorSet = other.colorSet;
        textColorSet = other.textColorSet;
        userColorFlags = other.userColorFlags;
    }
    void SetEnabledColorIfNotSetByUser(uint32_t colour);
    void SetDisabledColorIfNotSetByUser(uint32_t colour);
    void SetHoveredEnabledColorIfNotSetByUser(uint32_t colour);
    void SetHoveredDisabledColorIfNotSetByUser(uint32_t colour);
    void SetFocusedColorIfNotSetByUser(uint32_t colour);
    void SetFocusedHoveredColorIfNotSetByUser(uint32_t colour);
    void SetPressedColorIfNotSetByUser(uint32_t colour);
    void SetTextColorIfNotSetByUser(uint32_t colour);
    void SetDisabledTextColorIfNotSetByUser(uint32_t colour);
    void SetHoveredEnabledTextColorIfNotSetByUser(uint32_t colour);
    void SetHoveredDisabledTextColorIfNotSetByUser(uint32_t colour);
    void SetFocusedTextColorIfNotSetByUser(uint32_t colour);
    void SetFocusedHoveredTextColorIfNotSetByUser(uint32_t colour);
    void SetPressedTextColorIfNotSetByUser(uint32_t colour);
    void SetDefaultEnabledColorIfNotSetByUser(uint32_t colour);
    void SetDefaultDisabledColorIfNotSetByUser(uint32_t colour);
    void SetEnabledColor(uint32_t colour);
    void SetDisabledColor(uint32_t colour);
    void SetTextColor(uint32_t colour);
    uint32_t GetEnabledColor() const { return colorSet.LookUp(StateColorSet::eEnabled); }
    uint32_t GetDisabledColor() const { return colorSet.LookUp(StateColorSet::eDisabled); }
    uint32_t GetHoveredEnabledColor() const { return colorSet.LookUp(StateColorSet::eHoveredEnabled); }
    uint32_t GetHoveredDisabledColor() const { return colorSet.LookUp(StateColorSet::eHoveredDisabled); }
    uint32_t GetFocusedColor() const { return colorSet.LookUp(StateColorSet::eFocused); }
    uint32_t GetFocusedHoveredColor() const { return colorSet.LookUp(StateColorSet::eFocusedHovered); }
    uint32_t GetPressedColor() const { return colorSet.LookUp(StateColorSet::ePressed); }
    uint32_t GetTextColor() const { return textColorSet.GetEffectiveColor(); }
    uint32_t GetDisabledTextColor() const { return textColorSet.LookUp(StateColorSet::eDisabled); }
    uint32_t GetHoveredEnabledTextColor() const { return textColorSet.LookUp(StateColorSet::eHoveredEnabled); }
    uint32_t GetHoveredDisabledTextColor() const { return textColorSet.LookUp(StateColorSet::eHoveredDisabled); }
    uint32_t GetFocusedTextColor() const { return textColorSet.LookUp(StateColorSet::eFocused); }
    uint32_t GetFocusedHoveredTextColor() const { return textColorSet.LookUp(StateColorSet::eFocusedHovered); }
    uint32_t GetPressedTextColor() const { return textColorSet.LookUp(StateColorSet::ePressed); }

    // Sounds, not owned.
    void SetClickedSound(SND::AbstractSound* sound) { clickedSound = sound; }
    void SetClickedDisabledSound(SND::AbstractSound* sound) { clickedDisabledSound = sound; }
    void SetHoverSound(SND::AbstractSound* sound) { hoverSound = sound; }
    void SetDropSound(SND::AbstractSound* sound) { dropSound = sound; }
    SND::AbstractSound* ClickedSound() const { return clickedSound; }
    SND::AbstractSound* ClickedDisabledSound() const { return clickedDisabledSound; }
    SND::AbstractSound* HoverSound() const { return hoverSound; }
    SND::AbstractSound* DropSound() const { return dropSound; }

    // Tooltip.
    void SetTooltip(const std::string& utf8);
    const std::string& GetTooltip() const { return tooltipText; }
    const std::u16string& GetDisplayedTooltip() const { return tooltip; }
    void SetTooltipDisplayDelayInMs(uint32_t ms);
    uint32_t GetTooltipDisplayDelayInMs() const;
    void SetUseTooltipConnection(bool value) { useTooltipConnections = value; }
    bool GetUseTooltipConnection() const { return useTooltipConnections; }

    // Animation.
    void SetAnimated(bool value);
    void SetAnimatedIfNotSetByUser(bool value);
    bool IsSetAsAnimated() const { return animation.IsSetAsAnimated(); }
    void SetAnimationDelayInMs(uint32_t ms);
    uint32_t GetAnimationDelayInMs() const;
    void Animate(float seconds);
    AnimationHandler& GetAnimationHandler() { return animation; }

    // Styles.
    void ApplyStyle(const std::string& styleName);
    // Lua "SetName" and "SetNameAndStyle".
    void SetNameAndStyle(const std::string& value);

    // Named signals: emitters.
    void Call(const std::string& signal);
    void CallAs(const std::string& signal, Widget* other);
    void CallWithOriginalWidget(const std::string& signal, Widget* other);
    void CallXY(const std::string& signal, int32_t x, int32_t y);
    void CallMouseButton(const std::string& signal, int32_t button);
    void CallXYMouseButton(const std::string& signal, int32_t x, int32_t y, int32_t button);
    void CallString(const std::string& signal, const std::string& text);
    // Native connections.
    boost::signals2::connection Connect(const std::string& signal, const PlainSlot& slot);
    boost::signals2::connection Connect(const std::string& signal, const std::function<void()>& slot);
    boost::signals2::connection ConnectXY(const std::string& signal, const XYSlot& slot);
    boost::signals2::connection ConnectMouseButton(const std::string& signal, const MouseButtonSlot& slot);
    boost::signals2::connection ConnectXYMouseButton(const std::string& signal, const XYMouseButtonSlot& slot);
    boost::signals2::connection ConnectTwoWidgets(const std::string& signal, const TwoWidgetsSlot& slot);
    boost::signals2::connection ConnectString(const std::string& signal, const StringSlot& slot);
    boost::signals2::connection ConnectOnAnimate(const AnimationHandler::Slot& slot);
    // Lua connections: nil and nothing connected when f is no function;
    // otherwise a connection object in the state.
    LuaPlus::LuaObject Connect(const std::string& signal, const LuaPlus::LuaObject& f, LuaPlus::LuaState* state);
    LuaPlus::LuaObject ConnectXY(const std::string& signal, const LuaPlus::LuaObject& f, LuaPlus::LuaState* state);
    LuaPlus::LuaObject ConnectMouseButton(const std::string& signal, const LuaPlus::LuaObject& f,
                                          LuaPlus::LuaState* state);
    LuaPlus::LuaObject ConnectXYMouseButton(const std::string& signal, const LuaPlus::LuaObject& f,
                                            LuaPlus::LuaState* state);
    LuaPlus::LuaObject ConnectTwoWidgets(const std::string& signal, const LuaPlus::LuaObject& f,
                                         LuaPlus::LuaState* state);
    LuaPlus::LuaObject ConnectString(const std::string& signal, const LuaPlus::LuaObject& f,
                                     LuaPlus::LuaState* state);
    LuaPlus::LuaObject ConnectOnAnimate(const LuaPlus::LuaObject& f, LuaPlus::LuaState* state);
    // Connections by the vocabulary's kind of the name (0 to 6).
    LuaPlus::LuaObject ConnectByKind(int kind, const std::string& signal, const LuaPlus::LuaObject& f,
                                     LuaPlus::LuaState* state);
    // Whether the named signal of that kind exists (something connected).
    bool HasSignal(int kind, const std::string& signal) const;
    bool HasConnections(int kind, const std::string& signal) const;
    std::size_t GetSignalCount() const;
    void DisconnectAllSignals();
    bool IsInSignal() const { return inSignal; }
    // The plain signals' Lua adapter: f gets the widget's table; a value
    // that is no function is logged with the call stack.
    static void CallLuaFunction(Widget* widget, const LuaPlus::LuaObject& f);

    // Focus, hover, presses and clicks.
    static void MoveFocus(Widget* newWidget, Widget* oldWidget);
    void NotifyFocusChanged();
    void SetHovered(bool value);
    void Press(int32_t x, int32_t y, int32_t button);
    void Release(int32_t button, int32_t x, int32_t y);
    void EmitClick(int32_t button);
    void DoubleClick(int32_t button, int32_t x, int32_t y);
    bool Click(int32_t button);
    void EmitMouseMove(int32_t x, int32_t y);
    bool CanReceiveDroppedFiles() const;
    void DropFiles(const std::vector<std::string>& paths);

    // Logs the message with the widget's name at ERROR on "Quarrow.GUI".
    void ReportWidgetError(const std::string& message) const;

protected:
    // The held signals in their order, for classes holding one of their own
    // between them: visibility and collapse first, "changed()" last.
    void FlushPendingStateSignals();
    void FlushPendingChangedSignal();

public:

    // Lua face: the widget's table in that state ("__object", "__widget"),
    // created on first request with its class method table; without a
    // state the root's state is taken; nil when there is neither.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state = nullptr);
    // The base methods into a class method table.
    static void RegisterLuaMethods(LuaPlus::LuaObject& methods);
    // The pushed widget made by LoadFromXML, or nil.
    LuaPlus::LuaObject LoadFromXML(const std::string& widgetName, LuaPlus::LuaState* state);

protected:
    class EmissionGuard;
    friend class EmissionGuard;

    // Holds back the freeing of widgets deleted meanwhile, so that code that
    // goes on after a signal never touches freed memory.
    class DeferredFreeScope
    {
    public:
        DeferredFreeScope() { Widget::EnterEmission(); }
        ~DeferredFreeScope() { Widget::LeaveEmission(); }
        DeferredFreeScope(const DeferredFreeScope&) = delete;
        DeferredFreeScope& operator=(const DeferredFreeScope&) = delete;
    };

    // While it lives the widget's global rectangle is read as it stands: its
    // children read it while it updates it, and a layout that stays dirty
    // (marked under a collapsed ancestor) would have them update it again.
    class GlobalGeometryUpdate
    {
    public:
        explicit GlobalGeometryUpdate(Widget& owner) : widget(owner), was(owner.updatingGlobalGeometry)
        {
            owner.updatingGlobalGeometry = true;
        }
        ~GlobalGeometryUpdate() { widget.updatingGlobalGeometry = was; }
        GlobalGeometryUpdate(const GlobalGeometryUpdate&) = delete;
        GlobalGeometryUpdate& operator=(const GlobalGeometryUpdate&) = delete;

    private:
        Widget& widget;
        const bool was;
    };

    Widget* FindMatching(const std::string& pattern, const std::function<bool(Widget*)>& accept, bool reportMissing);
    // For classes that size themselves.
    void SetGeometrySize(uint32_t width, uint32_t height)
    {
        geometry.width = width;
        geometry.height = height;
    }

public:
    struct SignalTables;

private:

    // Emissions of every widget nest; memory freed inside one waits for the
    // outermost to return.
    static void EnterEmission();
    static void LeaveEmission();
    static void RetireSignalTables(SignalTables* tables);

    void UpdateColorSetStates(StateColorSet& set, uint32_t parentColour);
    void InvalidateLuaTable();
    void MarkAnimatedDescendantsDirty();
    void StoreCollapsed(bool value);
    void StoreEnabled(bool value);
    void StoreAnimated(bool value);
    bool SetColorIfNotSetByUser(uint32_t bit, bool textSet, StateColorSet::State state, uint32_t colour);
    void SetUserColor(uint32_t bit, bool textSet, StateColorSet::State state, uint32_t colour);

    ParsedXML* document = nullptr;
    Widget* parent = nullptr;
    LayoutWidgetItem* layoutItem = nullptr;
    std::string name;
    std::string styleName;
    std::string styleCategoryName;
    std::u16string tooltip;
    std::string tooltipText;
    uint32_t tooltipDelay = 0;
    StyleApplier* styleApplier = nullptr;
    WidgetRect geometry;
    WidgetRect globalRect;
    implementation::AbstractStyle* style = nullptr;
    implementation::StyleCategory* styleCategory = nullptr;
    const XML::Element* element = nullptr;
    LuaPlus::LuaObject luaTable;
    uint32_t minimumWidth = 0;
    uint32_t minimumHeight = 0;
    uint32_t maximumWidth = kMaximumSize;
    uint32_t maximumHeight = kMaximumSize;
    SignalTables* signals;
    HitTest* hitTest = nullptr;
    bool visible = true;
    bool collapsed = false;
    bool enabled = true;
    bool focusable = false;
    bool focused = false;
    bool hovered = false;
    bool blockingHoverToSiblings = false;
    bool pressable = false;
    bool pressed = false;
    bool scrollable = false;
    AnimationHandler animation;
    StateColorSet colorSet;
    StateColorSet textColorSet;
    uint32_t hStretch = 0;
    uint32_t vStretch = 0;
    SND::AbstractSound* clickedSound = nullptr;
    SND::AbstractSound* clickedDisabledSound = nullptr;
    SND::AbstractSound* dropSound = nullptr;
    SND::AbstractSound* hoverSound = nullptr;
    TabStopLocator* tabStop = nullptr;
    uint32_t userColorFlags = 0;
    bool useTooltipConnections = false;
    bool tooltipDelaySet = false;
    bool positionSetByUser = false;
    bool minimumSizeSetByUser = false;
    bool stretchSetByUser = false;
    bool collapsedSetByUser = false;
    bool visibleSetByUser = false;
    bool enabledSetByUser = false;
    bool animatedSetByUser = false;
    bool hiddenByExclusiveContent = false;
    int32_t changeCounter = 0;
    bool pendingVisibilitySignal = false;
    bool pendingCollapseSignal = false;
    bool pendingChangedSignal = false;
    bool layoutDirty = true;
    bool reverseLocalX = false;
    bool hasDirtyChild = false;
    bool globalGeometryDirty = true;
    bool updatingGlobalGeometry = false;
    bool inSignal = false;
};

// The widget's table, or nil for no widget.
void PushWidgetToLua(lua_State* L, Widget* widget);
// The widget of a Lua value, as GetWidgetArgument reads it; null for nil
// and anything else.
Widget* GetWidgetFromLua(const LuaPlus::LuaObject& value);
// The widget of the table at index: "__object", taken only when "__widget"
// holds the same pointer (a root's table has "__object" too); else null.
Widget* GetWidgetArgument(lua_State* L, int index);

} // namespace GUI
