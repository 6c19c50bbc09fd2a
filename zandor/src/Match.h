#pragma once

#include <array>
#include <vector>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

struct lua_State;
namespace HSM { class HsmAgentHolderLua; }
namespace LSD { class Element; }
namespace LuaPlus { class LuaState; }

namespace Zandor {

class HsmGhost;
class HsmReferee;

// The teams, the players (their ghosts), the referee, the ball and the
// camera element of a ball match. Owns none of them.
class Match : public virtual LuaPlus::Bound
{
public:
    Match();
    virtual ~Match();
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    // Team 1 or 2; another team is refused (ERROR), nothing added.
    void AddPlayer(HsmGhost* ghost, int team);
    void RemovePlayer(const HSM::HsmAgentHolderLua* holder);
    const std::vector<HsmGhost*>& GetPlayers() const { return players; }
    const std::vector<HsmGhost*>& GetTeam(int team) const { return teams.at(static_cast<std::size_t>(team - 1)); }

    HsmReferee* GetReferee() const { return referee; }
    void SetReferee(HsmReferee* value) { referee = value; }
    void* GetBall() const { return ball; }
    LSD::Element* GetPhysicCamera() const { return camera; }
    bool IsInCinematicMode() const { return cinematicMode; }

    // The table with "__object" and the four methods, made once.
    LuaPlus::LuaObject& CreateLuaObject(LuaPlus::LuaState* state);
    LuaPlus::LuaObject& GetLuaObject() { return table; }

protected:
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& luaTable);

private:
    int SetCinematicModeLua(lua_State* L);
    int IsInCinematicModeLua(lua_State* L);
    int SetPhysicCameraLua(lua_State* L);
    int SetBallLua(lua_State* L);

    LuaPlus::LuaObject table;
    std::array<std::vector<HsmGhost*>, 2> teams;
    std::vector<HsmGhost*> players;
    HsmReferee* referee = nullptr;
    void* ball = nullptr;
    LSD::Element* camera = nullptr;
    bool cinematicMode = false;
};

} // namespace Zandor
