/*
 * Carries the scripts' loyalty-number requests to the service and its answers back into Lua.
 * PopulateLuaTable binds the request functions to a table and gives the handler that same table,
 * where it looks up the callbacks. ProcessPlumoraTransaction starts a chain: a valid answer makes
 * the handler ask for availability, and an available one makes it record the number for the
 * current avatar. The handler stores no number of its own, so the scripts must keep
 * "Plumora_number" in the table until the last step.
 */
#include "arbor/src/quillon/PlumoraClient.h"

#include <cstdint>

#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "arbor/src/quillon/QuillonLog.h"

namespace Quillon {

namespace {

// Lua numbers truncated toward zero to 32 bits; callers check they fit.
std::int32_t ToInt32(lua_Number value)
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value));
}

} // namespace

PlumoraClientHandler::PlumoraClientHandler(PlumoraClient* client)
    : client(client)
{
}

void PlumoraClientHandler::SetTable(const LuaPlus::LuaObject& table_, LuaPlus::LuaState* state)
{
    table = table_;
    luaState = state;
}

bool PlumoraClientHandler::GetNumber(std::string& number) const
{
    if (!table.IsTable())
        return false;
    // Read from the table at each step of the chain: if a script changes the field between two
    // answers, the later request uses the new value.
    const LuaPlus::LuaObject value = table.GetByName("Plumora_number");
    if (!value.IsString())
        return false;
    // Copied by its length, so a zero byte inside the string does not cut it short.
    number.assign(value.GetString(), value.StrLen());
    return true;
}

template <class... A>
bool PlumoraClientHandler::Call(const char* name, const A&... arguments)
{
    if (!table.IsTable())
        return true;
    const LuaPlus::LuaObject function = table.GetByName(name);
    // A callback the scripts have not defined counts as success, so they need to supply only those
    // they care about.
    if (!function.IsFunction())
        return true;
    // The exception stops here and does not travel on into the service code that delivers the
    // answer.
    try {
        const LuaPlus::LuaFunction<void> call(function);
        call(arguments...);
        return true;
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
        return false;
    }
}

void PlumoraClientHandler::HandleError(unsigned int correlator, int category, int code, const std::string& message)
{
    if (!table.IsTable())
        return;
    const LuaPlus::LuaObject function = table.GetByName("plumoraError");
    if (!function.IsFunction())
        return;
    try {
        const LuaPlus::LuaFunction<void> call(function);
        // The correlator is unsigned: 4000000000 would not fit a signed 32-bit integer, while a
        // double holds every 32-bit value exactly.
        call(static_cast<double>(correlator), category, code, message);
    } catch (const LuaPlus::LuaException& exception) {
        // Unlike the errors caught in Call, this one goes to the module's own logger.
        SYS_LOG_ERROR(GetLogger(), "PlumoraClient", "PlumoraError: %s", exception.what());
    }
}

void PlumoraClientHandler::HandleTimeout(unsigned int correlator)
{
    if (!table.IsTable())
        return;
    const LuaPlus::LuaObject function = table.GetByName("plumoraTimeout");
    if (!function.IsFunction())
        return;
    try {
        const LuaPlus::LuaFunction<void> call(function);
        call(static_cast<double>(correlator));
    } catch (const LuaPlus::LuaException& exception) {
        SYS_LOG_ERROR(GetLogger(), "PlumoraClient", "PlumoraTimeout: %s", exception.what());
    }
}

void PlumoraClientHandler::ValidatePlumoraNumber(unsigned int, const bool& valid)
{
    if (!valid) {
        Call("onPlumoraNumberNotValid");
        return;
    }
    std::string number;
    // Without a string in "Plumora_number" the chain ends here, and no callback tells the scripts.
    if (client && GetNumber(number))
        client->IsPlumoraNumberAvailable(number);
}

void PlumoraClientHandler::IsPlumoraNumberAvailable(unsigned int, const bool& available)
{
    if (!available) {
        Call("onPlumoraNumberNotAvailable");
        return;
    }
    std::string number;
    if (!client || !GetNumber(number))
        return;
    // The number is recorded for the avatar playing now; without the hub
    // there is none.
    const OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    if (!hub) {
        SYS_LOG_ERROR(GetLogger(), "PlumoraClient", "Plumora : no online client, the number is not recorded");
        return;
    }
    client->UpdatePlumoraNumberAccount(number, static_cast<std::int32_t>(hub->GetAvatarId()));
}

void PlumoraClientHandler::UpdatePlumoraNumberAccount(unsigned int)
{
    Call("onUpdateSuccessfull");
}

void PlumoraClientHandler::BuyItem(unsigned int)
{
    Call("onTransactionSuccessfull");
}

void PlumoraClientHandler::HasPlumoraNumber(unsigned int, const bool& hasNumber)
{
    Call("onHasPlumoraNumberAnswer", hasNumber);
}

PlumoraClient::PlumoraClient()
    : PlumoraService(handler)
{
    // The handler is built with a null client. Until this is set, its answers could still reach
    // callbacks but would start no further request.
    handler.SetClient(this);
}

PlumoraClient::PlumoraClient(ACE_Reactor* reactor)
    : PlumoraService(handler, reactor)
{
    handler.SetClient(this);
}

PlumoraClient::~PlumoraClient()
{
    // Scripts may hold the table longer than this object lives, so the entry that leads back to it
    // is removed.
    if (table.IsTable())
        table.SetNil("__object");
}

void PlumoraClient::PopulateLuaTable(LuaPlus::LuaObject parent)
{
    SYS_LOG_DEBUG(GetLogger(), "PlumoraClient", "Plumora : Populate Table");
    if (!parent.IsTable())
        return;
    // An existing table is reused, which keeps the callbacks and fields the scripts have already
    // put there.
    table = parent.GetByName("Plumora");
    if (!table.IsTable())
        table = parent.CreateTable("Plumora");
    LuaPlus::BindObject(table, this);
    table.RegisterObjectFunctor("BuyItem", this, &PlumoraClient::LuaBuyItem);
    table.RegisterObjectFunctor("ProcessPlumoraTransaction", this, &PlumoraClient::LuaProcessPlumoraTransaction);
    table.RegisterObjectFunctor("HasPlumoraNumber", this, &PlumoraClient::LuaHasPlumoraNumber);
    // The handler works on the same table and finds callbacks by name at each answer, so scripts
    // may add or replace them after this call.
    handler.SetTable(table, table.GetState());
}

// Lua errors unwind these frames without destructors: the arguments are
// checked before any object lives here.
int PlumoraClient::LuaBuyItem(PlumoraClient& client, lua_State* L)
{
    // The script's own arguments begin at index 2, as in Plumora:BuyItem("x", 3); index 1 is the
    // object before the colon.
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_argerror(L, 2, "bad argument");
    // The strict type test refuses a string such as "5", which lua_tonumber would convert. The
    // range test must come before ToInt32, because converting a double that is too large for the
    // integer type is undefined in C++; 4000000000, for example, is refused here.
    if (lua_type(L, 3) != LUA_TNUMBER || !LuaPlus::NumberFits<std::int32_t>(lua_tonumber(L, 3)))
        return luaL_argerror(L, 3, "bad argument");
    const std::int32_t value = ToInt32(lua_tonumber(L, 3));
    const unsigned int correlator = client.BuyItem(lua_tostring(L, 2), value);
    lua_pushnumber(L, correlator);
    return 1;
}

int PlumoraClient::LuaProcessPlumoraTransaction(PlumoraClient& client, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_argerror(L, 2, "bad argument");
    // The type test above guarantees that lua_tostring gives a pointer and not null. The script
    // receives the correlator of this first request only; the handler discards those of the later
    // steps.
    const unsigned int correlator = client.ValidatePlumoraNumber(lua_tostring(L, 2));
    lua_pushnumber(L, correlator);
    return 1;
}

int PlumoraClient::LuaHasPlumoraNumber(PlumoraClient& client, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TNUMBER || !LuaPlus::NumberFits<std::int32_t>(lua_tonumber(L, 2)))
        return luaL_argerror(L, 2, "bad argument");
    const unsigned int correlator = client.HasPlumoraNumber(ToInt32(lua_tonumber(L, 2)));
    lua_pushnumber(L, correlator);
    return 1;
}

} // namespace Quillon
