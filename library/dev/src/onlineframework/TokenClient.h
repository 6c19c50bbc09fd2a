#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "javanet/TokenService.h"
#include "library/dev/src/onlineframework/RequestHandlerClient.h"

struct lua_State;

namespace OnlineFramework {

// The token counts go to "Meridel"."Token"; each request is remembered with
// its avatar, which the error and time-out lines name.
class TokenRequestHandler : public JavaNET::TokenService::TokenServiceResponseHandler,
                            public GlobalCallbacks,
                            public AvatarRequestMap
{
public:
    TokenRequestHandler() : AvatarRequestMap("Token") {}

    void GetTokenCount(unsigned int correlator,
                       const std::map<JavaNET::TokenService::TokenType, std::int32_t>& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

// "Token" in "Client": how many tokens of each kind an avatar holds.
class TokenClient : public RequestHandlerClient<JavaNET::TokenService::TokenService, TokenRequestHandler>
{
public:
    explicit TokenClient(TokenRequestHandler& handler, const char* tableName = "Token")
        : RequestHandlerClient(handler, tableName)
    {
    }

    void RegisterLua(LuaPlus::LuaObject& parent);

    int GetTokenCountLUA(lua_State* L);
};

} // namespace OnlineFramework
