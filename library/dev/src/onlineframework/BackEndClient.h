#pragma once

#include <string>
#include <vector>

#include "luaplus/LuaObject.h"
#include "onlineframework/OFWLog.h"

namespace OnlineFramework {

// Fills the field `name` of the parent (made when it is not a table) with
// "__object" = the client; the table.
LuaPlus::LuaObject RegisterClientTable(LuaPlus::LuaObject& parent, const char* name, void* client);

// A back-end service's listener in its first form: the replies keep the
// interface's empty bodies; errors and time-outs are logged.
template <class Listener>
class BackEndClientHandler : public Listener
{
public:
    void HandleError(unsigned int correlator, int category, int code, const std::string& message) override
    {
        SYS_LOG_WARN(GetLogger(), "BackEndClient", "Back-end error on correlator %u: category %d, code %d, %s",
                     correlator, category, code, message.c_str());
    }
    void HandleTimeout(unsigned int correlator) override
    {
        SYS_LOG_WARN(GetLogger(), "BackEndClient", "Back-end request timed out, correlator %u", correlator);
    }
};

// Built before the proxy, which takes the handler's address.
template <class Listener>
struct BackEndClientHandlerContainer
{
    BackEndClientHandler<Listener> handler;
};

// A back-end client of the hub over its service proxy: the listener, the
// script table and the script references that the outgoing module's state
// must not keep.
template <class Proxy, class Listener>
class BackEndClient : private BackEndClientHandlerContainer<Listener>, public Proxy
{
public:
    explicit BackEndClient(const char* tableName) : Proxy(this->handler), tableName(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent) { luaTable = RegisterClientTable(parent, tableName, this); }
    const char* GetTableName() const { return tableName; }
    Listener& GetHandler() { return this->handler; }
    // Listener references of the script side (tables and callbacks).
    std::vector<LuaPlus::LuaObject>& GetScriptReferences() { return scriptReferences; }
    void ResetScriptReferences()
    {
        scriptReferences.clear();
        luaTable.Reset();
    }

private:
    const char* tableName;
    LuaPlus::LuaObject luaTable;
    std::vector<LuaPlus::LuaObject> scriptReferences;
};

// A back-end client over a callback-style client, which owns its proxy.
template <class Callbacks>
class CallbackBackEndClient : public Callbacks
{
public:
    explicit CallbackBackEndClient(const char* tableName) : tableName(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent) { luaTable = RegisterClientTable(parent, tableName, this); }
    const char* GetTableName() const { return tableName; }
    void ResetScriptReferences() { luaTable.Reset(); }

private:
    const char* tableName;
    LuaPlus::LuaObject luaTable;
};

} // namespace OnlineFramework
