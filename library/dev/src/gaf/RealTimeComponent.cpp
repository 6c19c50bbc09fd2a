/*
 * Keeps a list of Lua functions with their due times and runs those that are due when Compute is
 * called. Adding returns a number that scripts can use to cancel the call. The list stays sorted
 * by that number, which lets Compute find its place again after a Lua function has changed the
 * list. Calls added for the current game state are dropped when that state is left.
 */
#include "library/dev/src/gaf/RealTimeComponent.h"

#include <algorithm>

#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Time.h"

namespace GAF {

namespace {

// The value is truncated, then cut to its low 32 bits: 1500.9 gives 1500, and 4294967301 gives 5.
uint32_t LowBits(double value)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(LuaPlus::TruncateToInt64(value)));
}

} // namespace

// The clock is borrowed: nothing here deletes it, so it must outlive the component.
RealTimeComponent::RealTimeComponent(SYS::TimeSource* clock)
    : GameEngineComponentWithLuaBindings("RealTime"), clock(clock)
{
}

RealTimeComponent::~RealTimeComponent() = default;

void RealTimeComponent::RegisterLuaFunctions(LuaPlus::LuaObject& table)
{
    table.RegisterObjectDirect("AddLuaCallback", static_cast<RealTimeComponent*>(nullptr),
                               &RealTimeComponent::AddLuaCallback);
    table.RegisterObjectDirect("AddGameStateLuaCallback", static_cast<RealTimeComponent*>(nullptr),
                               &RealTimeComponent::AddGameStateLuaCallback);
    table.RegisterObjectDirect("CancelLuaCallback", static_cast<RealTimeComponent*>(nullptr),
                               &RealTimeComponent::CancelLuaCallback);
}

double RealTimeComponent::Now() const
{
    return clock ? clock->GetTime() : SYS::GetPreciseTime();
}

uint32_t RealTimeComponent::Add(const LuaPlus::LuaObject& function, double delayMs, bool keep)
{
    // Incremented before use, so the first number handed out is 1. Appending with a growing number
    // is what keeps the list sorted for Compute.
    ++lastNumber;
    const double start = Now();
    entries.push_back(DelayedCall{start, start + LowBits(delayMs), function, lastNumber, keep});
    return lastNumber;
}

uint32_t RealTimeComponent::AddLuaCallback(LuaPlus::LuaObject function, double delayMs)
{
    return Add(function, delayMs, true);
}

uint32_t RealTimeComponent::AddGameStateLuaCallback(LuaPlus::LuaObject function, double delayMs)
{
    return Add(function, delayMs, false);
}

void RealTimeComponent::CancelLuaCallback(double value)
{
    const uint32_t number = LowBits(value);
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [number](const DelayedCall& call) { return call.number == number; });
    if (found == entries.end()) {
        SYS_LOG_INFO(logger, "RealTimeComponent", "Unable to cancel CPU Delayed Action %d (not found in list)",
                     static_cast<int>(number));
        return;
    }
    entries.erase(found);
}

void RealTimeComponent::Compute()
{
    for (auto entry = entries.begin(); entry != entries.end();) {
        // The time is read anew for each entry, so a slow function can make later entries due
        // within the same walk.
        if (Now() < entry->end) {
            ++entry;
            continue;
        }
        // Unlinked before the call: a failing function cannot fail again every
        // frame nor hold back the entries after it, and it may cancel itself.
        const LuaPlus::LuaObject function = entry->function;
        // Copied out before the erase, which invalidates the iterator.
        const uint32_t number = entry->number;
        entries.erase(entry);
        try {
            // Building the function object and calling it both stand inside the try: a
            // LuaException from either is reported and the walk goes on.
            const LuaPlus::LuaFunction<void> call(function);
            call();
        } catch (const LuaPlus::LuaException& e) {
            LUA::ReportException(e);
        }
        // The call may have added or removed entries; numbers grow along the
        // list, so the walk resumes after the one just called.
        entry = std::find_if(entries.begin(), entries.end(),
                             [number](const DelayedCall& call) { return call.number > number; });
    }
}

void RealTimeComponent::OnLeaveGameState()
{
    // remove_if keeps the order of the entries that stay, so the numbers still grow along the
    // list.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const DelayedCall& call) { return !call.keepOnStateChange; }),
                  entries.end());
}

} // namespace GAF
