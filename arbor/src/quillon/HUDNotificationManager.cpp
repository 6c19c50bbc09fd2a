/*
 * Keeps one on-screen widget per notification type and lets scripts drive it. AddWidget stores a
 * widget with its script functions, Notify asks those functions for a count and a tooltip and
 * updates the display, and HideWidget and OnClicked collapse the widget. The raw Lua functions at
 * the top validate arguments, find the manager in slot 1 and turn C++ exceptions into Lua errors.
 * Calls for a type that was not added are logged and ignored.
 */
#include "arbor/src/quillon/HUDNotificationManager.h"

#include <lua.hpp>

#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/Widget.h"
#include "platform/luaplus/LuaCheckedInteger.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "arbor/src/quillon/QuillonLog.h"

namespace Quillon {

namespace {

// A stored script value called without arguments; a value that is no
// function gives the empty result.
template <class R>
R CallLuaFunc(const LuaPlus::LuaObject& function, R empty)
{
    // Checked at call time because AddWidget stores whatever the description holds, including nil.
    if (!function.IsFunction()) {
        SYS_LOG_WARN(GetLogger(), "HUDNotification", "CallLuaFunc was called with a non function lua object");
        return empty;
    }
    LuaPlus::LuaFunction<LuaPlus::LuaObject> call(function);
    const LuaPlus::LuaObject result = call();
    // A tooltip must be a string and a count must be a number above zero. A count result of 3
    // gives 3, while -1, nil or a string gives the empty value.
    if constexpr (std::is_same_v<R, std::string>)
        return result.IsString() ? std::string(result.GetString()) : empty;
    else
        return result.IsNumber() && result.GetNumber() > 0 ? LuaPlus::CheckedInteger<R>(result.GetNumber(), "badge count")
                                                           : empty;
}

void CallLuaProcedure(const LuaPlus::LuaObject& function)
{
    if (!function.IsFunction()) {
        SYS_LOG_WARN(GetLogger(), "HUDNotification", "CallLuaFunc was called with a non function lua object");
        return;
    }
    LuaPlus::LuaFunction<void> call(function);
    call();
}

void Collapse(GUI::Widget* widget)
{
    // Tests the widget's own flag, so an already collapsed widget is not set again. Null is
    // accepted, since a badge may not have been found.
    if (widget && !widget->IsSelfCollapsed())
        widget->SetCollapsed(true);
}

void Uncollapse(GUI::Widget* widget)
{
    if (widget && widget->IsSelfCollapsed())
        widget->SetCollapsed(false);
}

HUDNotificationManager& Self(lua_State* L)
{
    // Relies on RegisterLua having bound the manager to the table, so scripts must call these
    // functions with that table as first argument.
    return *LuaPlus::CheckObject<HUDNotificationManager>(L, 1);
}

// Raw functions: a refused number is raised at once, nothing with a
// destructor being alive yet.
std::uint32_t TypeArgument(lua_State* L, int index)
{
    const lua_Number value = luaL_checknumber(L, index);
    // The range is tested before the conversion, because converting an out-of-range floating-point
    // number to an integer is undefined in C++. A type of -1 therefore ends in an argument error.
    if (!LuaPlus::NumberFits<std::uint32_t>(value))
        luaL_argerror(L, index, "number out of range");
    return LuaPlus::NumberTo<std::uint32_t>(value);
}

int AddWidgetLua(lua_State* L)
{
    // Both arguments are checked before the LuaObject is made, since a Lua error raised later
    // would skip its destructor.
    luaL_checktype(L, 2, LUA_TTABLE);
    const std::uint32_t type = TypeArgument(L, 3);
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    Self(L).AddWidget(LuaPlus::LuaObject(state, L, 2), type);
    return 0;
}

int GetTypeMapLua(lua_State* L)
{
    // Each call builds a fresh table from name to number, so a script that alters its copy does
    // not affect the C++ map.
    lua_newtable(L);
    for (const auto& entry : HUDNotificationTypes()) {
        lua_pushinteger(L, static_cast<lua_Integer>(entry.second));
        lua_setfield(L, -2, entry.first.c_str());
    }
    return 1;
}

// A Lua error of the scripts' function goes on to the caller.
template <void (HUDNotificationManager::*Method)(std::uint32_t)>
int TypeMethodLua(lua_State* L)
{
    HUDNotificationManager& manager = Self(L);
    const std::uint32_t type = TypeArgument(L, 2);
    // lua_error does not unwind: nothing with a destructor may live here then.
    try {
        (manager.*Method)(type);
        return 0;
    } catch (const LuaPlus::LuaException& exception) {
        // lua_pushstring copies the text onto the Lua stack, so the message outlives the
        // exception.
        lua_pushstring(L, exception.GetErrorMessage());
    }
    // Placed after the handler, so the exception object is already destroyed when the error jumps
    // out.
    return lua_error(L);
}

} // namespace

const std::map<std::string, std::uint32_t>& HUDNotificationTypes()
{
    // Built on the first call and then shared. The numbers are the types scripts pass back in, for
    // example 8 for "Mail", though AddWidget does not limit itself to this list.
    static const std::map<std::string, std::uint32_t> types = {
        {"CityLevelUp", 1},  {"AthleticsLevelUp", 2}, {"BasketLevelUp", 3}, {"BobsleighLevelUp", 4},
        {"SoccerLevelUp", 5}, {"SkiLevelUp", 6},       {"TennisLevelUp", 7}, {"Mail", 8},
        {"Missions", 9},      {"Achievement", 10},     {"Title", 11},        {"HelpTopic", 12},
        {"Club", 13},
    };
    return types;
}

void HUDNotificationManager::RegisterLua(LuaPlus::LuaObject& table)
{
    // Ties the table to this manager, which is what Self reads back from slot 1.
    LuaPlus::BindObject(table, this);
    table.Register("AddWidget", &AddWidgetLua);
    table.Register("GetHUDNotificationTypeMap", &GetTypeMapLua);
    table.Register("Notify", &TypeMethodLua<&HUDNotificationManager::Notify>);
    table.Register("OnClicked", &TypeMethodLua<&HUDNotificationManager::OnClicked>);
    table.Register("HideWidget", &TypeMethodLua<&HUDNotificationManager::HideWidget>);
}

void HUDNotificationManager::AddWidget(const LuaPlus::LuaObject& description, std::uint32_t type)
{
    // The first widget for a type wins. A later call with the same type is ignored without a
    // message.
    if (widgets.count(type))
        return;
    try {
        HUDNotificationWidget entry;
        entry.widget = GUI::GetWidgetFromLua(description);
        // Thrown to reach the handler below, so a bad description takes the same path as a Lua
        // error.
        if (!entry.widget)
            throw LuaPlus::LuaException("the description is no widget");
        // The badge is found by name next to the widget: for "MailButton" the search is for
        // "MailButton_Badge" under the parent, or under the widget itself if it has none. The
        // label is searched inside the widget. Either may be null.
        const std::string badgeName = entry.widget->GetName() + "_Badge";
        GUI::Widget* const scope = entry.widget->GetParent() ? entry.widget->GetParent() : entry.widget;
        entry.badge = scope->Find(badgeName);
        entry.badgeLabel = dynamic_cast<GUI::Label*>(entry.widget->Find("notificationBadgeLbl"));
        const LuaPlus::LuaObject typeField = description.GetByName("type");
        // Only the stored field can differ from the argument. With an argument of 8 and a
        // description type of 9, the entry holds 9 but is still found under 8.
        entry.type = typeField.IsNumber() ? LuaPlus::CheckedInteger<std::uint32_t>(typeField.GetNumber(), "type") : type;
        entry.updateTooltip = description.GetByName("UpdateTooltip");
        entry.updateBadgeCount = description.GetByName("UpdateBadgeCount");
        entry.onClicked = description.GetByName("OnClicked");
        // Stored only once every field is filled, so Notify cannot meet a half-built entry.
        widgets[type] = entry;
    } catch (const LuaPlus::LuaException& exception) {
        SYS_LOG_ERROR(GetLogger(), "HUDNotification", "Unable add a new widget : %s", exception.GetErrorMessage());
        // Makes sure no entry remains under the type, so a later AddWidget can try again.
        widgets.erase(type);
    }
}

void HUDNotificationManager::Notify(std::uint32_t type)
{
    const auto found = widgets.find(type);
    if (found == widgets.end()) {
        SYS_LOG_ERROR(GetLogger(), "HUDNotification", "Unable to find and update widget for notification type %u",
                      type);
        return;
    }
    // A reference into a std::map stays valid when other entries are inserted, so the script
    // functions called below may add widgets.
    HUDNotificationWidget& entry = found->second;
    // A missing function or an unusable result counts as 0, which hides the widget.
    const std::uint32_t count = CallLuaFunc<std::uint32_t>(entry.updateBadgeCount, 0u);
    if (count != 0) {
        const std::string tooltip = CallLuaFunc<std::string>(entry.updateTooltip, std::string());
        if (entry.widget && entry.widget->GetTooltip() != tooltip)
            entry.widget->SetTooltip(tooltip);
        // A count of 1 shows the widget alone, without a badge. From 2 on the badge appears too,
        // and a count of 5 sets the label to "5".
        if (count < 2)
            Collapse(entry.badge);
        else
            Uncollapse(entry.badge);
        if (count >= 2 && entry.badgeLabel)
            entry.badgeLabel->SetText(std::to_string(count));
    }
    // The widget is revealed last, when its tooltip and badge are already up to date.
    if (count == 0)
        Collapse(entry.widget);
    else
        Uncollapse(entry.widget);
}

void HUDNotificationManager::HideWidget(std::uint32_t type)
{
    const auto found = widgets.find(type);
    if (found == widgets.end()) {
        SYS_LOG_WARN(GetLogger(), "HUDNotification", "Unable to find and hide widget for notification type %u", type);
        return;
    }
    Collapse(found->second.widget);
}

void HUDNotificationManager::OnClicked(std::uint32_t type)
{
    const auto found = widgets.find(type);
    if (found == widgets.end()) {
        SYS_LOG_ERROR(GetLogger(), "HUDNotification", "Unable to find and click on widget for notification type %u",
                      type);
        return;
    }
    // Collapsed before the script runs, so the widget is hidden even if the function raises an
    // error, and a Notify made inside that function can show it again.
    Collapse(found->second.widget);
    CallLuaProcedure(found->second.onClicked);
}

const HUDNotificationWidget* HUDNotificationManager::Find(std::uint32_t type) const
{
    const auto found = widgets.find(type);
    // Points into the map, so the result is for reading while the manager lives. Null means the
    // type has no widget.
    return found == widgets.end() ? nullptr : &found->second;
}

} // namespace Quillon
