/*
 * Links the account service to Lua in both directions. Script calls come in through the methods
 * bound by RegisterLua, which send a request and return its correlator; the answer later reaches
 * AccountClientHandler, which turns it into a script callback with that same correlator. The two
 * sides share the current account id: the answer to GetAccountByName sets it, and the avatar slot
 * requests fall back on it.
 */
#include "library/dev/src/onlineframework/AccountClient.h"

#include <lua.hpp>

#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

void AccountClientHandler::GetAccountById(unsigned int, const JavaNET::AccountService::Account&)
{
    SYS_LOG_ERROR(GetLogger(), "AccountClient", ": GetAccountByIdCallBack is not implemented for now");
}

void AccountClientHandler::GetAccountByName(unsigned int correlator, const JavaNET::AccountService::Account& result)
{
    // Whatever the script does with it.
    if (client)
        client->SetCurrentAccountId(result.accountId);
    // The table below needs a state to live in. The account id is already stored by then, so it is
    // kept even when no script can be called.
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    LuaPlus::LuaObject account;
    // Sized for no array part and the seven named fields that follow. Strings go in with their
    // length, so they need no terminating zero.
    account.AssignNewTable(state, 0, 7);
    account.SetNumber("accountId", result.accountId);
    account.SetNumber("maxAvatars", result.maxAvatars);
    account.SetBoolean("isUpToDate", result.isUpToDate);
    account.SetString("nationality", result.nationality.data(), static_cast<int>(result.nationality.size()));
    account.SetNumber("birthdate", static_cast<double>(result.birthdate));
    account.SetString("partnerCode", result.partnerCode.data(), static_cast<int>(result.partnerCode.size()));
    account.SetString("distributor", result.distributor.data(), static_cast<int>(result.distributor.size()));
    CallBack(OFW_LUA_SITE("", "getAccountCallback", nullptr), correlator, account);
}

void AccountClientHandler::GetAccountByPseudo(unsigned int, const JavaNET::AccountService::Account&)
{
    SYS_LOG_ERROR(GetLogger(), "AccountClient", ": GetAccountByPseudoCallback is not implemented for now");
}

void AccountClientHandler::IsAvatarInPremiumMode(unsigned int correlator, const bool& result)
{
    CallBack(OFW_LUA_SITE("", "isAvatarInPremiumMode", "IsAvatarInPremiumMode:"), correlator, result);
}

// The answer is a list whose positions carry the meaning: entry 0 is the maximum, entry 1 the
// price. A script sees {5} as maxAvatars = 5 with avatarSlotPrice nil.
void AccountClientHandler::GetMaxAvatarSlotsAndAvatarSlotPrice(unsigned int correlator,
                                                               const std::vector<std::int32_t>& result)
{
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    // A shorter list leaves the missing keys out.
    LuaPlus::LuaObject slots;
    slots.AssignNewTable(state, 0, 2);
    if (result.size() > 0)
        slots.SetNumber("maxAvatars", result[0]);
    if (result.size() > 1)
        slots.SetNumber("avatarSlotPrice", result[1]);
    CallBack(OFW_LUA_SITE("", "GetMaxAvatarSlotsAndAvatarSlotPriceCB", "GetMaxAvatarSlotsAndAvatarSlotPrice:"),
             correlator, slots);
}

void AccountClientHandler::BuyAvatarSlot(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "BuyAvatarSlotCB", "BuyAvatarSlot:"), correlator);
}

void AccountClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                       const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "accountError", "AccountError:"), correlator, errorType, errorCode, details);
}

void AccountClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "accountTimeout", "AccountTimeout:"), correlator);
}

AccountClient::AccountClient(const char* tableName) : BackEndClient(tableName)
{
    // The handler needs the way back to this client to store the account id when GetAccountByName
    // is answered.
    GetHandler().SetClient(this);
}

// The functor methods take the lua_State and read their arguments themselves; the direct ones have
// plain C++ parameters and results, which LuaPlus converts.
void AccountClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetAccountByName", &AccountClient::GetAccountByNameLUA);
    table.RegisterObjectFunctor("IsAvatarInPremiumMode", &AccountClient::IsAvatarInPremiumModeLUA);
    table.RegisterObjectDirect("GetMaxAvatarSlotsAndAvatarSlotPrice", this,
                               &AccountClient::GetMaxAvatarSlotsAndAvatarSlotPriceLUA);
    table.RegisterObjectDirect("BuyAvatarSlot", this, &AccountClient::BuyAvatarSlotLUA);
    table.RegisterObjectDirect("GetAccountId", this, &AccountClient::GetAccountIdLUA);
    AdoptTable(table);
}

int AccountClient::GetAccountByNameLUA(lua_State* L)
{
    std::size_t length = 0;
    // Index 1 is the table itself, as scripts call with a colon, so the first real argument is at
    // 2.
    const char* const name = LuaPlus::CheckString(L, 2, &length);
    lua_pushnumber(L, GetAccountByName(std::string(name, length)));
    return 1;
}

int AccountClient::IsAvatarInPremiumModeLUA(lua_State* L)
{
    // The low 32 bits of the number.
    const std::int64_t number = LuaPlus::NumberTo<std::int64_t>(LuaPlus::CheckNumber(L, 2));
    // Going through the unsigned type wraps large numbers: 4294967295 becomes -1 and 4294967301
    // becomes 5.
    const auto avatar = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
    lua_pushnumber(L, IsAvatarInPremiumMode(avatar));
    return 1;
}

// Account id 0 stands for the current account, so a script can leave the choice to the client;
// another value is used as given.
unsigned int AccountClient::GetMaxAvatarSlotsAndAvatarSlotPriceLUA(std::int32_t accountId)
{
    return GetMaxAvatarSlotsAndAvatarSlotPrice(accountId == 0 ? currentAccountId : accountId);
}

unsigned int AccountClient::BuyAvatarSlotLUA(std::int32_t accountId)
{
    return BuyAvatarSlot(accountId == 0 ? currentAccountId : accountId);
}

// Answers at once from the stored id and sends no request, so the result is an account id and not
// a correlator.
std::int32_t AccountClient::GetAccountIdLUA()
{
    return currentAccountId;
}

} // namespace OnlineFramework
