#pragma once

#include "library/dev/src/nfw/ActionHandler.h"

namespace NFW {
namespace Client {
class Client;
}
} // namespace NFW

namespace LuaPlus {
class LuaObject;
}

namespace Arbor {
namespace Client {

// The sport's handler of the match server's messages: every event the
// interface shows reaches a callback of GameEngine.Network.
class ActionHandler : public NFW::Client::ActionHandler
{
public:
    explicit ActionHandler(NFW::Client::Client* client);
    ~ActionHandler() override;

    void OnMaxLagThresholdReached(double averageLag) override;
    void OnLowLagThresholdReached(double averageLag) override;
    void OnTooMuchLag(unsigned int streamId, unsigned short averageLag, double averageDesync) override;
    void OnTooMuchDesync(unsigned int streamId, unsigned short averageLag, double averageDesync) override;
    void OnKeepAliveTimeOut(unsigned int streamId) override;
    // The input devices' idle time.
    std::uint32_t GetIdleTime() override;

    // Starts the clock synchronisation, then tells Lua.
    void HandleStartLoadGame(const NET::Data& body) override;
    void HandleAfterMatchStats(const NFW::Common::AfterMatchGameStatistics& statistics) override;
    void HandleTrick(const NFW::Common::Trick& trick, std::uint32_t streamId) override;
    void HandleRankingAndAttribute(const NFW::Common::RankingAndAttributeMessage& ranking) override;
    void HandleTournamentResult() override;
    // "hasImprovedWorldRank" only for a positive new score.
    void HandleHighScoreInserted(const JavaNET::HighScoreService::ScoreInfo& score) override;

    NFW::Client::Client* GetClient() const { return client; }

private:
    void Callback(const char* name);
    void Callback(const char* name, const LuaPlus::LuaObject& table);
    // A new table of the client's Lua state; nil without one.
    LuaPlus::LuaObject NewTable() const;

    NFW::Client::Client* client;
};

} // namespace Client
} // namespace Arbor
