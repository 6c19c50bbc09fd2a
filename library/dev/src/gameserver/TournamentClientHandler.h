#pragma once

#include <string>
#include <vector>

#include "javanet/TournamentService.h"
#include "luaplus/LuaObject.h"

namespace GameServer {

// The tournament service's answers as calls of functions of one callback
// table (nil until set): a missing function is skipped, a script error is
// logged with the callback's label and goes no further.
class TournamentClientHandler : public JavaNET::TournamentService::TournamentServiceResponseHandler
{
public:
    void SetCallbackTable(const LuaPlus::LuaObject& table) { callbackTable = table; }
    const LuaPlus::LuaObject& GetCallbackTable() const { return callbackTable; }
    void ReleaseCallbackTable() { callbackTable.Reset(); }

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

private:
    LuaPlus::LuaObject callbackTable;
};

} // namespace GameServer
