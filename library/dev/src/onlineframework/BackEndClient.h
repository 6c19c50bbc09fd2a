#pragma once

#include <string>
#include <vector>

#include <type_traits>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

// Fills the field `name` of the parent (made when it is not a table) with
// "__object" = the client; the table.
// The field `name` of the parent, made a table when it is not one.
LuaPlus::LuaObject ClientTableField(LuaPlus::LuaObject& parent, const char* name);

template <class Client>
LuaPlus::LuaObject RegisterClientTable(LuaPlus::LuaObject& parent, const char* name, Client* client)
{
    static_assert(std::is_base_of_v<LuaPlus::Bound, Client>, "a client's table is released with the client");
    LuaPlus::LuaObject table = ClientTableField(parent, name);
    LuaPlus::BindObject(table, client);
    return table;
}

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

// A handler whose callbacks are fields of its client's own table: the table
// registered, kept when a script replaces the field of "Client".
class TableCallbacks
{
public:
    void SetCallbackTable(const LuaPlus::LuaObject& table, std::string placeName)
    {
        callbackTable = table;
        place = std::move(placeName);
    }
    void ReleaseCallbackTable() { callbackTable.Reset(); }
    const LuaPlus::LuaObject& GetCallbackTable() const { return callbackTable; }

protected:
    // The site's place is the table's ("Client.Money").
    template <class... A>
    void CallBack(LuaCallSite site, const A&... args)
    {
        site.place = place.c_str();
        CallLuaField(callbackTable, site, args...);
    }

private:
    LuaPlus::LuaObject callbackTable;
    std::string place;
};

// A handler whose callbacks are globals of the state its client's table
// was registered in.
class GlobalCallbacks : public TableCallbacks
{
};

// Built before the proxy, which takes the handler's address.
template <class Handler>
struct BackEndClientHandlerContainer
{
    Handler handler;
};

// A back-end client of the hub over its service proxy: the listener, the
// script table and the script references that the outgoing module's state
// must not keep.
template <class Proxy, class Listener, class Handler = BackEndClientHandler<Listener>>
class BackEndClient : private BackEndClientHandlerContainer<Handler>, public Proxy, public virtual LuaPlus::Bound
{
public:
    explicit BackEndClient(const char* tableName) : Proxy(this->handler), tableName(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent) { AdoptTable(RegisterClientTable(parent, tableName, this)); }
    const char* GetTableName() const { return tableName; }
    Handler& GetHandler() { return this->handler; }
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }
    // Listener references of the script side (tables and callbacks).
    std::vector<LuaPlus::LuaObject>& GetScriptReferences() { return scriptReferences; }
    void ResetScriptReferences()
    {
        scriptReferences.clear();
        luaTable.Reset();
        if constexpr (std::is_base_of_v<TableCallbacks, Handler>)
            this->handler.ReleaseCallbackTable();
    }

protected:
    // The registered table; a table-callback handler reads its callbacks there.
    void AdoptTable(const LuaPlus::LuaObject& table)
    {
        luaTable = table;
        if constexpr (std::is_base_of_v<GlobalCallbacks, Handler>) {
            if (table.GetState())
                this->handler.SetCallbackTable(table.GetState()->GetGlobals(), "_G");
        } else if constexpr (std::is_base_of_v<TableCallbacks, Handler>) {
            this->handler.SetCallbackTable(table, std::string("Client.") + tableName);
        }
    }

private:
    const char* tableName;
    LuaPlus::LuaObject luaTable;
    std::vector<LuaPlus::LuaObject> scriptReferences;
};

} // namespace OnlineFramework
