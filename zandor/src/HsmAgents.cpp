/*
 * Agents ask their Lua holder yes-or-no questions, tick their states at a limited rate and tell
 * where a body will be. BeforeDispatchTick decides whether the frame ticks and Tick follows that
 * decision, so it must run first. Missing holders and trajectories lead to plain fallback values.
 */
#include "zandor/src/HsmAgents.h"

#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/TimeModifier.h"

namespace Zandor {

bool HsmHoldAgent::AskHolder(const char* name) const
{
    if (!holder)
        return false;
    LuaPlus::LuaObject& table = holder->GetTable();
    if (!table.IsTable())
        return false;
    const LuaPlus::LuaObject function = table.GetByName(name);
    if (!function.IsFunction())
        return false;
    try {
        // The table is also passed as the function's first argument, as table:name() would do in
        // Lua.
        return LuaPlus::LuaFunction<bool>(function)(table);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
        return false;
    }
}

HsmPeriodicTickAgent::HsmPeriodicTickAgent(HSM::AbstractHsmAgentInitializer& initializer,
                                           const SYS::AbstractTimeModifier* clock_)
    : HSM::HsmAgent(initializer), clock(clock_)
{
}

void HsmPeriodicTickAgent::BeforeDispatchTick()
{
    const double now = clock ? clock->GetGraphicPrevious() : 0.0;
    tickedThisFrame = false;
    // Date 0 stands for no tick yet: the delta stays 0 and the first tick passes the test below.
    if (lastTickDate != 0.0)
        currentTickDelta = now - lastTickDate;
    // The period must be exceeded, not just reached: with period 100 and a last tick at 1000, date
    // 1100 is skipped and 1101 ticks.
    if (tickPeriod != 0.0f && currentTickDelta != 0.0 && !(tickPeriod < currentTickDelta))
        return;
    HSM::HsmAgent::BeforeDispatchTick();
    // Skipped frames leave this date alone, so their time adds up.
    lastTickDate = now;
    tickedThisFrame = true;
}

void HsmPeriodicTickAgent::Tick()
{
    if (tickedThisFrame)
        HSM::HsmAgent::Tick();
}

SPM::V3d HsmGhost::GetPosInTime(double t) const
{
    if (trajectory && trajectory->HasTrajectory())
        return trajectory->GetPosInTime(t);
    if (const LSD::PhysicElement* const element = GetPlayerElement())
        return element->GetPhysicPos();
    return SPM::V3d(0.0f, 0.0f, 0.0f);
}

SPM::V3d HsmGhost::GetSpeedInTime(double t) const
{
    if (trajectory && trajectory->HasTrajectory())
        return trajectory->GetSpeedInTime(t);
    return SPM::V3d(0.0f, 0.0f, 0.0f);
}

} // namespace Zandor
