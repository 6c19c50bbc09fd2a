#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "javanet/RankingService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// The ranking service's grade answers go to globals, each with the avatar
// its request was made for.
class RankingClientHandler : public JavaNET::RankingService::RankingServiceResponseHandler, public GlobalCallbacks
{
public:
    void GetAvatarGrade(unsigned int correlator, const std::string& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;

    // A request waiting for its grade; an entry already there stays.
    void AddPendingGrade(unsigned int correlator, std::uint32_t avatarId) { pendingGrades.emplace(correlator, avatarId); }
    std::size_t CountPendingGrades() const { return pendingGrades.size(); }

private:
    std::map<std::uint32_t, std::uint32_t> pendingGrades;
};

using RankingClientHandlerContainer = BackEndClientHandlerContainer<RankingClientHandler>;

// "Ranking" in "Client": the grade of an avatar.
class RankingClient
    : public BackEndClient<JavaNET::RankingService::RankingService,
                           JavaNET::RankingService::RankingServiceResponseHandler, RankingClientHandler>
{
public:
    explicit RankingClient(const char* tableName = "Ranking") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);
    int GetAvatarGradeLUA(lua_State* L);
};

} // namespace OnlineFramework
