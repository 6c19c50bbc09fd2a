#pragma once

#include <cstdint>

#include "arbor/src/replay/ReplayableActionHandler.h"
#include "library/dev/src/net/Timer.h"

namespace Sledra {

class GameEngine;
class Network;
class SledPhysics;

// Sends the local sled's move (inputs 1) each time it fires.
class RelocateTimer : public NET::Timer
{
public:
    explicit RelocateTimer(GameEngine* engine = nullptr) : engine(engine) {}
    void SetGameEngine(GameEngine* owner) { engine = owner; }
    void HandleScheduledEvent(std::uint32_t timerId) override;

private:
    GameEngine* engine;
};

// The race's match events into sled physics and script events; owns the
// timer that sends the local sled's position to the others. Messages
// replayed from a ghost (sender 0) get the replay's ids and dates.
class ActionHandler : public GhostAndReplay::Client::ReplayableActionHandler
{
public:
    ActionHandler(Network& network, GameEngine* engine = nullptr);
    ~ActionHandler() override;

    void HandleGameStart(std::uint32_t avatarId, std::uint64_t dateToStart) override;
    void HandlePlayerEntry(std::uint32_t avatarId) override;
    void HandlePlayerExit(std::uint32_t& avatarId, std::int32_t exitReason, bool mustReinitGame,
                          std::uint32_t streamId) override;
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t streamId) override;
    void HandleGameResult(const NET::Data& body, std::uint32_t streamId) override;
    void HandleStartLoadGame(const NET::Data& body) override;
    void HandleIngameStatus(const NET::Data& body) override;

    // The periodic position updates stop.
    void CancelRelocateTimer();
    bool IsRelocating() const { return relocateTimerId != 0 && timers.IsScheduled(relocateTimerId); }
    NET::TimerHandler& GetTimerHandler() { return timers; }

private:
    void HandlePlayerMoveAction(const NET::Data& body, bool replayed);
    // A replayed move tells GameEngine.Network:OnReplayedMove where it put the ghost.
    void ReportReplayedMove(std::uint32_t avatarId, const SledPhysics& sled);
    void HandleSequenceAction(std::uint8_t type, const NET::Data& body, bool replayed);
    std::uint64_t Now() const;

    Network& network;
    GameEngine* engine;
    NET::TimerHandler timers;
    RelocateTimer relocateTimer;
    std::uint32_t relocateTimerId = 0;
};

} // namespace Sledra
