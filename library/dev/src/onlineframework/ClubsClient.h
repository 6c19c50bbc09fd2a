/*
 * Declares both halves of the link to the clubs service: a client through which scripts send
 * requests, and a handler that receives the answers. The client's base template is given the
 * handler type, and an answer carries a correlator so that a script can tell which request it
 * belongs to.
 */
#pragma once

#include <cstdint>
#include <string>

#include "javanet/ClubsService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// The clubs service's president answers go to globals of the calls' names.
class ClubsClientHandler : public JavaNET::ClubsService::ClubsServiceResponseHandler, public GlobalCallbacks
{
public:
    void GetPresidentIdByClubId(unsigned int correlator, const std::int32_t& result) override;
    void GetPresidentByClubId(unsigned int correlator, const JavaNET::ClubsService::President& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using ClubsClientHandlerContainer = BackEndClientHandlerContainer<ClubsClientHandler>;

// "Clubs" in "Client": who presides a club.
class ClubsClient
    : public BackEndClient<JavaNET::ClubsService::ClubsService, JavaNET::ClubsService::ClubsServiceResponseHandler,
                           ClubsClientHandler>
{
public:
    explicit ClubsClient(const char* tableName = "Clubs") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);
    // The int is the count of Lua results, as for a Lua C function, and not the president's id.
    int GetPresidentIdByClubIdLUA(lua_State* L);
    int GetPresidentByClubIdLUA(lua_State* L);
};

} // namespace OnlineFramework
