#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/lsd/KeywordConfiguration.h"

namespace GAF { class GameEngine; }
namespace LuaPlus { class LuaState; }

namespace LSD {

class AttributeHolder;

// What level and element code asks of the running game. Never deleted
// through this interface: no virtual destructor.
class GameComputationsInterface
{
public:
    virtual uint32_t GetGameDeltaTime() = 0;
    virtual void ComputeKeywords(KeywordSet& result, const AttributeHolder& attributes, bool luaAllowed,
                                 const std::vector<std::string>& groups) = 0;
    virtual LuaPlus::LuaState* GetLuaState() = 0;

protected:
    GameComputationsInterface() = default;
    GameComputationsInterface(const GameComputationsInterface&) = default;
    GameComputationsInterface& operator=(const GameComputationsInterface&) = default;
    ~GameComputationsInterface() = default;
};

class EngineGameComputations : public GameComputationsInterface
{
public:
    EngineGameComputations(GAF::GameEngine& engine, const KeywordConfiguration& keywords)
        : engine(engine), keywords(keywords)
    {
    }

    // The current state's given period, truncated; 0 while it has none.
    uint32_t GetGameDeltaTime() override;
    void ComputeKeywords(KeywordSet& result, const AttributeHolder& attributes, bool luaAllowed,
                         const std::vector<std::string>& groups) override;
    LuaPlus::LuaState* GetLuaState() override;

private:
    GAF::GameEngine& engine;
    const KeywordConfiguration& keywords;
};

} // namespace LSD
