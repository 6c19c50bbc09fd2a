/*
 * Declares the client for the avatar health service and the handler for its replies. The client
 * sends requests and offers them to Lua; the handler overrides the service's response interface
 * and uses TableCallbacks to forward each answer to a script function. The BackEndClient template
 * ties service, response interface and handler together.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "javanet/AvatarHealthService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

// A declaration is enough here because the header only uses pointers to it, which spares including
// the Lua headers.
struct lua_State;

namespace OnlineFramework {

// The avatar health service's answers go to functions of "Health".
class AvatarHealthClientHandler : public JavaNET::AvatarHealthService::AvatarHealthServiceResponseHandler,
                                  public TableCallbacks
{
public:
    // This override and the three after it share their names with the requests they answer; the
    // correlator tells which request it was.
    void GetHealthStateConfigurations(
        unsigned int correlator,
        const std::vector<JavaNET::AvatarHealthService::HealthStateConfiguration>& result) override;
    void GetAvatarHealth(unsigned int correlator, const JavaNET::AvatarHealthService::AvatarHealth& result) override;
    void UseHealthItem(unsigned int correlator, const JavaNET::AvatarHealthService::AvatarHealth& result) override;
    void DecreaseAvatarHealth(unsigned int correlator,
                              const JavaNET::AvatarHealthService::AvatarHealth& result) override;
    // An error or a timeout is reported through its own script function, not through the callback
    // of the request that failed.
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using AvatarHealthClientHandlerContainer = BackEndClientHandlerContainer<AvatarHealthClientHandler>;

// "Health" in "Client": the health states' configuration, an avatar's
// health, its decrease and the use of a health item.
class AvatarHealthClient
    : public BackEndClient<JavaNET::AvatarHealthService::AvatarHealthService,
                           JavaNET::AvatarHealthService::AvatarHealthServiceResponseHandler, AvatarHealthClientHandler>
{
public:
    // The name is the key of the client's Lua table, so a different one moves its functions
    // elsewhere.
    explicit AvatarHealthClient(const char* tableName = "Health") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);

    int GetAvatarHealthLUA(lua_State* L);
    int GetHealthStateConfigurationsLUA(lua_State* L);
};

} // namespace OnlineFramework
