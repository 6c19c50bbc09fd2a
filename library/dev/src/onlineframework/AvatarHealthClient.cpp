/*
 * Connects the avatar health service to Lua in both directions. AvatarHealthClient registers
 * functions that send requests and return the call's number to the script. Replies, errors and
 * timeouts arrive at AvatarHealthClientHandler, which passes them to named script functions with
 * the correlator first, so a script can match an answer to its request. Most replies are handed
 * over as plain values, while the health state configurations are first gathered into a table.
 */
#include "library/dev/src/onlineframework/AvatarHealthClient.h"

#include <lua.hpp>

#include "library/dev/src/javanet/AvatarHealthNames.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

void AvatarHealthClientHandler::GetHealthStateConfigurations(
    unsigned int correlator, const std::vector<JavaNET::AvatarHealthService::HealthStateConfiguration>& result)
{
    SYS_LOG_INFO(GetLogger(), "AvatarHealthClientHandler", "GetHealthStateConfigurations: stepNb =%zu",
                 result.size());
    // The callback is looked up before the table is built, so nothing is allocated when no script
    // function is there to receive it.
    const LuaPlus::LuaObject& table = GetCallbackTable();
    if (!table.IsTable() || !table.GetByName("getHealthStateConfigurationsCallback").IsFunction())
        return;
    LuaPlus::LuaObject steps;
    steps.AssignNewTable(table.GetState());
    for (const JavaNET::AvatarHealthService::HealthStateConfiguration& configuration : result) {
        // The state's number becomes the key in the result, not the position in the list. States 3
        // and 5 land at steps[3] and steps[5], so a script should not count on a gapless array. If
        // a state occurs twice, the later entry replaces the earlier one.
        const std::int32_t step = static_cast<std::int32_t>(configuration.state);
        LuaPlus::LuaObject entry;
        entry.AssignNewTable(table.GetState());
        // A step outside the known states has no name.
        if (const char* const name = JavaNET::AvatarHealthService::HealthStateToString(configuration.state))
            entry.SetString("name", name);
        entry.SetNumber("upperStep", configuration.upperStep);
        entry.SetNumber("malus", configuration.malus);
        steps.SetObject(step, entry);
        SYS_LOG_INFO(GetLogger(), "AvatarHealthClientHandler", "AvatarHealthConf: step=%d", step);
    }
    CallBack(OFW_LUA_SITE("", "getHealthStateConfigurationsCallback", "getHealthStateConfigurationsCallback"),
             correlator, steps);
}

// The record's integers go out unsigned, its first real after them.
void AvatarHealthClientHandler::GetAvatarHealth(unsigned int correlator,
                                                const JavaNET::AvatarHealthService::AvatarHealth& result)
{
    // Scripts receive these values by position, and member4 goes before member3, unlike the
    // numbering of the record. Changing the order or the casts changes what existing callbacks
    // read.
    CallBack(OFW_LUA_SITE("", "getAvatarHealthCallback", "getAvatarHealthCallback"), correlator,
             static_cast<std::uint32_t>(result.member1), static_cast<std::uint32_t>(result.member2),
             static_cast<std::int32_t>(result.member4), result.member3);
}

void AvatarHealthClientHandler::UseHealthItem(unsigned int correlator,
                                              const JavaNET::AvatarHealthService::AvatarHealth& result)
{
    // The values have the same order and types as in GetAvatarHealth, so one script routine can
    // read both answers.
    CallBack(OFW_LUA_SITE("", "useHealthItemCallback", "UseHealthItemCallback:"), correlator,
             static_cast<std::uint32_t>(result.member1), static_cast<std::uint32_t>(result.member2),
             static_cast<std::int32_t>(result.member4), result.member3);
}

void AvatarHealthClientHandler::DecreaseAvatarHealth(unsigned int correlator,
                                                     const JavaNET::AvatarHealthService::AvatarHealth& result)
{
    // Only member1 follows the correlator here, so a script that needs the other values has to ask
    // for them with GetAvatarHealth.
    CallBack(OFW_LUA_SITE("", "decreaseAvatarHealthCallback", "DecreaseAvatarHealthCallback:"), correlator,
             result.member1);
}

void AvatarHealthClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                            const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "AvatarHealthError", "AvatarHealthError:"), correlator, errorType, errorCode, details);
}

void AvatarHealthClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "AvatarHealthTimeout", "AvatarHealthTimeout:"), correlator);
}

int AvatarHealthClient::GetAvatarHealthLUA(lua_State* L)
{
    // The id is checked as unsigned but the service takes a signed one. The cast keeps the 32
    // bits, so 4294967295 would be sent as -1.
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    lua_pushnumber(L, GetAvatarHealth(static_cast<std::int32_t>(avatarId)));
    return 1;
}

int AvatarHealthClient::GetHealthStateConfigurationsLUA(lua_State* L)
{
    lua_pushnumber(L, GetHealthStateConfigurations());
    return 1;
}

namespace {

// The parameter types of this function and the next are the signatures RegisterObjectDirect works
// from, so neither touches the Lua stack. The item id is 64 bits wide, while the avatar id is cast
// to the signed form the service expects.
unsigned int DecreaseAvatarHealthTyped(AvatarHealthClient& client, std::uint32_t avatarId, std::int32_t value)
{
    return client.DecreaseAvatarHealth(static_cast<std::int32_t>(avatarId), value);
}

unsigned int UseHealthItemTyped(AvatarHealthClient& client, std::uint32_t avatarId, std::int64_t itemId)
{
    return client.UseHealthItem(static_cast<std::int32_t>(avatarId), itemId);
}

} // namespace

// Creates the table under the parent and adds two kinds of functions: members that read the Lua
// stack themselves, and typed functions called with this client. The client has to outlive script
// calls to them. AdoptTable comes last, when the table is complete.
void AvatarHealthClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetAvatarHealth", &AvatarHealthClient::GetAvatarHealthLUA);
    table.RegisterObjectFunctor("GetHealthStateConfigurations", &AvatarHealthClient::GetHealthStateConfigurationsLUA);
    table.RegisterObjectDirect("DecreaseAvatarHealth", this, &DecreaseAvatarHealthTyped);
    table.RegisterObjectDirect("UseHealthItem", this, &UseHealthItemTyped);
    AdoptTable(table);
}

} // namespace OnlineFramework
