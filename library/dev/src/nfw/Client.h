#pragma once

#include <cstdint>
#include <string>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Timer.h"
#include "library/dev/src/nfw/ClientLagManager.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/MatchRecords.h"

class SYS_Option;

namespace LuaPlus {
class LuaState;
}

namespace NET {
class ClientNetworkInterface;
class NetworkInterface;
class Synchronizer;
} // namespace NET

namespace NFW {
namespace Common {
class GameStatisticsConverter;
}

namespace Client {

class ActionHandler;
class Client;

// The one timer both answer timers are scheduled on.
class StartingTimer : public NET::Timer
{
public:
    explicit StartingTimer(Client* owner);
    void HandleScheduledEvent(std::uint32_t timerId) override;

private:
    Client* owner;
};

// The network client of a match, base of every sport's network client: binds
// to one stream of the match connection, registers the match handlers, sends
// the player's messages, guards the entry and the readiness with answer
// timers, and is GameEngine.Network for the sport's scripts.
class Client : public virtual LuaPlus::Bound
{
public:
    // Answer timers wait this long for the server.
    static const std::uint64_t kAnswerTimeout = 10000;

    Client();
    virtual ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    virtual void Reset();
    virtual void OnStartLoad();
    virtual bool HasHeaderExtension() = 0;
    // Three bytes.
    virtual std::string GetHeaderExtension() = 0;
    virtual void SendEntry();
    virtual void SendSpectatorEntry();
    virtual void SendReady();
    virtual void HandleStartingStatus(const Common::StartingStatus& status);
    virtual void RegisterMessageHandlers();
    virtual void RegisterStartHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterEntryHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterStartingStatusHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterAbortHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterActionHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterResultHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterGameFinishedHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterGameOptionsHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterTrickHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterIngameStatusHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterGameStatisticsHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterRankingAndAttributeHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterTournamentResultHandler(NET::NetworkInterface& networkInterface);
    virtual void RegisterHighScoreInsertedHandler(NET::NetworkInterface& networkInterface);
    virtual void UnregisterMessageHandlers();
    // The subclass calls SetConnection with its interface and stream.
    virtual void InitializeConnection() = 0;

protected:
    // Fills GameEngine.Network; a derived client adds its own methods after
    // calling this one.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);

public:
    virtual void OnEntryAnswerTimeout();
    virtual void OnReadyAnswerTimeout();
    // One entry on the client's stream, the header extension when there is one.
    virtual void SendMessage(const std::uint8_t& code, const NET::Data& body);

    void Initialize(NET::Synchronizer* synchronizer, std::uint32_t avatarId, LuaPlus::LuaState* state,
                    SYS_Option& options);
    void SetConnection(NET::ClientNetworkInterface* networkInterface, std::uint32_t streamId);
    bool IsConnected() const { return streamId != 0; }
    // A sport may add its own step to either outcome of Initialize.
    virtual void OnConnectionCompleted();
    virtual void OnConnectionFailed();

    // ERROR "No Action Handler has been registered." and null without one.
    ActionHandler* GetActionHandler();
    // Owned from then on; also the lag manager's receiver.
    void SetActionHandler(ActionHandler* handler);
    void SetGameStatisticsConverter(Common::GameStatisticsConverter* converter);
    Common::GameStatisticsConverter* GetGameStatisticsConverter() const { return statisticsConverter; }
    std::uint32_t GetAvatarId() const { return avatarId; }
    void SetAvatarId(std::uint32_t id) { avatarId = id; }
    void SetEntryValue(std::uint32_t value) { entryValue = value; }
    void SetSpectator(bool value) { spectator = value; }
    bool IsSpectator() const { return spectator; }

    void ForceAvatarId(std::uint32_t id);
    void ForceRandomLocalAvatarId();
    static bool IsAvatarIdLocal(std::uint32_t id) { return id >= 0xFFF00000u && id <= 0xFFFFFFF0u; }
    static bool IsAvatarIdGhost(std::uint32_t id) { return id >= 0xFFFFFFF1u; }

    // The type byte, then the data, as one Action message.
    void SendAction(Common::ActionBase::Type type, const char* data, std::uint32_t length);
    void SendExit();
    void SendTrick(std::uint32_t trickId);
    void SendGameStatistics(const LuaPlus::LuaObject& table);
    void SendAvatarGameStatistics(std::uint32_t id, const LuaPlus::LuaObject& table);
    void ForceAvatarCharacs(const LuaPlus::LuaObject& table);
    // Synchronised milliseconds when the synchroniser has an engine, else
    // the process clock.
    std::uint64_t GetTime() const;

    void ProcessNetwork();
    std::uint64_t GetTotalBytesReceived() const;
    std::uint64_t GetTotalBytesSent() const;
    std::uint32_t GetAverageDownloadRate() const;
    std::uint32_t GetAverageUploadRate() const;
    void EnableStatisticsComputation();
    void LogBandwidthTestStatistics();

    void OnStartingTimerTimeout(std::uint32_t timerId);
    bool WaitForClockSynchronization();

    void CreateLuaNetworkTable(LuaPlus::LuaState* state);
    LuaPlus::LuaObject GetLuaNetworkTable() const { return luaNetwork; }
    LuaPlus::LuaState* GetLuaState() const { return luaNetwork.GetState(); }
    // Calls the table's function of that name, when there is one, with the
    // table and the argument (nil in the one-name form); a Lua error is
    // reported and goes no further.
    void CallLuaCallback(const char* name);
    void CallLuaCallback(const char* name, const LuaPlus::LuaObject& argument);
    void CallLuaCallback(const char* name, double number);
    void OnPlayerExit(std::uint32_t exitingAvatarId, std::int32_t exitReason, bool mustReinitGame,
                      std::uint32_t fromStreamId);

    std::uint32_t GetStreamId() const { return streamId; }
    NET::ClientNetworkInterface* GetNetworkInterface() const { return networkInterface; }
    NET::Synchronizer* GetSynchronizer() const { return synchronizer; }
    ClientLagManager& GetLagManager() { return lagManager; }
    std::uint32_t GetEntryTimerId() const { return entryTimerId; }
    std::uint32_t GetReadyTimerId() const { return readyTimerId; }

protected:
    // One wait for the outcome of the synchroniser's attempt, after starting
    // a new one when `startAgain`; only while its engine thread runs.
    virtual void AwaitSynchronizationAttempt(bool startAgain);

private:
    bool IsEngineSynchronized() const;
    bool IsEngineRunning() const;
    void SendEntryAs(bool asSpectator);
    void CancelAnswerTimer(std::uint32_t& timerId);
    void ArmAnswerTimer(std::uint32_t& timerId);
    template <class Argument>
    void CallLuaFunction(const char* name, const Argument& argument);

    // Lua glue, method syntax.
    int SendGameStatisticsLua(lua_State* L);
    int SendAvatarGameStatisticsLua(lua_State* L);
    int ForceAvatarCharacsLua(lua_State* L);
    void SendEntryLua() { SendEntry(); }
    void SendSpectatorEntryLua() { SendSpectatorEntry(); }
    void SendReadyLua() { SendReady(); }
    bool IsReadyForInterface() const { return true; }
    double GetAvatarIdLua() const { return avatarId; }
    double GetTimeLua() const { return static_cast<double>(GetTime()); }
    double GetTotalBytesReceivedLua() const { return static_cast<double>(GetTotalBytesReceived()); }
    double GetTotalBytesSentLua() const { return static_cast<double>(GetTotalBytesSent()); }
    double GetAverageDownloadRateLua() const { return GetAverageDownloadRate(); }
    double GetAverageUploadRateLua() const { return GetAverageUploadRate(); }
    void ForceAvatarIdLua(double id);
    void SendTrickLua(double trickId);
    bool IsAvatarIdLocalLua(double id) const;
    bool IsAvatarIdGhostLua(double id) const;

    ClientLagManager lagManager;
    NET::Synchronizer* synchronizer = nullptr;
    std::uint32_t streamId = 0;
    NET::ClientNetworkInterface* networkInterface = nullptr;
    NET::TimerHandler timerHandler;
    bool connectionCompleted = false;
    std::uint32_t avatarId = 0;
    ActionHandler* actionHandler = nullptr;
    Common::GameStatisticsConverter* statisticsConverter = nullptr;
    LuaPlus::LuaObject luaNetwork;
    std::uint32_t entryValue = 0;
    bool spectator = false;
    StartingTimer startingTimer;
    std::uint32_t entryTimerId = 0;
    std::uint32_t readyTimerId = 0;
};

} // namespace Client
} // namespace NFW
