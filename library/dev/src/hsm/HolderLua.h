#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

struct lua_State;

namespace LuaPlus {
class LuaState;
}

namespace HSM {

class HsmAgent;
class State;

// The script table of an agent. The table may outlive the holder: it is
// neutralised then, so later calls only log.
class HsmAgentHolderLua : public virtual LuaPlus::Bound
{
public:
    explicit HsmAgentHolderLua(HsmAgent* agent);
    virtual ~HsmAgentHolderLua();
    HsmAgentHolderLua(const HsmAgentHolderLua&) = delete;
    HsmAgentHolderLua& operator=(const HsmAgentHolderLua&) = delete;

    virtual void RegisterMethods(LuaPlus::LuaObject& table);

    // The kept table, made first when there is none for that state.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);
    LuaPlus::LuaObject& GetTable() { return table; }
    HsmAgent* GetAgent() const { return agent; }
    // Copied at construction: the agent may go before its holder.
    const std::string& GetName() const { return name; }

    // Deleted with the holder, through its own destructor, last added first.
    template <class T>
    void AddOwnedObject(T* object)
    {
        ownedObjects.emplace_back(object, [](void* p) { delete static_cast<T*>(p); });
    }
    std::size_t GetOwnedObjectCount() const { return ownedObjects.size(); }

    // The holder of a live agent table; null for anything else.
    static HsmAgentHolderLua* FromLua(const LuaPlus::LuaObject& value);
    static bool IsLive(const void* holder);

private:
    double GetAttributeLUA(const std::string& attributeName);
    bool HasAttributeLUA(const std::string& attributeName);
    void LogLUA(const std::string& text);
    std::string GetNameLUA();
    std::string DumpHsmLUA();
    void SetHsmDefaultStatesLUA();
    void SendMaster2GhostNetworkEventLUA(const LuaPlus::LuaObject& event);
    void ReceiveMaster2GhostNetworkEventLUA(const LuaPlus::LuaObject& event);
    void ClearMaster2GhostEventListLUA();

    HsmAgent* agent;
    LuaPlus::LuaObject table;
    std::vector<std::unique_ptr<void, void (*)(void*)>> ownedObjects;
    std::string name;
};

// The script table of a state, bound to its agent's holder.
class StateHolderLua : public virtual LuaPlus::Bound
{
public:
    StateHolderLua(State* state, HsmAgentHolderLua* agentHolder);
    virtual ~StateHolderLua();
    StateHolderLua(const StateHolderLua&) = delete;
    StateHolderLua& operator=(const StateHolderLua&) = delete;

    virtual void RegisterMethods(LuaPlus::LuaObject& table);

    // "Start", "End", "Tick", "BeforeDispatchTick" and "GetDefaultStates" of
    // the table, when they are functions, become the state's callbacks.
    void InstallCallbacks();

    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);
    LuaPlus::LuaObject& GetTable() { return table; }
    State* GetState() const { return state; }
    HsmAgentHolderLua* GetAgentHolder() const { return agentHolder; }
    const std::string& GetName() const { return name; }

    static StateHolderLua* FromLua(const LuaPlus::LuaObject& value);
    static bool IsLive(const void* holder);

private:
    std::string GetNameLUA();
    LuaPlus::LuaObject GetAgentLUA();
    void TransitionDirectLUA(const std::string& targetName, const LuaPlus::LuaObject& event);
    void SetEventTargetDirectLUA(const std::string& eventName, const std::string& targetName);
    void EventCallbackRegisterLUA(const std::string& eventName, const LuaPlus::LuaObject& function);
    bool IsRootLUA();
    void LogLUA(const std::string& text);

    State* state;
    LuaPlus::LuaObject table;
    HsmAgentHolderLua* agentHolder;
    std::string name;
};

// New table: "__object", the holder's methods, then (agents only) the log
// switches read from the globals. The stack is left as found.
void CreateHolderLuaObject(HsmAgentHolderLua& holder, LuaPlus::LuaState* state);
void CreateHolderLuaObject(StateHolderLua& holder, LuaPlus::LuaState* state);
// Nil for a null holder.
void PushHolderLuaObject(lua_State* L, HsmAgentHolderLua* holder);
void PushHolderLuaObject(lua_State* L, StateHolderLua* holder);

// The table keeps "name", loses "__object", and each of its functions becomes
// AccessToDeletedElementMethod.
void RemoveReferenceFromLuaObject(LuaPlus::LuaObject& value, const std::string& name);
// What scripts reach through a neutralised table.
int AccessToDeletedElementMethod(lua_State* L);
void LogDeletedElementAccess(lua_State* L);

} // namespace HSM
