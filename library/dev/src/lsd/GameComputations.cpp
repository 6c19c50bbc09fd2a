/*
 * Answers what level and element code asks of the running game by passing each question to the
 * engine's current state, the keyword configuration or the global Lua state.
 */
#include "library/dev/src/lsd/GameComputations.h"

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/lua/GlobalState.h"

namespace LSD {

uint32_t EngineGameComputations::GetGameDeltaTime()
{
    const float period = engine.GetCurrentState().GetFixedDeltaTime();
    // The negated comparison also turns NaN into 0; from 2^32 upwards the cast would be undefined.
    if (!(period > 0.0f) || period >= 4294967296.0f)
        return 0;
    return static_cast<uint32_t>(period);
}

void EngineGameComputations::ComputeKeywords(KeywordSet& result, const AttributeHolder& attributes,
                                             bool luaAllowed, const std::vector<std::string>& groups)
{
    keywords.SelectKeywords(result, attributes, groups, luaAllowed);
}

LuaPlus::LuaState* EngineGameComputations::GetLuaState()
{
    return LUA::GetGlobalState();
}

} // namespace LSD
