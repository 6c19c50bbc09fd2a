#pragma once

#include <string>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/TimeModifier.h"
#include "library/dev/src/testsupport/ManualClock.h"

namespace HSMTest {

// A time modifier over a clock the test sets; its two loop times are plain
// fields.
class TestTimeModifier : public SYS::AbstractTimeModifier
{
public:
    TestTimeModifier() : clock(new TST::ManualClock(0.0)) { SetTimeSource(clock); }

    double GetPreviousLoopTime() const override { return previous; }
    double GetCurrentLoopTime() const override { return current; }

    TST::ManualClock* clock;
    double previous = 0.0;
    double current = 0.0;
};

// A script state with the standard libraries, destroyed with the object.
class ScriptState
{
public:
    ScriptState();
    ~ScriptState();
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

    LuaPlus::LuaState* Get() const { return state; }
    // Empty on success, else the error message.
    std::string Run(const std::string& code);
    LuaPlus::LuaObject Global(const char* name) const { return state->GetGlobal(name); }
    void FullCollect() { state->CollectGarbage(LUA_GCCOLLECT); }

private:
    LuaPlus::LuaState* state;
};

} // namespace HSMTest
