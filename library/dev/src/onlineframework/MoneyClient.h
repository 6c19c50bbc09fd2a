#pragma once

#include <cstdint>
#include <string>

#include "javanet/Money2Service.h"
#include "javanet/MoneyService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// The replies of the money service go to functions of the "Money" table.
class MoneyClientHandler : public JavaNET::MoneyService::MoneyServiceResponseHandler, public TableCallbacks
{
public:
    void GetAvatarMoney(unsigned int correlator, const JavaNET::MoneyService::GameMoney& result) override;
    void CreditAvatarMoney(unsigned int correlator) override;
    void DebitAvatarMoney(unsigned int correlator) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using MoneyClientHandlerContainer = BackEndClientHandlerContainer<MoneyClientHandler>;

// "Money" in "Client": reads an avatar's two moneys and debits one of them.
class MoneyClient
    : public BackEndClient<JavaNET::MoneyService::MoneyService, JavaNET::MoneyService::MoneyServiceResponseHandler,
                           MoneyClientHandler>
{
public:
    explicit MoneyClient(const char* tableName = "Money") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);

    int GetAvatarMoneyLUA(lua_State* L);
    int DebitAvatarMoneyLUA(lua_State* L);
};

// The replies of the second money service go to functions of "Money2".
class Money2ClientHandler : public JavaNET::Money2Service::Money2ServiceResponseHandler, public TableCallbacks
{
public:
    void PayForService(unsigned int correlator, const JavaNET::Money2Service::Amount& result) override;
    void GetAmountForService(unsigned int correlator, const JavaNET::Money2Service::Amount& result) override;
    void GetTransactionMaximumGolds(unsigned int correlator, const std::int32_t& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using Money2ClientHandlerContainer = BackEndClientHandlerContainer<Money2ClientHandler>;

// "Money2" in "Client": its methods are the proxy's calls, typed.
class Money2Client
    : public BackEndClient<JavaNET::Money2Service::Money2Service, JavaNET::Money2Service::Money2ServiceResponseHandler,
                           Money2ClientHandler>
{
public:
    explicit Money2Client(const char* tableName = "Money2") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);
};

} // namespace OnlineFramework
