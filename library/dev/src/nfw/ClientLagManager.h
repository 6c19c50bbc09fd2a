#pragma once

#include <boost/signals2/signal.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/nfw/LagManager.h"

struct lua_State;

namespace NFW {
namespace Client {

class Client;

// The game client's lag manager, embedded in the match client: answers each
// keep-alive of the server with its own (its synchronised clock and, when
// asked, the player's idle time), hands the server's lag table to Lua and
// is the table "Lag" of GameEngine.Network.
class ClientLagManager : public Common::LagManager, public virtual LuaPlus::Bound
{
public:
    ClientLagManager();
    ~ClientLagManager() override;

    void Initialize(Client* client, SYS_Option& options, NET::Synchronizer* synchronizer,
                    NET::NetworkInterface* networkInterface);
    void Enable() { enabled = true; }
    // Stops the client's stream and its timers, no more answers.
    void Disable();
    bool IsEnabled() const { return enabled; }
    void SetReadyPending(bool pending) { readyPending = pending; }
    bool IsReadyPending() const { return readyPending; }
    void SetUseIdleTime(bool use) { useIdleTime = use; }
    bool IsUsingIdleTime() const { return useIdleTime; }
    bool GetDisplayTooMuchLagIndicator() const { return displayTooMuchLagIndicator; }
    bool IsInitialized() const { return client != nullptr; }
    void UnregisterMessageHandlers();
    void RegisterLuaMethods(LuaPlus::LuaObject table);
    void SendNewMessage();

    void HandleKeepAliveMessage(unsigned int streamId, const Common::KeepAliveMessage& message) override;
    void HandleStopKeepAliveMessage(unsigned int streamId, const Common::StopKeepAliveMessage& message) override;
    unsigned int GetAvatarIdForStreamId(unsigned int streamId) override;
    unsigned short GetLagEstimation(unsigned int streamId, const Common::KeepAliveMessage& message) override;

    boost::signals2::signal<void(const LuaPlus::LuaObject&)> newLagInformationSignal;

private:
    using Common::LagManager::Initialize;
    static void ReadLagLimit(SYS_Option& options, const char* key, std::uint64_t& limit);

    int ConnectOnNewLagInformationsReceivedLua(lua_State* L);
    double GetAverageLagInMsLua() const;
    double GetLastLagInMsLua() const;
    double GetLowLagRangeLua() const { return static_cast<double>(lowLagLimit); }
    double GetHighLagRangeLua() const { return static_cast<double>(highLagLimit); }
    bool GetDisplayTooMuchLagIndicatorLua() const { return displayTooMuchLagIndicator; }
    void StopAllTimersLua() { StopAllTimers(); }
    bool IsUsingIdleTimeLua() const { return useIdleTime && !readyPending; }
    bool IsIdleTimeActiveLua() const;

    Client* client = nullptr;
    bool enabled = false;
    bool displayTooMuchLagIndicator = false;
    bool useIdleTime = false;
    bool readyPending = true;
    NET::NetworkInterface* networkInterfaceOfHandlers = nullptr;
};

} // namespace Client
} // namespace NFW
