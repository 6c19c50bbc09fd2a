#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

struct lua_State;

namespace GUI {
class Label;
class Widget;
} // namespace GUI

namespace Quillon {

// The notification types the scripts know by name.
const std::map<std::string, std::uint32_t>& HUDNotificationTypes();

// One notification button of the city's HUD and the scripts' functions that
// give its tooltip, its count and its click.
struct HUDNotificationWidget
{
    GUI::Widget* widget = nullptr;
    GUI::Widget* badge = nullptr;
    GUI::Label* badgeLabel = nullptr;
    std::uint32_t type = 0;
    LuaPlus::LuaObject updateTooltip;
    LuaPlus::LuaObject updateBadgeCount;
    LuaPlus::LuaObject onClicked;
};

// The HUD's notification buttons by type; the Lua table
// "GameEngine.HUDNotificationManager". Lua errors of Notify and OnClicked
// reach their Lua caller.
class HUDNotificationManager : public virtual LuaPlus::Bound
{
public:
    // Fills the table (its "__object" is the manager).
    void RegisterLua(LuaPlus::LuaObject& table);

    // The first description of a type stays.
    void AddWidget(const LuaPlus::LuaObject& description, std::uint32_t type);
    void Notify(std::uint32_t type);
    void HideWidget(std::uint32_t type);
    void OnClicked(std::uint32_t type);

    const HUDNotificationWidget* Find(std::uint32_t type) const;

private:
    std::map<std::uint32_t, HUDNotificationWidget> widgets;
};

} // namespace Quillon
