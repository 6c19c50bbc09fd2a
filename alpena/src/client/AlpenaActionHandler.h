#pragma once

#include <cstdint>

#include "arbor/src/replay/ReplayableActionHandler.h"
#include "library/dev/src/net/Timer.h"

namespace LSD { class Element; }
namespace SPM { struct V3d; }

namespace Alpena {

class GameEngine;
class NetworkClient;
class Physics;

// Sends the local skier's move (flags 1) each time it fires.
class RelocateTimer : public NET::Timer
{
public:
    explicit RelocateTimer(GameEngine* engine = nullptr) : engine(engine) {}
    void SetGameEngine(GameEngine* owner) { engine = owner; }
    void HandleScheduledEvent(std::uint32_t timerId) override;

private:
    GameEngine* engine;
};

namespace Client {

// The ski race's match events into the remote skiers' physics and the
// scripts' "Network" events, and the relocation timer that sends the local
// skier's state again while the race runs. Messages replayed from a ghost
// (stream id 0) get the replay's avatar ids and dates; live ones never do.
class ActionHandler : public GhostAndReplay::Client::ReplayableActionHandler
{
public:
    static constexpr std::uint64_t kRelocationPeriodMs = 2000;

    // Without an engine, the current game engine.
    explicit ActionHandler(NetworkClient& client, GameEngine* engine = nullptr);
    ~ActionHandler() override;

    void HandleGameStart(std::uint32_t avatarId, std::uint64_t dateToStart) override;
    void HandlePlayerEntry(std::uint32_t avatarId) override;
    void HandlePlayerExit(std::uint32_t& avatarId, std::int32_t exitReason, bool mustReinitGame,
                          std::uint32_t streamId) override;
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t streamId) override;
    void HandleGameResult(const NET::Data& body, std::uint32_t streamId) override;
    void HandleGameFinished() override;
    void HandleStartLoadGame(const NET::Data& body) override;
    void HandleIngameStatus(const NET::Data& body) override;

    // First firing after delay + the period, then every period. The delay is
    // signed: a start already past relocates at once. A relocation still
    // scheduled is cancelled first.
    void ScheduleRelocation(std::int64_t delayMs);
    void CancelRelocation();
    bool IsRelocationScheduled() const { return relocationTimerId != 0 && timers.IsScheduled(relocationTimerId); }
    NET::TimerHandler& GetTimerHandler() { return timers; }

    NetworkClient& GetNetworkClient() const { return networkClient; }

    // A fall's kind as the remote skier's fall reason: "Gate", "Barrier" or "".
    static const char* FallReasonOf(float fallKind);

private:
    void HandlePlayerMoveAction(const NET::Data& body, bool replayed);
    // A replayed move tells GameEngine.Network:OnReplayedMove where the ghost is.
    void ReportReplayedMove(std::uint32_t avatarId, const SPM::V3d& at) const;
    void HandlePlayerFallAction(const NET::Data& body, bool replayed);
    void HandlePlayerGateAction(const NET::Data& body, bool replayed);
    // The physics of "Remote_<id>", null without the element or a physics;
    // `found` tells whether the element is there.
    Physics* RemoteSkier(std::uint32_t avatarId, LSD::Element** found) const;
    std::uint64_t Now() const;
    // The event with a new table that the record fills.
    template <class Record>
    void CallWithRecord(const char* event, const Record& record) const;

    NetworkClient& networkClient;
    GameEngine* engine;
    NET::TimerHandler timers;
    RelocateTimer relocationTimer;
    std::uint32_t relocationTimerId = 0;
};

} // namespace Client
} // namespace Alpena
