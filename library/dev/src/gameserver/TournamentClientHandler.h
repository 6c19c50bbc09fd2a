#pragma once

#include <string>
#include <vector>

#include "library/dev/src/javanet/ResponseHandler.h"
#include "javanet/TournamentService.h"
#include "platform/luaplus/LuaObject.h"

namespace GameServer {

// The tournament service's answers as calls of functions of one callback
// table (nil until set; new tables are made in its state): a missing function
// is skipped, a script error is logged on "Quarrow.NET" after the callback's
// label and goes no further; the stack top is as before each result.
class TournamentClientHandler : public JavaNET::TournamentService::TournamentServiceResponseHandler,
                                public virtual JavaNET::ResponseHandler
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
