/*
 * Declares the resource client for scripts and the handler for its answers. Requests enter through
 * the LUA methods and answers leave through the handler's overrides, joined by the correlator.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "javanet/ResourceService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// The resource service's answers go to globals named after the calls.
class ResourceClientHandler : public JavaNET::ResourceService::ResourceServiceResponseHandler, public GlobalCallbacks
{
public:
    void CheckResourceAccess(unsigned int correlator, const bool& result) override;
    void GetResourceIdByDescription(unsigned int correlator, const std::int64_t& result) override;
    // The ids are turned into a Lua table before the callback, so the script never sees the order
    // of the vector.
    void GetAllAccessibleResourceIdByType(unsigned int correlator, const std::vector<std::int64_t>& result) override;
    // Called for a failure of any of the three requests, with only the correlator to tell them
    // apart.
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using ResourceClientHandlerContainer = BackEndClientHandlerContainer<ResourceClientHandler>;

// "Resource" in "Client".
class ResourceClient
    : public BackEndClient<JavaNET::ResourceService::ResourceService,
                           JavaNET::ResourceService::ResourceServiceResponseHandler, ResourceClientHandler>
{
public:
    explicit ResourceClient(const char* tableName = "Resource") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);

    // The returned int counts the values pushed for the script; here that is one, the correlator.
    int CheckResourceAccessLUA(lua_State* L);
    int GetResourceIdByDescriptionLUA(lua_State* L);
    int GetAllAccessibleResourceIdByTypeLUA(lua_State* L);
};

} // namespace OnlineFramework
