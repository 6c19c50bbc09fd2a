/*
 * Lets scripts ask for a subscriber's subscription and turns the service's answer into a Lua table
 * for them. The script's call returns the number that the inherited request method gives. The
 * outcome comes later through the handler: result, error and time-out each call their own script
 * function, with the correlator as first argument.
 */
#include "library/dev/src/onlineframework/BillingClient.h"

#include <cstdint>

#include <lua.hpp>

#include "platform/luaplus/LuaDispatch.h"

namespace OnlineFramework {

// The cast to unsigned sends a negative value to the default too, so scripts get "unknown" for
// whatever lies outside 0 to 2.
const char* SubscriptionTypeName(JavaNET::BillingService::SubscriptionType type)
{
    switch (static_cast<std::uint32_t>(type)) {
    case 0:
        return "free";
    case 1:
        return "promotional";
    case 2:
        return "normal";
    default:
        return "unknown";
    }
}

const char* SubscriptionStatusName(JavaNET::BillingService::SubscriptionStatus status)
{
    switch (static_cast<std::uint32_t>(status)) {
    case 0:
        return "active";
    case 1:
        return "inactive";
    default:
        return "unknown";
    }
}

void BillingClientHandler::GetSubscriberById(unsigned int correlator,
                                             const JavaNET::BillingService::Subscriber& result)
{
    // The table below needs a Lua state; without one the answer is dropped.
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    LuaPlus::LuaObject subscription;
    // Size hints: no array part and four named fields, as set below.
    subscription.AssignNewTable(state, 0, 4);
    subscription.SetString("type", SubscriptionTypeName(result.type));
    subscription.SetString("status", SubscriptionStatusName(result.status));
    // Milliseconds to seconds, toward zero.
    subscription.SetNumber("expirationDate", static_cast<double>(result.expirationDate / 1000));
    subscription.SetBoolean("isPeriodical", result.isPeriodical);
    CallBack(OFW_LUA_SITE("", "getSubscriberCallback", nullptr), correlator, subscription);
}

void BillingClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                       const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "billingError", "BillingError:"), correlator, errorType, errorCode, details);
}

void BillingClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "billingTimeout", "BillingTimeout:"), correlator);
}

void BillingClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetSubscriberById", &BillingClient::GetSubscriberByIdLUA);
    AdoptTable(table);
}

int BillingClient::GetSubscriberByIdLUA(lua_State* L)
{
    // Argument 1 is the table the method is called on, so the subscriber id is argument 2.
    lua_pushnumber(L, GetSubscriberById(LuaPlus::CheckInt(L, 2)));
    return 1;
}

} // namespace OnlineFramework
