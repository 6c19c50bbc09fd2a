#pragma once

#include <cstdint>

#include <lua.hpp>

#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"
#include "onlineframework/BackEndClient.h"

namespace OnlineFramework {

// A back-end client over its service proxy whose listener is a request
// handler that the hub owns beside it (built first, it outlives the proxy).
// The handler reaches its script functions through the globals of the state
// the client's table was registered in.
template <class Proxy, class Handler>
class RequestHandlerClient : public Proxy
{
public:
    RequestHandlerClient(Handler& handler, const char* tableName)
        : Proxy(handler)
        , requestHandler(&handler)
        , tableName(tableName)
    {
    }

    const char* GetTableName() const { return tableName; }
    Handler& GetHandler() { return *requestHandler; }
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }
    void ResetScriptReferences()
    {
        luaTable.Reset();
        requestHandler->ReleaseCallbackTable();
    }

    // The scripts get the correlator as a signed 32-bit number: 2^31 and
    // above come out negative, as the city scripts expect.
    static void PushCorrelator(lua_State* L, unsigned int correlator)
    {
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::int32_t>(correlator)));
    }

protected:
    void AdoptTable(const LuaPlus::LuaObject& table)
    {
        luaTable = table;
        if (table.GetState())
            requestHandler->SetCallbackTable(table.GetState()->GetGlobals(), "_G");
    }

private:
    Handler* requestHandler;
    const char* tableName;
    LuaPlus::LuaObject luaTable;
};

} // namespace OnlineFramework
