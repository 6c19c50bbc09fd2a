#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <lua.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

namespace OnlineFramework {

namespace Detail {

void LogUnknownReply(const char* service, unsigned int correlator);

} // namespace Detail

// The pending requests of a request handler, correlator to the context its
// answer needs; `service` names them in the log lines ("Lottery").
template <class Context>
class RequestMap
{
public:
    explicit RequestMap(const char* service) : service(service) {}

    // An entry of the same correlator is replaced.
    void AddRequest(unsigned int correlator, Context context) { requests[correlator] = context; }
    const std::map<std::uint32_t, Context>& GetRequests() const { return requests; }

protected:
    // The context of a pending request; none, with the ERROR line
    // "<service> - Reply for unknown correlator : <c>", for any other.
    const Context* FindRequest(unsigned int correlator) const
    {
        const auto found = requests.find(correlator);
        if (found != requests.end())
            return &found->second;
        Detail::LogUnknownReply(service, correlator);
        return nullptr;
    }
    void EndRequest(unsigned int correlator) { requests.erase(correlator); }
    const char* GetService() const { return service; }

private:
    const char* service;
    std::map<std::uint32_t, Context> requests;
};

// Requests remembered with the avatar they were made for; errors and
// time-outs are only logged, with the avatar when the request is known.
class AvatarRequestMap : public RequestMap<std::int32_t>
{
public:
    using RequestMap::RequestMap;

protected:
    void LogError(unsigned int correlator, int errorCode, const std::string& details);
    void LogTimeout(unsigned int correlator);
};

// A back-end client over its service proxy whose listener is a request
// handler that the hub owns beside it (built first, it outlives the proxy).
// The handler reaches its script functions through the globals of the state
// the client's table was registered in.
template <class Proxy, class Handler>
class RequestHandlerClient : public Proxy, public virtual LuaPlus::Bound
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
