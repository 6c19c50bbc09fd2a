#pragma once

#include <string>
#include <vector>

#include "library/dev/src/gameserver/TournamentClientHandler.h"
#include "javanet/TournamentService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// Five replies, the errors and the time-outs go on to the game-server
// client's tournament handler, which calls the "Tournament" table; the
// other calls' replies are ignored.
class TournamentClientHandler : public JavaNET::TournamentService::TournamentServiceResponseHandler
{
public:
    void GetResultForAvatar(unsigned int correlator,
                            const JavaNET::TournamentService::TournamentResultForAvatar& result) override;
    void GetTournament(unsigned int correlator, const JavaNET::TournamentService::Tournament& result) override;
    void GetTournamentRewards(unsigned int correlator,
                              const std::vector<JavaNET::TournamentService::FullTournamentReward>& result) override;
    void GetRequirementsForAvatar(unsigned int correlator,
                                  const JavaNET::TournamentService::RequirementsForAvatar& result) override;
    void GetTournamentPointTranslation(unsigned int correlator, const std::string& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;

    GameServer::TournamentClientHandler& GetMember() { return member; }

private:
    GameServer::TournamentClientHandler member;
};

using TournamentClientHandlerContainer = BackEndClientHandlerContainer<TournamentClientHandler>;

// "Tournament" in "GameEngine"."Network": results, descriptions, rewards,
// requirements and the points' translation.
class TournamentClient
    : public BackEndClient<JavaNET::TournamentService::TournamentService,
                           JavaNET::TournamentService::TournamentServiceResponseHandler, TournamentClientHandler>
{
public:
    explicit TournamentClient(const char* tableName = "Tournament") : BackEndClient(tableName) {}

    // `parent` is the table "Network" of "GameEngine".
    void RegisterLua(LuaPlus::LuaObject& parent);
    void ResetScriptReferences();

    int GetResultForAvatarLUA(lua_State* L);
    int GetTournamentLUA(lua_State* L);
    int GetTournamentRewardsLUA(lua_State* L);
    int GetRequirementsForAvatarLUA(lua_State* L);
};

} // namespace OnlineFramework
