#pragma once

// The definitions of ArborGameEngine<Base>: included by the file of each
// instantiation only.
#include "arbor/src/client/ArborGameEngine.h"
#include "arbor/src/client/Initializer.h"
#include "library/dev/src/gaf/ServerConfigComponent.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Timer.h"

namespace Arbor {
namespace Client {

template <class Base>
ArborGameEngine<Base>::ArborGameEngine(Initializer& initializer)
    : Base(initializer, initializer.GetParameters()),
      clientInitializer(initializer),
      synchronizer(initializer.GetSynchronizer()),
      bag(initializer.GetDirectory("Interface")),
      shopView("Shop"),
      auctionsView("Auctions"),
      talentsTree(initializer.GetDirectory("Interface")),
      waitingRoom(initializer.GetDirectory("Interface"))
{
    initializer.SetMaxFrameDuration(kMaxFrameDurationMs);
    SYS::Timer::Instance().SetMaxFrameDuration(kMaxFrameDurationMs);
    StartClockSynchronization();
}

template <class Base>
ArborGameEngine<Base>::~ArborGameEngine() = default;

template <class Base>
void ArborGameEngine<Base>::Initialize()
{
    Base::Initialize();
    if (!synchronizer->IsInitialized())
        StartClockSynchronization();
}

template <class Base>
void ArborGameEngine<Base>::StartClockSynchronization()
{
    const GAF::ServerConfigComponent& server = clientInitializer.GetServerConfig();
    const OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    if (server.GetTimeServerName() == server.GetServerName() && server.GetTimeServerPort() == server.GetPort() &&
        hub && hub->IsConnected())
        synchronizer->Initialize(hub->GetChosenServerAddress());
    else
        synchronizer->Initialize(server.GetTimeServerName(), server.GetTimeServerPort());
    if (synchronizer->IsInitialized())
        synchronizer->StartSynchronization();
}

template <class Base>
std::uint64_t ArborGameEngine<Base>::ReadClock() const
{
    // Without an engine the synchroniser answers the network clock.
    if (synchronizer->IsInitialized() && synchronizer->IsSynchronized())
        return synchronizer->GetTimeInMs();
    return static_cast<std::uint64_t>(SYS::GetSystemTimeSource().GetTime());
}

template <class Base>
std::uint64_t ArborGameEngine<Base>::GetTimeInMs()
{
    return ReadClock();
}

template <class Base>
bool ArborGameEngine<Base>::IsTimeSynchronized() const
{
    return synchronizer->IsInitialized() && synchronizer->IsSynchronized();
}

template <class Base>
std::string ArborGameEngine<Base>::GetLastSyncError() const
{
    return synchronizer->GetLastError();
}

template <class Base>
std::uint64_t ArborGameEngine<Base>::GetLastSynchronizationPing() const
{
    if (!synchronizer->IsInitialized() || !synchronizer->GetEngine())
        return 0;
    return 2 * synchronizer->GetLag();
}

template <class Base>
std::uint32_t ArborGameEngine<Base>::GetDeltaTime()
{
    return synchronizer->IsInitialized() ? lastFrameStep : Base::GetDeltaTime();
}

template <class Base>
std::uint64_t ArborGameEngine<Base>::GetCurrentTime() const
{
    return ReadClock();
}

template <class Base>
void ArborGameEngine<Base>::AdvanceTime()
{
    if (!synchronizer->IsInitialized()) {
        this->currentTime += Base::GetDeltaTime();
        return;
    }
    const std::uint64_t now = GetTimeInMs();
    // A clock that stalls or steps back still moves the game on.
    const std::uint64_t step = now > this->currentTime ? now - this->currentTime : 1;
    this->currentTime += step;
    // The game time follows the server's clock, but a jump onto it (the
    // first frame after the clock is synchronised, the local clock's time
    // against the server's uptime) is no frame: what reads the frame's step
    // (a sport's physics, the GUI, the elements) gets the local frame's.
    const std::uint32_t local = Base::GetDeltaTime();
    lastFrameStep = step > std::uint64_t(local) + kClockJump ? local : static_cast<std::uint32_t>(step);
}

template <class Base>
void ArborGameEngine<Base>::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Base::RegisterLuaMethods(table);
    table.RegisterObjectDirect("GetClockTimeInMs", this, &ArborGameEngine::GetTimeInMs);
    table.RegisterObjectDirect("IsTimeSynchronized", this, &ArborGameEngine::IsTimeSynchronized);
    table.RegisterObjectDirect("SynchronizeClock", this, +[](ArborGameEngine& engine) {
        engine.synchronizer->StartSynchronization();
        return true;
    });
    table.RegisterObjectDirect("WaitForClockSynchronization", this,
                               +[](ArborGameEngine& engine) { engine.synchronizer->CheckSynchronization(); });
    table.RegisterObjectDirect("GetLastSyncError", this, &ArborGameEngine::GetLastSyncError);
    table.RegisterObjectDirect("GetLastSynchronizationPing", this, &ArborGameEngine::GetLastSynchronizationPing);
    bag.RegisterLua(table);
    shopView.RegisterLuaMethods(table);
    auctionsView.RegisterLuaMethods(table);
    talentsTree.RegisterLuaMethods(table);
    waitingRoom.RegisterLuaMethods(LUA::GetGlobalState());
}

} // namespace Client
} // namespace Arbor
