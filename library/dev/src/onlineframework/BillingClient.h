#pragma once

#include <string>

#include "javanet/BillingService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// The subscription's kind and status as the scripts name them.
const char* SubscriptionTypeName(JavaNET::BillingService::SubscriptionType type);
const char* SubscriptionStatusName(JavaNET::BillingService::SubscriptionStatus status);

// The billing service's answers go to functions of the "Billing" table.
class BillingClientHandler : public JavaNET::BillingService::BillingServiceResponseHandler, public TableCallbacks
{
public:
    void GetSubscriberById(unsigned int correlator, const JavaNET::BillingService::Subscriber& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using BillingClientHandlerContainer = BackEndClientHandlerContainer<BillingClientHandler>;

// "Billing" in "Client": a subscriber's subscription.
class BillingClient
    : public BackEndClient<JavaNET::BillingService::BillingService,
                           JavaNET::BillingService::BillingServiceResponseHandler, BillingClientHandler>
{
public:
    explicit BillingClient(const char* tableName = "Billing") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);
    int GetSubscriberByIdLUA(lua_State* L);
};

} // namespace OnlineFramework
