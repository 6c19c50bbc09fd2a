/*
 * Links two money services with Lua in both directions. A script's call on a client table goes out
 * through the proxy, and the number the proxy returns goes back to the script. The answer arrives
 * later in a handler, which calls a named function of its table with the correlator first, so that
 * the script can match it to its request. Errors and time-outs take the same way, under names of
 * their own for each service.
 */
#include "library/dev/src/onlineframework/MoneyClient.h"

#include <lua.hpp>

#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

void MoneyClientHandler::GetAvatarMoney(unsigned int correlator, const JavaNET::MoneyService::GameMoney& result)
{
    CallBack(OFW_LUA_SITE("", "getAvatarMoneyCallback", "GetAvatarMoneyCallback:"), correlator, result.balance1,
             result.balance2);
}

void MoneyClientHandler::CreditAvatarMoney(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "creditMoneyCallback", "CreditAvatarMoneyCallback:"), correlator);
}

void MoneyClientHandler::DebitAvatarMoney(unsigned int correlator)
{
    // The reply brings no balance; a script that shows the new amounts has to ask again with
    // GetAvatarMoney.
    CallBack(OFW_LUA_SITE("", "debitMoneyCallback", "DebitAvatarMoneyCallback:"), correlator);
}

void MoneyClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details)
{
    // The label is logged when the script's own function fails, not when the service reports an
    // error.
    CallBack(OFW_LUA_SITE("", "moneyError", "MoneyError:"), correlator, errorType, errorCode, details);
}

void MoneyClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "moneyTimeout", "MoneyTimeout:"), correlator);
}

void MoneyClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetAvatarMoney", &MoneyClient::GetAvatarMoneyLUA);
    table.RegisterObjectFunctor("DebitAvatarMoney", &MoneyClient::DebitAvatarMoneyLUA);
    AdoptTable(table);
}

int MoneyClient::GetAvatarMoneyLUA(lua_State* L)
{
    // Index 1 holds the table the method is called on, so the script's first argument is at 2.
    const std::int32_t avatar = CheckSigned(L, 2);
    lua_pushnumber(L, GetAvatarMoney(avatar));
    return 1;
}

int MoneyClient::DebitAvatarMoneyLUA(lua_State* L)
{
    const std::int32_t avatar = CheckSigned(L, 2);
    const std::int32_t first = CheckSigned(L, 3);
    const std::int32_t second = CheckSigned(L, 4);
    // Arguments (7, 0, 50) and (7, 10, 0) are sent, while (7, 10, 50) is refused before any
    // request leaves. The nil tells the script that no reply will follow.
    if (first != 0 && second != 0) {
        SYS_LOG_ERROR(GetLogger(), "MoneyClient",
                      "Debit of the two moneys simultaneously not allowed, one money parameter must be 0");
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, DebitAvatarMoney(avatar, first, second));
    return 1;
}

// Amount reaches the scripts second value first.
void Money2ClientHandler::PayForService(unsigned int correlator, const JavaNET::Money2Service::Amount& result)
{
    CallBack(OFW_LUA_SITE("", "PayForServiceCbk", "PayForService:"), correlator, result.credit, result.gold);
}

void Money2ClientHandler::GetAmountForService(unsigned int correlator, const JavaNET::Money2Service::Amount& result)
{
    // Same order as for PayForService: a credit of 20 and a gold of 3 arrive as correlator, 20, 3.
    CallBack(OFW_LUA_SITE("", "GetAmountForServiceCbk", "GetAmountForService:"), correlator, result.credit,
             result.gold);
}

void Money2ClientHandler::GetTransactionMaximumGolds(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "GetTransactionMaximumGoldsCbk", "GetTransactionMaximumGolds:"), correlator, result);
}

void Money2ClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "money2Error", "Money2Error:"), correlator, errorType, errorCode, details);
}

void Money2ClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "money2Timeout", "Money2Timeout:"), correlator);
}

namespace {

// The typed methods are the proxy's calls as they are.
unsigned int PayForServiceTyped(Money2Client& client, std::int32_t first, std::string serviceName)
{
    return client.PayForService(first, serviceName);
}

unsigned int GetAmountForServiceTyped(Money2Client& client, std::string serviceName)
{
    return client.GetAmountForService(serviceName);
}

unsigned int GetTransactionMaximumGoldsTyped(Money2Client& client)
{
    return client.GetTransactionMaximumGolds();
}

} // namespace

void Money2Client::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    // Each method is registered with the bare pointer to this client, which the typed functions
    // receive as their first parameter. The client must therefore live as long as scripts can call
    // the table.
    table.RegisterObjectDirect("PayForService", this, &PayForServiceTyped);
    table.RegisterObjectDirect("GetAmountForService", this, &GetAmountForServiceTyped);
    table.RegisterObjectDirect("GetTransactionMaximumGolds", this, &GetTransactionMaximumGoldsTyped);
    AdoptTable(table);
}

} // namespace OnlineFramework
