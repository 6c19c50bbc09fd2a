/*
 * Answers the server's keep-alive messages for the match client and passes the lag values they
 * carry on to Lua listeners. Initialize stores the client pointer, which supplies the stream id,
 * the avatar id, the Lua state and the way out for answers; the methods that use it test it for
 * null. An incoming message goes through HandleKeepAliveMessage, which activates the stream if
 * needed, signals the lag table, runs the base class handling and then calls SendNewMessage. The
 * enabled flag gates both receiving and answering, while readyPending and useIdleTime decide
 * whether an answer reports idle time.
 */
#include "library/dev/src/nfw/ClientLagManager.h"

#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/nfw/Client.h"
#include "library/dev/src/nfw/LuaFields.h"
#include "library/dev/src/nfw/NFWLog.h"
#include "library/dev/src/sys/Option.h"

namespace NFW {
namespace Client {

ClientLagManager::ClientLagManager() = default;

ClientLagManager::~ClientLagManager()
{
    // Slots connected from Lua each hold a function object, so they are cut before the members and
    // the base go away.
    newLagInformationSignal.disconnect_all_slots();
}

void ClientLagManager::Initialize(Client* client_, SYS_Option& options, NET::Synchronizer* synchronizer_,
                                  NET::NetworkInterface* networkInterface)
{
    // The base Initialize needs a real interface. Without one only the synchroniser is kept, and
    // UnregisterMessageHandlers has nothing new to undo.
    if (networkInterface) {
        Common::LagManager::Initialize(options, synchronizer_, *networkInterface);
        networkInterfaceOfHandlers = networkInterface;
    } else {
        synchronizer = synchronizer_;
    }
    // Set before the options are read, so a missing section still leaves IsInitialized true and
    // the limits at their previous values.
    client = client_;
    if (!options.SetSection("LagManager")) {
        SYS_LOG_INFO(GetLagLogger(), "ClientLagManager", "LagManager options not specified");
        return;
    }
    displayTooMuchLagIndicator = options.GetBool("DisplayTooMuchLagIndicator", false);
    SYS_LOG_INFO(GetLagLogger(), "ClientLagManager", "Setting DisplayTooMuchLagIndicator : %d",
                 displayTooMuchLagIndicator ? 1 : 0);
    ReadLagLimit(options, "LowLagLimitValue", lowLagLimit);
    ReadLagLimit(options, "HighLagLimitValue", highLagLimit);
}

void ClientLagManager::ReadLagLimit(SYS_Option& options, const char* key, std::uint64_t& limit)
{
    // The limit stays as it is unless the key holds a number other than 0.
    if (ReadNonZero(options, key, limit))
        SYS_LOG_DEBUG(GetLagLogger(), "ClientLagManager", "Setting %s: %llu", key, static_cast<unsigned long long>(limit));
    else
        SYS_LOG_ERROR(GetLagLogger(), "ClientLagManager", "Could not read %s value", key);
}

void ClientLagManager::Disable()
{
    // Enable only raises the enabled flag, so after a Disable idle time stays off until
    // SetUseIdleTime turns it on again.
    useIdleTime = false;
    if (client) {
        StopForStreamId(client->GetStreamId());
        StopAllTimers();
    }
    enabled = false;
}

void ClientLagManager::HandleStopKeepAliveMessage(unsigned int, const Common::StopKeepAliveMessage&)
{
    // The stream id is ignored: the client has a single stream, so a stop ends the whole manager.
    Disable();
}

void ClientLagManager::UnregisterMessageHandlers()
{
    if (networkInterfaceOfHandlers)
        Common::LagManager::UnregisterMessageHandlers(*networkInterfaceOfHandlers);
    // Cleared so that a second call does nothing.
    networkInterfaceOfHandlers = nullptr;
}

unsigned int ClientLagManager::GetAvatarIdForStreamId(unsigned int)
{
    // One client plays one avatar, whatever the stream; 0 means Initialize has not run.
    return client ? client->GetAvatarId() : 0;
}

unsigned short ClientLagManager::GetLagEstimation(unsigned int, const Common::KeepAliveMessage& message)
{
    // The estimate is taken as the message carries it; nothing is measured here.
    return message.lagEstimation;
}

void ClientLagManager::HandleKeepAliveMessage(unsigned int streamId, const Common::KeepAliveMessage& message)
{
    if (!enabled) {
        SYS_LOG_INFO(GetLagLogger(), "ClientLagManager", "Received keep alive message with no lag manager enabled");
        return;
    }
    // 0 stands for no client or a client not yet connected.
    const std::uint32_t ownStream = client ? client->GetStreamId() : 0;
    // The stream is activated by the first keep-alive that finds it inactive. A time-out of 0
    // leaves the timer unarmed.
    if (!IsActive(ownStream)) {
        ActivateForNewStreamId(ownStream, false);
        if (keepAliveTimeOut != 0)
            RearmKeepAliveTimer(ownStream);
    }
    // Listeners get a fresh table per message, so an entry 7 with lag 120 arrives as lags[7] =
    // 120. They run before the base class has handled this message. Without a Lua state they are
    // skipped, but the answer still goes out.
    if (LuaPlus::LuaState* const state = client ? client->GetLuaState() : nullptr) {
        LuaPlus::LuaObject lags;
        lags.AssignNewTable(state);
        for (const auto& lag : message.lagMap)
            Common::SetNumberAt(lags, lag.first, lag.second);
        newLagInformationSignal(lags);
    }
    Common::LagManager::HandleKeepAliveMessage(streamId, message);
    if (ownStream != 0)
        SendNewMessage();
}

void ClientLagManager::SendNewMessage()
{
    if (!enabled) {
        SYS_LOG_INFO(GetLagLogger(), "ClientLagManager", "Could not send keep alive message: lag manager disabled");
        return;
    }
    // Stays 0 while readyPending is set, which it is from construction until
    // SetReadyPending(false).
    std::uint32_t idle = 0;
    // Without a handler yet there is no idle time to tell.
    if (!readyPending && useIdleTime && lagActionHandler)
        idle = lagActionHandler->GetIdleTime();
    // The date is in synchronised time only when the synchroniser has an engine, otherwise it
    // comes from the local clock. The trace below shows both, which helps to tell the two cases
    // apart.
    const NET::Synchronizer* const clock = client ? client->GetSynchronizer() : nullptr;
    const std::uint64_t sentDate = clock && clock->GetEngine() ? clock->GetTimeInMs() : NET::GetTime();
    SYS_LOG_TRACE(GetLagLogger(), "ClientLagManager", "Sending new KeepAliveMessage at %llu (intern clock: %llu)",
                  static_cast<unsigned long long>(sentDate), static_cast<unsigned long long>(NET::GetTime()));
    Common::KeepAliveMessage answer;
    answer.sentDate = sentDate;
    answer.idleTime = idle;
    if (client)
        client->SendMessage(kKeepAliveMessage, Common::WriteKeepAlive(answer));
}

void ClientLagManager::RegisterLuaMethods(LuaPlus::LuaObject table)
{
    if (!table.IsTable())
        return;
    // RegisterObjectFunctor is given no object, so the call finds this manager through the table
    // it is bound to. The RegisterObjectDirect entries carry the pointer themselves.
    LuaPlus::BindObject(table, this);
    table.RegisterObjectFunctor("ConnectOnNewLagInformationsReceived",
                                &ClientLagManager::ConnectOnNewLagInformationsReceivedLua);
    table.RegisterObjectDirect("GetAverageLagInMs", this, &ClientLagManager::GetAverageLagInMsLua);
    table.RegisterObjectDirect("GetLastLagInMs", this, &ClientLagManager::GetLastLagInMsLua);
    table.RegisterObjectDirect("GetLowLagRange", this, &ClientLagManager::GetLowLagRangeLua);
    table.RegisterObjectDirect("GetHighLagRange", this, &ClientLagManager::GetHighLagRangeLua);
    table.RegisterObjectDirect("GetDisplayTooMuchLagIndicator", this,
                               &ClientLagManager::GetDisplayTooMuchLagIndicatorLua);
    table.RegisterObjectDirect("StopAllTimers", this, &ClientLagManager::StopAllTimersLua);
    table.RegisterObjectDirect("UseIdleTime", this, &ClientLagManager::SetUseIdleTime);
    table.RegisterObjectDirect("IsUsingIdleTime", this, &ClientLagManager::IsUsingIdleTimeLua);
    table.RegisterObjectDirect("IsIdleTimeActive", this, &ClientLagManager::IsIdleTimeActiveLua);
}

int ClientLagManager::ConnectOnNewLagInformationsReceivedLua(lua_State* L)
{
    LuaPlus::LuaState* const state = client ? client->GetLuaState() : nullptr;
    if (!state)
        return 0;
    // Index 2, because method syntax puts the table itself at 1.
    const LuaPlus::LuaObject function(state, L, 2);
    // The captured copy keeps the Lua function referenced while the slot is connected. Each call
    // adds a slot, so a function connected twice runs twice. A Lua error is reported inside the
    // slot, which lets the other listeners run and the keep-alive still be answered.
    newLagInformationSignal.connect([function](const LuaPlus::LuaObject& lags) {
        if (!function.IsFunction())
            return;
        try {
            const LuaPlus::LuaFunction<void> call(function);
            call(lags);
        } catch (const LuaPlus::LuaException& exception) {
            LUA::ReportException(exception);
        }
    });
    return 0;
}


double ClientLagManager::GetAverageLagInMsLua() const
{
    // -1 tells the script that there is no client to ask.
    return client ? GetAverageLag(client->GetStreamId()) : -1.0;
}

double ClientLagManager::GetLastLagInMsLua() const
{
    return client ? GetLastLag(client->GetStreamId()) : -1.0;
}

bool ClientLagManager::IsIdleTimeActiveLua() const
{
    // Stricter than IsUsingIdleTimeLua: the client's stream must be active as well.
    return useIdleTime && !readyPending && client && IsActive(client->GetStreamId());
}

} // namespace Client
} // namespace NFW
