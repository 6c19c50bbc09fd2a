#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/gaf/GameEngineComponent.h"

namespace SYS { class TimeSource; }

namespace GAF {

// GameEngine.RealTime: Lua functions run once after a delay on the precise
// clock, whatever the game speed.
class RealTimeComponent : public GameEngineComponentWithLuaBindings
{
public:
    // Null reads the precise clock.
    explicit RealTimeComponent(SYS::TimeSource* clock = nullptr);
    ~RealTimeComponent() override;

    void RegisterLuaFunctions(LuaPlus::LuaObject& table) override;
    void Compute() override;
    void OnLeaveGameState() override;

    uint32_t AddLuaCallback(LuaPlus::LuaObject function, double delayMs);
    uint32_t AddGameStateLuaCallback(LuaPlus::LuaObject function, double delayMs);
    void CancelLuaCallback(double number);

    std::size_t GetNumEntries() const { return entries.size(); }

private:
    struct DelayedCall
    {
        double start;
        double end;
        LuaPlus::LuaObject function;
        uint32_t number;
        bool keepOnStateChange;
    };

    uint32_t Add(const LuaPlus::LuaObject& function, double delayMs, bool keep);
    double Now() const;

    SYS::TimeSource* clock;
    // In creation order, so numbers grow along the list. A vector: scripts
    // arm a call again on every tick, and a list made a block for each.
    std::vector<DelayedCall> entries;
    uint32_t lastNumber = 0;
};

} // namespace GAF
