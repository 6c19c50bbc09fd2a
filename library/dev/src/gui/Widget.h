#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "luaplus/LuaObject.h"

struct lua_State;

namespace GUI {

// Everything a screen file can create.
class AbstractResource
{
public:
    virtual ~AbstractResource() = default;
};

// Base of every visible element of the GUI: its place in the tree, its state
// flags with their set-by-user marks, its named signals and its Lua table.
class Widget : public AbstractResource
{
public:
    Widget();
    // Deletes the children first; the widget's Lua table loses its object.
    ~Widget() override;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    Widget* GetParent() const { return parent; }
    virtual void SetParent(Widget* value) { parent = value; }
    // Only containers have children.
    virtual const std::vector<Widget*>* GetChildren() const { return nullptr; }
    virtual const char* GetLuaClassName() const { return "Widget"; }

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

    // Named plain signals ("LoadingStart", "visibility_changed()", ...).
    boost::signals2::connection Connect(const std::string& signal, const std::function<void()>& slot);
    // Emits the signal; an exception of a slot is reported, not passed on.
    void Call(const std::string& signal);

    bool IsSelfVisible() const { return visible; }
    bool IsSelfCollapsed() const { return collapsed; }
    // Along the ancestors: visible when every one is, collapsed when any is.
    bool IsVisible() const;
    bool IsCollapsed() const;

    // User setters: they mark the flag, so that resetting the widget to its
    // defaults keeps what the program chose.
    void SetVisibility(bool value);
    void SetCollapsed(bool value);
    void SetVisibleIfNotSetByUser(bool value);
    void SetCollapsedIfNotSetByUser(bool value);
    // The common end of every visibility setter; no mark.
    void SetVisible(bool value);
    bool IsVisibleSetByUser() const { return visibleSetByUser; }
    bool IsCollapsedSetByUser() const { return collapsedSetByUser; }
    // Back to the defaults (visible, not collapsed), except for marked flags.
    virtual void ResetToDefaults();

    virtual void NotifyVisibilityChanged();
    virtual void NotifyCollapsedChanged();
    void MarkAsDirtyLayoutEvenIfCollapsed();
    bool IsLayoutDirty() const { return layoutDirty; }
    bool HasDirtyChild() const { return hasDirtyChild; }

    // Logs the message with the widget's name at ERROR on "Quarrow.GUI".
    void ReportWidgetError(const std::string& message) const;

    // The widget's table in that state ("__object", "__widget"), created on
    // first request; nil without a state.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);

protected:
    Widget* FindMatching(const std::string& pattern, const std::function<bool(Widget*)>& accept, bool reportMissing);

private:
    struct Signals;

    std::string name;
    Widget* parent = nullptr;
    std::unique_ptr<Signals> signals;
    LuaPlus::LuaObject luaTable;
    bool visible = true;
    bool collapsed = false;
    bool visibleSetByUser = false;
    bool collapsedSetByUser = false;
    bool layoutDirty = true;
    bool hasDirtyChild = false;
};

// Holds child widgets in order and deletes them with itself.
class Container : public Widget
{
public:
    ~Container() override;

    const std::vector<Widget*>* GetChildren() const override { return &children; }
    const char* GetLuaClassName() const override { return "Container"; }

    // Appends and takes ownership; the widget leaves its previous parent.
    void Insert(Widget* child);
    // Gives the child back to the caller (not deleted).
    void Remove(Widget* child);

private:
    std::vector<Widget*> children;
};

// The widget's table, or nil for no widget.
void PushWidgetToLua(lua_State* L, Widget* widget);

} // namespace GUI
