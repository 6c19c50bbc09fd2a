/*
 * Links the account service to the script table "Account" and remembers one account id. A request
 * goes out through AccountClient, and its answer, error or timeout comes back to
 * AccountClientHandler under the request's correlator. The two are tied by a plain pointer from
 * handler to client, so the handler can reach the client's current account once that pointer is
 * set.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "javanet/AccountService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

class AccountClient;

// The account service's answers go to functions of the "Account" table; an
// account looked up by name becomes the client's current account.
class AccountClientHandler : public JavaNET::AccountService::AccountServiceResponseHandler, public TableCallbacks
{
public:
    // The pointer is not owned and is null until this call, so the client has to outlive the
    // handler's use of it.
    void SetClient(AccountClient* owner) { client = owner; }

    void GetAccountById(unsigned int correlator, const JavaNET::AccountService::Account& result) override;
    void GetAccountByName(unsigned int correlator, const JavaNET::AccountService::Account& result) override;
    void GetAccountByPseudo(unsigned int correlator, const JavaNET::AccountService::Account& result) override;
    void IsAvatarInPremiumMode(unsigned int correlator, const bool& result) override;
    void GetMaxAvatarSlotsAndAvatarSlotPrice(unsigned int correlator, const std::vector<std::int32_t>& result) override;
    // Success carries no data beyond the correlator: a script that wants the new slot count has to
    // ask for it.
    void BuyAvatarSlot(unsigned int correlator) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;

private:
    AccountClient* client = nullptr;
};

using AccountClientHandlerContainer = BackEndClientHandlerContainer<AccountClientHandler>;

// "Account" in "Client": the account's avatar slots and premium mode.
class AccountClient
    : public BackEndClient<JavaNET::AccountService::AccountService,
                           JavaNET::AccountService::AccountServiceResponseHandler, AccountClientHandler>
{
public:
    explicit AccountClient(const char* tableName = "Account");

    void RegisterLua(LuaPlus::LuaObject& parent);

    std::int32_t GetCurrentAccountId() const { return currentAccountId; }
    // Takes the id unchecked. 0 is the initial value, and since 0 also means the current account
    // in the slot requests, it cannot name a particular account there.
    void SetCurrentAccountId(std::int32_t id) { currentAccountId = id; }

    // Functions taking a lua_State read their own arguments from the stack and return how many
    // results they pushed; the others receive converted values.
    int GetAccountByNameLUA(lua_State* L);
    int IsAvatarInPremiumModeLUA(lua_State* L);
    // 0 stands for the current account.
    unsigned int GetMaxAvatarSlotsAndAvatarSlotPriceLUA(std::int32_t accountId);
    unsigned int BuyAvatarSlotLUA(std::int32_t accountId);
    std::int32_t GetAccountIdLUA();

private:
    std::int32_t currentAccountId = 0;
};

} // namespace OnlineFramework
