#include "gui/Widget.h"

#include <algorithm>
#include <map>

#include <boost/regex.hpp>
#include <boost/signals2/signal.hpp>

#include "gui/GuiLog.h"
#include "luaplus/LuaState.h"
#include "sys/Log.h"

namespace GUI {

struct Widget::Signals
{
    std::map<std::string, boost::signals2::signal<void()>> plain;
};

Widget::Widget() : signals(new Signals) {}

Widget::~Widget()
{
    if (Container* const container = dynamic_cast<Container*>(parent))
        container->Remove(this);
    // A script may keep the table: it must not reach the freed widget.
    if (luaTable.IsTable()) {
        luaTable.SetNil("__object");
        luaTable.SetNil("__widget");
    }
}

Widget* Widget::Find(const std::string& pattern)
{
    return FindMatching(pattern, [](Widget*) { return true; }, false);
}

Widget* Widget::FindMatching(const std::string& pattern, const std::function<bool(Widget*)>& accept,
                             bool reportMissing)
{
    Widget* found = nullptr;
    try {
        const boost::regex expression(pattern, boost::regex::perl);
        std::vector<Widget*> pending{this};
        while (!pending.empty() && !found) {
            Widget* const widget = pending.back();
            pending.pop_back();
            if (boost::regex_match(widget->GetName(), expression) && accept(widget)) {
                found = widget;
                break;
            }
            if (const std::vector<Widget*>* const children = widget->GetChildren())
                pending.insert(pending.end(), children->rbegin(), children->rend());
        }
    } catch (const std::exception&) {
        ReportWidgetError("Widget::Find failed on pattern " + pattern);
        return nullptr;
    }
    if (!found && reportMissing)
        ReportWidgetError("Widget::Find failed on pattern " + pattern);
    return found;
}

boost::signals2::connection Widget::Connect(const std::string& signal, const std::function<void()>& slot)
{
    return signals->plain[signal].connect(slot);
}

void Widget::Call(const std::string& signal)
{
    const auto found = signals->plain.find(signal);
    if (found == signals->plain.end())
        return;
    try {
        found->second();
    } catch (...) {
        ReportWidgetError("Widget Call: Unknown error on signal  " + signal);
    }
}

bool Widget::IsVisible() const
{
    for (const Widget* widget = this; widget; widget = widget->parent)
        if (!widget->visible)
            return false;
    return true;
}

bool Widget::IsCollapsed() const
{
    for (const Widget* widget = this; widget; widget = widget->parent)
        if (widget->collapsed)
            return true;
    return false;
}

void Widget::SetVisibility(bool value)
{
    visibleSetByUser = true;
    SetVisible(value);
}

void Widget::SetVisibleIfNotSetByUser(bool value)
{
    if (!visibleSetByUser)
        SetVisible(value);
}

void Widget::SetVisible(bool value)
{
    if (visible == value)
        return;
    const bool before = IsVisible();
    visible = value;
    if (before != IsVisible())
        NotifyVisibilityChanged();
}

void Widget::SetCollapsed(bool value)
{
    collapsedSetByUser = true;
    if (collapsed == value)
        return;
    collapsed = value;
    NotifyCollapsedChanged();
    MarkAsDirtyLayoutEvenIfCollapsed();
}

void Widget::SetCollapsedIfNotSetByUser(bool value)
{
    if (collapsedSetByUser || collapsed == value)
        return;
    collapsed = value;
    NotifyCollapsedChanged();
    MarkAsDirtyLayoutEvenIfCollapsed();
}

void Widget::ResetToDefaults()
{
    SetVisibleIfNotSetByUser(true);
    SetCollapsedIfNotSetByUser(false);
}

void Widget::NotifyVisibilityChanged()
{
    Call("visibility_changed()");
}

void Widget::NotifyCollapsedChanged()
{
    Call("switch_collapsed()");
}

void Widget::MarkAsDirtyLayoutEvenIfCollapsed()
{
    layoutDirty = true;
    for (Widget* ancestor = parent; ancestor; ancestor = ancestor->parent)
        ancestor->hasDirtyChild = true;
}

void Widget::ReportWidgetError(const std::string& message) const
{
    SYS_LOG_ERROR(logger, "Widget_ABC", "%s", (message + "; WidgetName='" + name + "'").c_str());
}

LuaPlus::LuaObject Widget::GetLuaObject(LuaPlus::LuaState* state)
{
    if (!state)
        return LuaPlus::LuaObject();
    if (luaTable.IsTable() && luaTable.GetState() == state)
        return luaTable;
    luaTable.AssignNewTable(state);
    luaTable.SetLightUserData("__object", this);
    luaTable.SetLightUserData("__widget", this);
    return luaTable;
}

Container::~Container()
{
    std::vector<Widget*> owned;
    owned.swap(children);
    for (auto child = owned.rbegin(); child != owned.rend(); ++child) {
        (*child)->SetParent(nullptr);
        delete *child;
    }
}

void Container::Insert(Widget* child)
{
    if (!child)
        return;
    if (Container* const previous = dynamic_cast<Container*>(child->GetParent()))
        previous->Remove(child);
    children.push_back(child);
    child->SetParent(this);
    MarkAsDirtyLayoutEvenIfCollapsed();
}

void Container::Remove(Widget* child)
{
    const auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end())
        return;
    children.erase(found);
    child->SetParent(nullptr);
}

void PushWidgetToLua(lua_State* L, Widget* widget)
{
    if (!widget) {
        lua_pushnil(L);
        return;
    }
    widget->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
}

} // namespace GUI
