#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/dev/src/lsd/Level.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace SYS { class AbstractTimeModifier; }

namespace Racqel {

namespace Common {
class BallConfig;
class Court;
class TrajectoryManager;
} // namespace Common

// The tennis simulation of a level: each frame's time cut into fixed steps
// of "Racqel".UpdatePhysics, then one "Racqel".UpdateGraphics with the frame
// time and what is left over. Owns the level's court and ball configuration.
class RacqelLevelComponent : public LSD::LevelComponent, public virtual LuaPlus::Bound
{
public:
    // Frames giving this many steps or more simulate nothing.
    static constexpr std::uint32_t kMaxSteps = 100000;

    // The engine's frame delta in milliseconds.
    using FrameDelta = std::function<std::uint32_t()>;

    // The trajectory manager (may be null) is linked to this court and ball
    // configuration; it may go before the component (levels outlive the
    // engine's members).
    RacqelLevelComponent(LSD::Level& level, SYS::AbstractTimeModifier& modifier, FrameDelta frameDelta,
                         const std::shared_ptr<Common::TrajectoryManager>& trajectories);
    ~RacqelLevelComponent() override;

    static const std::string& Name();
    std::string GetName() const override { return Name(); }
    void Compute() override;
    // The level was reset: the scripts' table and functions are read again.
    void OnPostLoad() override { Reset(); }
    // "GetCourt", "EnableCompute", "ForcePhysicFrame", then the court's table.
    void PublishToLua(LuaPlus::LuaObject& table) override;

    void Reset();
    bool IsComputeEnabled() const { return computeEnabled; }
    void SetComputeEnabled(bool value) { computeEnabled = value; }
    void ForcePhysicFrame() { forcePhysicFrame = true; }
    double GetFixedStep() const { return fixedStep; }
    double GetRemainder() const { return remainder; }
    Common::Court& GetCourt() const { return *court; }
    Common::BallConfig& GetBallConfig() const { return *ballConfig; }

private:
    void Call(const LuaPlus::LuaObject& function, double first) const;
    void Call(const LuaPlus::LuaObject& function, double first, double second) const;

    bool computeEnabled = true;
    bool forcePhysicFrame = false;
    LuaPlus::LuaObject physicsFunction;
    LuaPlus::LuaObject graphicsFunction;
    LuaPlus::LuaObject gameTable;
    // The level's "Components" entry: loses its object with the component.
    LuaPlus::LuaObject luaTable;
    double fixedStep = 0.0;
    double remainder = 0.0;
    std::unique_ptr<Common::Court> court;
    std::unique_ptr<Common::BallConfig> ballConfig;
    SYS::AbstractTimeModifier& modifier;
    FrameDelta frameDelta;
    std::weak_ptr<Common::TrajectoryManager> trajectories;
};

} // namespace Racqel
