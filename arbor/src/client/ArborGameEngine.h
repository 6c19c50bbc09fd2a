#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "arbor/src/client/Bag.h"
#include "arbor/src/client/ClientTime.h"
#include "arbor/src/client/SlotManager.h"
#include "arbor/src/client/TalentsTree.h"
#include "arbor/src/client/WaitingRoom.h"

namespace LuaPlus { class LuaObject; }
namespace NET { class Synchronizer; }

namespace Arbor {
namespace Client {

class Initializer;

// The client's layer over a level-based engine (the sports' `LSD::GameEngine`,
// the city's `Corvo::GameEngine`): clock synchronisation with the time
// server, a game time that follows the synchronised clock and never runs
// back, the inventory, shop, auctions, talents and waiting-room screens and
// their Lua methods. The definitions are in ArborGameEngine.inl, so each
// module that needs an instantiation over its own base can make it.
template <class Base>
class ArborGameEngine : public Base, public EngineClock
{
public:
    // The game clock may advance up to this much in one frame.
    static constexpr std::int32_t kMaxFrameDurationMs = 500;

    explicit ArborGameEngine(Initializer& initializer);
    ~ArborGameEngine() override;

    void Initialize() override;
    // While synchronised, the last game-time step; else the state's step.
    std::uint32_t GetDeltaTime() override;
    // The game clock (GetTimeInMs).
    std::uint64_t GetCurrentTime() const override;
    // While synchronised the game time catches the clock up, at least 1 ms.
    void AdvanceTime() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    // The synchronised server time once the synchroniser reports it (the
    // network clock while it has no engine), else the local clock.
    std::uint64_t GetTimeInMs() override;
    // Reuses the hub's resolved address when the time server is the main
    // server and the hub is connected, else resolves the time server.
    void StartClockSynchronization();
    bool IsTimeSynchronized() const;
    std::string GetLastSyncError() const;
    // The round trip: twice the measured one-way delay; 0 without an engine.
    std::uint64_t GetLastSynchronizationPing() const;

    const std::shared_ptr<NET::Synchronizer>& GetSynchronizer() const { return synchronizer; }
    Bag& GetBag() { return bag; }
    SlotEquipmentView& GetShopView() { return shopView; }
    SlotEquipmentView& GetAuctionsView() { return auctionsView; }
    TalentsTree& GetTalentsTree() { return talentsTree; }
    WaitingRoom& GetWaitingRoom() { return waitingRoom; }
    Initializer& GetClientInitializer() const { return clientInitializer; }

private:
    std::uint64_t ReadClock() const;

    Initializer& clientInitializer;
    std::shared_ptr<NET::Synchronizer> synchronizer;
    std::uint32_t lastFrameStep = 0;
    // A game-time step this far beyond the local frame's is a jump of the
    // clock, not a frame.
    static constexpr std::uint64_t kClockJump = 1000;
    Bag bag;
    SlotEquipmentView shopView;
    SlotEquipmentView auctionsView;
    TalentsTree talentsTree;
    WaitingRoom waitingRoom;
};

} // namespace Client
} // namespace Arbor
