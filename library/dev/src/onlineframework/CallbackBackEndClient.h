#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/javanet/GenericResponseHandler.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/onlineframework/BackEndClient.h"
#include "library/dev/src/onlineframework/LuaCallback.h"

namespace OnlineFramework {

// A back-end client over a callback-style client, which owns its proxy and
// keeps the three functions of each request; the client keeps its table.
template <class Callbacks>
class CallbackBackEndClient : public Callbacks, public virtual LuaPlus::Bound
{
public:
    explicit CallbackBackEndClient(const char* tableName) : tableName(tableName) {}

    const char* GetTableName() const { return tableName; }
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }
    void ResetScriptReferences() { luaTable.Reset(); }

protected:
    void AdoptTable(const LuaPlus::LuaObject& table) { luaTable = table; }

private:
    const char* tableName;
    LuaPlus::LuaObject luaTable;
};

// The named-callback variant: request ids of the client's own; the success
// functions are fields of the registered table, errors and time-outs go to
// "OnError" of the client's field of the global "Client" as it is then.
template <class Callbacks>
class NamedCallbackClient : public CallbackBackEndClient<Callbacks>
{
public:
    explicit NamedCallbackClient(const char* tableName)
        : CallbackBackEndClient<Callbacks>(tableName)
        , place(std::string("Client.") + tableName)
    {
    }

    std::uint32_t GetRequestCounter() const { return requestCounter; }

    void OnError(std::uint32_t requestId, int errorType, int errorCode, const std::string& details)
    {
        LuaCallSite site = OFW_LUA_SITE("", "OnError", "OnError:");
        site.place = place.c_str();
        CallLuaPath(this->GetLuaTable().GetState(), {"Client", this->GetTableName()}, site, requestId, errorType,
                    errorCode, details);
    }

protected:
    // Wraps from 4294967295 to 0.
    std::uint32_t NextRequestId() { return ++requestCounter; }

    JavaNET::ErrorCallback ErrorFor(std::uint32_t requestId)
    {
        return [this, requestId](int errorType, int errorCode, const std::string& details) {
            OnError(requestId, errorType, errorCode, details);
        };
    }
    JavaNET::TimeoutCallback TimeoutFor(std::uint32_t requestId)
    {
        return [this, requestId] { OnError(requestId, kTimeoutErrorType, kTimeoutErrorCode, "Request Timeout"); };
    }

    // A success function of the registered table; the site's place is the table's.
    template <class... A>
    void CallBack(LuaCallSite site, const A&... args)
    {
        site.place = place.c_str();
        CallLuaField(this->GetLuaTable(), site, args...);
    }

private:
    static constexpr int kTimeoutErrorType = 42;
    static constexpr int kTimeoutErrorCode = 42;

    std::uint32_t requestCounter = 0;
    std::string place;
};

} // namespace OnlineFramework
