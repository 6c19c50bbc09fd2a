/*
 * Ties the aura of the soccer ghosts to the corner-kick flag kept on the referee. The scripts
 * write the flag through the referee's Lua table, and each aura query reads it again by way of
 * dispatcher, engine and match.
 */
#include "golara/src/client/GolaraMatch.h"

#include <lua.hpp>

#include "platform/luaplus/LuaObject.h"
#include "zandor/src/AgentDispatcher.h"
#include "zandor/src/GameEngine.h"
#include "zandor/src/LuaArguments.h"

namespace Golara {

Match::~Match() = default;

HsmReferee::~HsmReferee() = default;

HsmGhost::~HsmGhost() = default;

// A null at any link of the chain, or a referee of another class, allows the aura; only a soccer
// referee with its flag set gives false.
bool HsmGhost::IsAuraAllowed() const
{
    const Zandor::AgentDispatcher* const dispatcher = Zandor::AgentDispatcher::Of(this);
    const Zandor::GameEngine* const engine = dispatcher ? dispatcher->GetEngine() : nullptr;
    const Zandor::Match* const match = engine ? engine->GetMatch() : nullptr;
    const auto* const referee = match ? dynamic_cast<const HsmReferee*>(match->GetReferee()) : nullptr;
    return !referee || !referee->IsInCornerKick();
}

HsmReferee* HsmRefereeHolderLua::GetReferee() const
{
    return dynamic_cast<HsmReferee*>(GetAgent());
}

void HsmRefereeHolderLua::RegisterMethods(LuaPlus::LuaObject& table)
{
    Zandor::HsmRefereeHolderLua::RegisterMethods(table);
    table.RegisterObjectFunctor("IsInCornerKick", this, +[](HsmRefereeHolderLua& holder, lua_State* L) {
        const HsmReferee* const referee = holder.GetReferee();
        lua_pushboolean(L, referee && referee->IsInCornerKick());
        return 1;
    });
    table.RegisterObjectFunctor("SetInCornerKick", this, +[](HsmRefereeHolderLua& holder, lua_State* L) {
        // Checked before the look-up, so the argument is examined even when there is no referee.
        const bool value = Zandor::CheckLuaBoolean(L, 2);
        if (HsmReferee* const referee = holder.GetReferee())
            referee->SetInCornerKick(value);
        return 0;
    });
}

} // namespace Golara
