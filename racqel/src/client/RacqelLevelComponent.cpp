/*
 * Runs a level's tennis simulation by turning uneven frame times into equal physics steps for the
 * Lua scripts. Reset reads the script functions and the step length, and Compute uses them each
 * frame, carrying the time that fills no whole step into the next one. While it lives, the
 * component lends its court and ball configuration to the shared trajectory manager. Script errors
 * are caught and reported here, so one failing call does not end the frame.
 */
#include "racqel/src/client/RacqelLevelComponent.h"

#include <cmath>

#include <lua.hpp>

#include "racqel/src/common/BallConfig.h"
#include "racqel/src/common/Court.h"
#include "racqel/src/common/RacqelLog.h"
#include "racqel/src/common/TrajectoryManager.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/TimeModifier.h"

namespace Racqel {

namespace {

// The component behind a method's table; null once the table lost it.
RacqelLevelComponent* ComponentOf(lua_State* L)
{
    return LuaPlus::ToObject<RacqelLevelComponent>(L, 1);
}

int LuaGetCourt(lua_State* L)
{
    RacqelLevelComponent* const component = ComponentOf(L);
    // Scripts get nil, not an error, when the component is gone or its court has no table yet.
    if (!component || !component->GetCourt().GetLuaTable().IsTable()) {
        lua_pushnil(L);
        return 1;
    }
    component->GetCourt().GetLuaTable().Push(L);
    return 1;
}

int LuaEnableCompute(lua_State* L)
{
    // Anything but a boolean raises a Lua error, so nil or 0 cannot switch the simulation off by
    // accident.
    luaL_checktype(L, 2, LUA_TBOOLEAN);
    if (RacqelLevelComponent* const component = ComponentOf(L))
        component->SetComputeEnabled(lua_toboolean(L, 2) != 0);
    return 0;
}

int LuaForcePhysicFrame(lua_State* L)
{
    if (RacqelLevelComponent* const component = ComponentOf(L))
        component->ForcePhysicFrame();
    return 0;
}

} // namespace

RacqelLevelComponent::RacqelLevelComponent(LSD::Level& level, SYS::AbstractTimeModifier& modifier_,
                                           FrameDelta frameDelta_,
                                           const std::shared_ptr<Common::TrajectoryManager>& trajectories_)
    : LSD::LevelComponent(level), court(new Common::Court), ballConfig(new Common::BallConfig),
      modifier(modifier_), frameDelta(std::move(frameDelta_)), trajectories(trajectories_)
{
    // The manager receives plain pointers to objects this component owns, so the destructor has to
    // take them back before freeing them.
    if (trajectories_) {
        trajectories_->SetCourt(court.get());
        trajectories_->SetBallConfig(ballConfig.get());
    }
    ballConfig->LoadFromFile("Scripts/GameDesign/Ball.lua");
}

RacqelLevelComponent::~RacqelLevelComponent()
{
    // The manager outlives the level: it must not keep this level's pieces.
    const std::shared_ptr<Common::TrajectoryManager> manager = trajectories.lock();
    // A newer level may have linked its own court in the meantime. The comparison leaves that link
    // alone and clears only this level's.
    if (manager && manager->GetCourt() == court.get()) {
        manager->SetCourt(nullptr);
        manager->SetBallConfig(nullptr);
    }
    // A script may still hold the table. Without its object, the registered functions find no
    // component and do nothing or answer nil.
    if (luaTable.IsTable())
        luaTable.SetNil("__object");
    ballConfig.reset();
    court.reset();
}

const std::string& RacqelLevelComponent::Name()
{
    static const std::string name("RacqelLevelComponent");
    return name;
}

void RacqelLevelComponent::Reset()
{
    // A failure skips whatever follows it, so computeEnabled becomes true only after a complete
    // read and otherwise keeps its former value.
    try {
        LuaPlus::LuaState* const state = LUA::GetGlobalState();
        if (!state)
            throw LuaPlus::LuaException("no Lua state");
        gameTable = state->GetGlobal("Racqel");
        if (!gameTable.IsTable())
            throw LuaPlus::LuaException("the global Racqel is not a table", state);
        physicsFunction = gameTable.GetByName("UpdatePhysics");
        graphicsFunction = gameTable.GetByName("UpdateGraphics");
        // Each missing level of the path yields an empty object in place of a failed lookup, so
        // any gap ends in the single check on the number below.
        const LuaPlus::LuaObject config = gameTable.GetByName("config");
        const LuaPlus::LuaObject game = config.IsTable() ? config.GetByName("Game") : LuaPlus::LuaObject();
        const LuaPlus::LuaObject step = game.IsTable() ? game.GetByName("FixedDt") : LuaPlus::LuaObject();
        if (!step.IsNumber())
            throw LuaPlus::LuaException("Racqel.config.Game.FixedDt is not a number", state);
        fixedStep = step.GetNumber();
        // A negative, infinite or undefined step makes every step count
        // meaningless: such a step runs as 0.
        if (!std::isfinite(fixedStep) || fixedStep < 0.0) {
            SYS_LOG_ERROR(GetLogger(), "RacqelLevelComponent", "Wrong fixed step %f: 0 is used", fixedStep);
            fixedStep = 0.0;
        }
        computeEnabled = true;
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

// The Racqel table goes first, as the self of a colon method. Since errors stop here, the
// remaining steps and the graphics call still take place after a failed step.
void RacqelLevelComponent::Call(const LuaPlus::LuaObject& function, double first) const
{
    try {
        // Before the first reset the value has no state to report with.
        if (!function.IsFunction())
            throw LuaPlus::LuaException("m_functionObj.IsFunction()", LUA::GetGlobalState());
        LuaPlus::LuaFunction<void> call(function);
        call(gameTable, first);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void RacqelLevelComponent::Call(const LuaPlus::LuaObject& function, double first, double second) const
{
    try {
        // Before the first reset the value has no state to report with.
        if (!function.IsFunction())
            throw LuaPlus::LuaException("m_functionObj.IsFunction()", LUA::GetGlobalState());
        LuaPlus::LuaFunction<void> call(function);
        call(gameTable, first, second);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void RacqelLevelComponent::Compute()
{
    if (!computeEnabled)
        return;
    const std::uint32_t delta = frameDelta ? frameDelta() : 0;
    // The modifier receives the engine's raw milliseconds. The frame time used from here on is
    // what it answers, not the raw delta.
    modifier.UpdateGraphicFixed(static_cast<double>(delta));
    double frameDt = modifier.GetGraphicDelta();

    std::uint32_t steps = 1;
    // With a step of 0 there is nothing to divide by: the frame makes one physics call with 0 and
    // leaves the remainder untouched.
    if (fixedStep != 0.0) {
        const double total = frameDt + remainder;
        // With a step of 0.01, a frame of 0.035 and 0.002 left over, the total is 0.037: three
        // steps run and 0.007 remains for the next frame.
        const double quotient = std::floor(total / fixedStep);
        // The count is the low 32 bits of the truncated quotient; one that
        // is negative, undefined or too large for them is refused whole.
        const bool representable = std::isfinite(quotient) && std::fabs(quotient) < 9.2e18;
        // The limit lies just below 2^63, which keeps the conversion to a 64-bit integer defined.
        // For a refused value, kMaxSteps only serves as the number in the log.
        steps = representable ? static_cast<std::uint32_t>(static_cast<std::int64_t>(quotient)) : kMaxSteps;
        // The test uses the quotient because the 32-bit count may have wrapped: 4294967297 would
        // look like 1 step. The largest count accepted is 99999.
        if (representable && quotient >= 0.0 && quotient < kMaxSteps) {
            remainder = total - steps * fixedStep;
        } else {
            SYS_LOG_ERROR(GetLogger(), "RacqelLevelComponent", "Wrong steps number - %f %f %f",
                          static_cast<double>(steps), remainder, frameDt);
            // A refused frame drops its time altogether. The remainder keeps its earlier value,
            // and the graphics function is still called, with a frame time of 0.
            steps = 0;
            frameDt = 0.0;
        }
    }

    // The modifier's physics time moves on before each script call, so the script runs with the
    // step already counted.
    for (std::uint32_t i = 0; i < steps; ++i) {
        modifier.AdvancePhysics(fixedStep);
        Call(physicsFunction, fixedStep);
    }
    // A forced frame spends the remainder at once: with 0.007 left, physics runs for 0.007 and
    // graphics then gets a remainder of 0. The flag is cleared before the call, so a request made
    // inside that call holds for the next frame.
    if (forcePhysicFrame) {
        const double rest = remainder;
        forcePhysicFrame = false;
        remainder = 0.0;
        SYS_LOG_TRACE(GetLogger(), "RacqelLevelComponent", "Physic frame forced");
        modifier.AdvancePhysics(rest);
        Call(physicsFunction, rest);
    }
    Call(graphicsFunction, frameDt, remainder);
}

void RacqelLevelComponent::PublishToLua(LuaPlus::LuaObject& table)
{
    // Kept so that the destructor can detach this object from the same table.
    luaTable = table;
    LuaPlus::BindObject(table, this);
    table.Register("GetCourt", &LuaGetCourt);
    table.Register("EnableCompute", &LuaEnableCompute);
    table.Register("ForcePhysicFrame", &LuaForcePhysicFrame);
    court->RegisterLua(table.GetState());
}

} // namespace Racqel
