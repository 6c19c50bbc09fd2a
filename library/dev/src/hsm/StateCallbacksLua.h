#pragma once

#include <vector>

#include "library/dev/src/hsm/State.h"
#include "platform/luaplus/LuaObject.h"

namespace HSM {

class StateHolderLua;

// What every script callback holds: the function, the holder whose table is
// passed as first argument, and the state.
struct LuaCallbackTarget
{
    LuaPlus::LuaObject function;
    StateHolderLua* holder;
    State* state;

    // Null when the function's script state or the holder is gone: the call
    // is skipped then.
    LuaPlus::LuaState* GetCallableState() const;
    LuaPlus::LuaObject GetStateTable(LuaPlus::LuaState* luaState) const;
};

// Each runs its function through the kit's protected call; a script error
// leaves as LuaPlus::LuaException.
class EnterStateCallbackLua : public AbstractEnterStateCallback
{
public:
    EnterStateCallbackLua(const LuaPlus::LuaObject& function, StateHolderLua* holder, State* state)
        : target{function, holder, state}
    {
    }
    // function(state table, event table or nil)
    void Execute(State& state, const EventPtr& event) override;

private:
    LuaCallbackTarget target;
};

class ExitStateCallbackLua : public AbstractExitStateCallback
{
public:
    ExitStateCallbackLua(const LuaPlus::LuaObject& function, StateHolderLua* holder, State* state)
        : target{function, holder, state}
    {
    }
    void Execute(State& state) override;

private:
    LuaCallbackTarget target;
};

class TickStateCallbackLua : public AbstractTickStateCallback
{
public:
    TickStateCallbackLua(const LuaPlus::LuaObject& function, StateHolderLua* holder, State* state)
        : target{function, holder, state}
    {
    }
    void Execute(State& state) override;

private:
    LuaCallbackTarget target;
};

class EventCallbackLua : public AbstractEventCallback
{
public:
    EventCallbackLua(const LuaPlus::LuaObject& function, StateHolderLua* holder, State* state)
        : target{function, holder, state}
    {
    }
    // function(state table, event table)
    void Execute(State& state, const EventPtr& event) override;

private:
    LuaCallbackTarget target;
};

// The defaults are what the function returns: a table of state tables.
class DefaultStatesLua : public AbstractDefaultStates
{
public:
    DefaultStatesLua(const LuaPlus::LuaObject& function, StateHolderLua* holder, State* state)
        : target{function, holder, state}
    {
    }
    void AddDefault(State*) override {}
    // Values without a state holder are skipped.
    std::vector<State*> GetDefaults() override;

private:
    LuaCallbackTarget target;
};

} // namespace HSM
