#pragma once

#include <cstdint>

#include "javanet/HighScoreService.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/nfw/LagManager.h"
#include "library/dev/src/nfw/MatchRecords.h"

namespace NFW {
namespace Common {
class AfterMatchGameStatistics;
class RankingAndAttributeMessage;
struct Trick;
} // namespace Common

namespace Client {

// What the match client hands a sport as its handlers process the match
// server's messages. The byte strings are the sport's own records. The
// operations the sport must answer do nothing here until the client core's
// handler replaces them, so that a sport built without it still runs.
class ActionHandler : public Common::LagActionHandler
{
public:
    ~ActionHandler() override;

    void OnTooMuchLag(unsigned int streamId, unsigned short averageLag, double averageDesync) override;
    void OnTooMuchDesync(unsigned int streamId, unsigned short averageLag, double averageDesync) override;
    void OnKeepAliveTimeOut(unsigned int streamId) override;

    virtual void HandleGameStart(std::uint32_t avatarId, std::uint64_t dateToStart);
    virtual void HandlePlayerEntry(std::uint32_t avatarId);
    // The handler may replace the avatar id the scripts are told.
    virtual void HandlePlayerExit(std::uint32_t& avatarId, std::int32_t exitReason, bool mustReinitGame,
                                  std::uint32_t streamId);
    // The body is what follows the action type byte.
    virtual void HandlePlayerAction(Common::ActionBase::Type type, const NET::Data& body, std::uint32_t streamId);
    virtual void HandleGameResult(const NET::Data& body, std::uint32_t streamId);
    virtual void HandleGameFinished();
    virtual void HandleStartLoadGame(const NET::Data& body);
    virtual void HandleAfterMatchStats(const Common::AfterMatchGameStatistics& statistics);
    virtual void HandleTrick(const Common::Trick& trick, std::uint32_t streamId);
    virtual void HandleRankingAndAttribute(const Common::RankingAndAttributeMessage& ranking);
    virtual void HandleTournamentResult();
    virtual void HandleHighScoreInserted(const JavaNET::HighScoreService::ScoreInfo& score);
    virtual void HandleIngameStatus(const NET::Data& body);
};

} // namespace Client
} // namespace NFW
