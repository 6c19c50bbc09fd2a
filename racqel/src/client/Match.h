#pragma once

#include <vector>

#include "racqel/src/common/GameRules.h"
#include "racqel/src/common/Score.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace Racqel {

// The tennis match of the in-game state: the rules it plays by and its score,
// seen by the scripts as the global table "Match".
class Match : public virtual LuaPlus::Bound
{
public:
    Match();
    virtual ~Match();
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    // The global "Match", its "__object", then BindLua.
    void RegisterLua(LuaPlus::LuaState* state);
    // Copies the rules (teams included), points the score at them, and
    // refreshes the Lua table.
    void SetRules(const GameRules& rules);
    const GameRules& GetRules() const { return rules; }
    const Score::Score& GetScore() const { return score; }
    Score::Score& GetScore() { return score; }

    void SetLuaTable(const LuaPlus::LuaObject& table) { luaTable = table; }
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }
    // "Reset" and "ForceScore", then new sub-tables "GameRules" and "Score".
    void BindLua();

private:
    int ResetLua(lua_State* L);
    int ForceScoreLua(lua_State* L);

    LuaPlus::LuaObject luaTable;
    GameRules rules;
    Score::Score score;
    // Every sub-table handed out: they lose their object with the match.
    std::vector<LuaPlus::LuaObject> subTables;
};

} // namespace Racqel
