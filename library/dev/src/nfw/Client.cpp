/*
 * Runs the player's side of a match connection: it sends entry, ready, action, trick, statistics
 * and abort messages over one network stream, registers handlers for incoming ones and offers the
 * same operations to Lua scripts. Initialize sets things up in a fixed order: script table,
 * connection, message handlers, lag manager. Outgoing messages pass through SendMessage, which
 * wraps the body and pushes it to streamId. Entry and ready start answer timers that later server
 * messages cancel; an expired timer makes the client send its exit. Events go back to scripts as
 * callbacks looked up by name in the Lua table.
 */
#include "library/dev/src/nfw/Client.h"

#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/nfw/ActionHandler.h"
#include "library/dev/src/nfw/ForcedLocalAvatarInformations.h"
#include "library/dev/src/nfw/GameStatisticsConverter.h"
#include "library/dev/src/nfw/MatchHandlers.h"
#include "library/dev/src/nfw/NFWLog.h"
#include "library/dev/src/sys/Random.h"

namespace NFW {
namespace Client {

namespace {

// Codes in the order their handlers are removed.
const std::uint8_t kHandlerCodesRemoved[] = {
    kIngameStatusMessage, kTrickMessage,    kTournamentResultMessage, kStartMessage,
    kResultMessage,       kRankingAndAttributeMessage, kGameStatisticsMessage, kStartLoadMessage,
    kAbortMessage,        kEntryMessage,    kGameFinishedMessage,     kHighScoreInsertedMessage,
    kActionMessage,       kStartingStatusMessage,
};

// Counts the first attempt too, so the retry loop in WaitForClockSynchronization runs at most
// twice, for attempts 2 and 3.
const int kClockSyncAttempts = 3;

} // namespace

StartingTimer::StartingTimer(Client* owner)
    : owner(owner)
{
    period = 0;
    timerId = static_cast<std::uint32_t>(-1);
}

// One StartingTimer object serves both the entry and the ready timer, so the id is passed on to
// let the client tell them apart.
void StartingTimer::HandleScheduledEvent(std::uint32_t id)
{
    owner->OnStartingTimerTimeout(id);
}

// startingTimer stores the address of this client, so it must not call back before construction
// has finished.
Client::Client()
    : startingTimer(this)
{
}

// Message handlers go first, while the action handler and the converter they may lead to still
// exist. The two deletes follow from the ownership taken in SetActionHandler and
// SetGameStatisticsConverter.
Client::~Client()
{
    UnregisterMessageHandlers();
    delete actionHandler;
    delete statisticsConverter;
    // The lag manager was given the same pointer in SetActionHandler, and the object behind it has
    // just been deleted.
    lagManager.SetLagActionHandler(nullptr);
    // Scripts that kept the table must not reach a client that is gone.
    if (luaNetwork.IsTable())
        luaNetwork.SetNil("__object");
    // The Lag subtable was registered by lagManager, a member that dies with this client, so its
    // link is cut as well. Without a network table the empty object fails the check below.
    const LuaPlus::LuaObject lag = luaNetwork.IsTable() ? luaNetwork.GetByName("Lag") : LuaPlus::LuaObject();
    if (lag.IsTable())
        LuaPlus::LuaObject(lag).SetNil("__object");
    luaNetwork.Reset();
}

// Clears the ready state alone; an entry timer that is still running keeps its deadline.
void Client::Reset()
{
    lagManager.SetReadyPending(false);
    CancelAnswerTimer(readyTimerId);
}

// The load order counts as the answer to our entry. The ready timer is left as it is.
void Client::OnStartLoad()
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "Receiving StartLoad");
    CancelAnswerTimer(entryTimerId);
}

// Its arrival is what matters: the status content is not read here, and it settles both the entry
// and the ready wait.
void Client::HandleStartingStatus(const Common::StartingStatus&)
{
    CancelAnswerTimer(entryTimerId);
    CancelAnswerTimer(readyTimerId);
}

// On failure it returns before handlers are registered or the lag manager is initialized, and the
// script learns of it through OnConnectionFailed. The avatarId argument replaces an id forced
// earlier.
void Client::Initialize(NET::Synchronizer* synchronizer_, std::uint32_t avatarId_, LuaPlus::LuaState* state,
                        SYS_Option& options)
{
    NET::Initialize();
    // Must precede the connection, because both connection callbacks are looked up in this table.
    CreateLuaNetworkTable(state);
    avatarId = avatarId_;
    synchronizer = synchronizer_;
    InitializeConnection();
    // Stream 0 stands for no connection throughout this class, so it serves as the failure test.
    if (streamId == 0) {
        OnConnectionFailed();
        return;
    }
    RegisterMessageHandlers();
    lagManager.Initialize(this, options, synchronizer, networkInterface);
    OnConnectionCompleted();
}

// Interface and stream are kept as a pair: if either is missing, both are cleared. An interface
// with stream 0, for example, leaves networkInterface null, which turns SendMessage and
// ProcessNetwork into no-ops.
void Client::SetConnection(NET::ClientNetworkInterface* networkInterface_, std::uint32_t streamId_)
{
    if (networkInterface_ && streamId_ != 0) {
        networkInterface = networkInterface_;
        streamId = streamId_;
        return;
    }
    networkInterface = nullptr;
    streamId = 0;
    SYS_LOG_ERROR(GetLogger(), "Client", "Can't connect to network interface / streamId");
}

// Gives a clock that is not yet synchronized one attempt before the script is told. The callback
// runs whether or not that attempt succeeded.
void Client::OnConnectionCompleted()
{
    connectionCompleted = true;
    if (synchronizer && synchronizer->IsInitialized() && synchronizer->GetEngine() && !IsEngineSynchronized()) {
        synchronizer->StartSynchronization();
        // The attempt was started on the line above; passing true would start it a second time.
        AwaitSynchronizationAttempt(false);
    }
    CallLuaCallback("OnConnectionCompleted");
}

void Client::OnConnectionFailed()
{
    CallLuaCallback("OnConnectionFailed");
}

// Returns null after logging when no handler is set, so callers have to check the result.
ActionHandler* Client::GetActionHandler()
{
    if (!actionHandler)
        SYS_LOG_ERROR(GetLogger(), "Client", "No Action Handler has been registered.");
    return actionHandler;
}

// Takes ownership: the previous handler is deleted, unless the same pointer is set again, in which
// case it must survive. Null is accepted and leaves the client without a handler.
void Client::SetActionHandler(ActionHandler* handler)
{
    if (handler != actionHandler)
        delete actionHandler;
    actionHandler = handler;
    lagManager.SetLagActionHandler(handler);
}

// Takes ownership under the same rule as SetActionHandler. The converter is used when statistics
// are read from a Lua table, and null is passed on there as it is.
void Client::SetGameStatisticsConverter(Common::GameStatisticsConverter* converter)
{
    if (converter != statisticsConverter)
        delete statisticsConverter;
    statisticsConverter = converter;
}

// Needs the interface from SetConnection. Each handler receives both the interface and this
// client, which is how an incoming message finds its way back here.
void Client::RegisterMessageHandlers()
{
    if (!networkInterface)
        return;
    NET::NetworkInterface& on = *networkInterface;
    RegisterStartHandler(on);
    RegisterEntryHandler(on);
    RegisterStartingStatusHandler(on);
    RegisterAbortHandler(on);
    RegisterActionHandler(on);
    RegisterResultHandler(on);
    RegisterGameFinishedHandler(on);
    RegisterGameOptionsHandler(on);
    RegisterTrickHandler(on);
    RegisterIngameStatusHandler(on);
    RegisterGameStatisticsHandler(on);
    RegisterRankingAndAttributeHandler(on);
    RegisterTournamentResultHandler(on);
    RegisterHighScoreInsertedHandler(on);
}

void Client::RegisterStartHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new StartMessageHandler(&on, this));
}

void Client::RegisterEntryHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new EntryMessageHandler(&on, this));
}

void Client::RegisterStartingStatusHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new StartingStatusMessageHandler(&on, this));
}

void Client::RegisterAbortHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new AbortMessageHandler(&on, this));
}

void Client::RegisterActionHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new ActionMessageHandler(&on, this));
}

void Client::RegisterResultHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new ResultMessageHandler(&on, this));
}

void Client::RegisterGameFinishedHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new GameFinishedMessageHandler(&on, this));
}

void Client::RegisterGameOptionsHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new GameOptionsMessageHandler(&on, this));
}

void Client::RegisterTrickHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new TrickMessageHandler(&on, this));
}

void Client::RegisterIngameStatusHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new IngameStatusMessageHandler(&on, this));
}

void Client::RegisterGameStatisticsHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new GameStatisticsMessageHandler(&on, this));
}

void Client::RegisterRankingAndAttributeHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new RankingAndAttributeMessageHandler(&on, this));
}

void Client::RegisterTournamentResultHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new TournamentResultMessageHandler(&on, this));
}

void Client::RegisterHighScoreInsertedHandler(NET::NetworkInterface& on)
{
    on.AddMessageHandler(new HighScoreInsertedMessageHandler(&on, this));
}

// Handlers are removed by message code, not by object, so no pointers to them are kept here. The
// lag manager takes off its own handlers afterwards.
void Client::UnregisterMessageHandlers()
{
    if (!networkInterface)
        return;
    for (const std::uint8_t code : kHandlerCodesRemoved)
        networkInterface->RemoveMessageHandler(code);
    lagManager.UnregisterMessageHandlers();
}

// The id can change while streamId is 0, which includes the time after a failed connection. Once
// connected the call is logged and ignored, so that the id stays the one used in messages already
// sent.
void Client::ForceAvatarId(std::uint32_t id)
{
    if (streamId != 0) {
        SYS_LOG_ERROR(GetLogger(), "Client", "Can not set avatarId when connected.");
        return;
    }
    avatarId = id;
}

// Picks an id near the top of the 32-bit range.
void Client::ForceRandomLocalAvatarId()
{
    const std::uint32_t r = SYS::GetRndGenerator().Rand(0xFFFF0u);
    // The subtraction wraps around on purpose of unsigned arithmetic: r = 0 gives 0xFFF00000 and r
    // = 0xFFFEF gives 0xFFFFFFEF. It relies on r staying below 0x100000; a larger value would land
    // among small ids.
    ForceAvatarId(r - 0x100000u);
}

// Without an interface the message is dropped silently, so callers get no sign that nothing was
// sent.
void Client::SendMessage(const std::uint8_t& code, const NET::Data& body)
{
    if (!networkInterface)
        return;
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(code, body);
    if (HasHeaderExtension()) {
        const std::string extension = GetHeaderExtension();
        // The service code is exactly three bytes: a shorter extension is padded with zeros, so
        // "AB" becomes 'A', 'B', 0, and a longer one is cut. With three or more characters there
        // is no terminating zero.
        char bytes[3] = {0, 0, 0};
        for (std::size_t i = 0; i < 3 && i < extension.size(); ++i)
            bytes[i] = extension[i];
        message.GetSessionLayer().SetServiceCode(bytes);
    }
    networkInterface->PushMessageToStream(streamId, message);
}

// Zero marks an idle timer. One that is already running is left alone, so sending entry twice in a
// row keeps the first deadline instead of extending it.
void Client::ArmAnswerTimer(std::uint32_t& timerId)
{
    if (timerId != 0)
        return;
    timerId = timerHandler.ScheduleTimer(&startingTimer, kAnswerTimeout);
}

// Can be called on an idle timer. Zeroing the id lets ArmAnswerTimer start afresh and makes a late
// expiry of the old timer count as unregistered.
void Client::CancelAnswerTimer(std::uint32_t& timerId)
{
    if (timerId != 0)
        timerHandler.CancelTimer(timerId);
    timerId = 0;
}

// Player and spectator entries carry the same body and differ in the message code. The answer
// timer applies to both.
void Client::SendEntryAs(bool asSpectator)
{
    spectator = asSpectator;
    Common::EntryBody entry;
    entry.avatarId = avatarId;
    entry.entryValue = entryValue;
    SendMessage(asSpectator ? kSpectatorEntryMessage : kEntryMessage, Common::WriteEntry(entry));
    // A spectator is never asked for keep-alives.
    if (!asSpectator)
        lagManager.Enable();
    // Without a stream nothing can answer, and a timer would merely end in a pointless exit.
    if (streamId != 0)
        ArmAnswerTimer(entryTimerId);
}

void Client::SendEntry()
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "Sending entry");
    SendEntryAs(false);
}

void Client::SendSpectatorEntry()
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "Sending spectator entry");
    SendEntryAs(true);
}

// With a clock engine that is not synchronized yet, the ready message is held back, while the
// pending flag and the timer are still set. If nothing cancels that timer, it expires into
// SendExit.
void Client::SendReady()
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "Sending ready");
    if (streamId == 0)
        return;
    lagManager.SetReadyPending(true);
    // No synchronizer or no engine means there is no clock to wait for, so ready goes out at once.
    if (!synchronizer || !synchronizer->GetEngine() || IsEngineSynchronized())
        SendMessage(kReadyMessage, Common::WriteReady(avatarId));
    else
        SYS_LOG_ERROR(GetLogger(), "Client", "Clock time not synchronized. Ready not send");
    ArmAnswerTimer(readyTimerId);
}

// The tests against 0 keep an expiry with id 0 from matching an idle timer; it falls through to
// the error instead.
void Client::OnStartingTimerTimeout(std::uint32_t timerId)
{
    if (timerId == entryTimerId && entryTimerId != 0)
        OnEntryAnswerTimeout();
    else if (timerId == readyTimerId && readyTimerId != 0)
        OnReadyAnswerTimeout();
    else
        SYS_LOG_ERROR(GetLogger(), "Client", "Unregistered entry or ready timer has expired.");
}

void Client::OnEntryAnswerTimeout()
{
    // The timer has already fired. Zeroing its id first keeps SendExit from cancelling a spent
    // timer.
    entryTimerId = 0;
    SYS_LOG_INFO(GetLogger(), "Client",
                 "Entry answer timer has expired. The server may be down or the game already started.");
    SendExit();
}

void Client::OnReadyAnswerTimeout()
{
    readyTimerId = 0;
    SYS_LOG_INFO(GetLogger(), "Client",
                 "Ready answer timer has expired. The server may be down or the game already started.");
    SendExit();
}

// Used by scripts and by both answer timeouts. Keep-alives and timers are stopped before the abort
// goes out, so no expiry can trigger a second exit.
void Client::SendExit()
{
    lagManager.Disable();
    CancelAnswerTimer(entryTimerId);
    CancelAnswerTimer(readyTimerId);
    Common::AbortBody abort;
    abort.avatarId = avatarId;
    abort.exitReason = 1;
    abort.mustReinitGame = false;
    SendMessage(kAbortMessage, Common::WriteAbort(abort));
}

void Client::SendAction(Common::ActionBase::Type type, const char* data, std::uint32_t length)
{
    SendMessage(kActionMessage, Common::WriteAction(type, data, length));
}

void Client::SendTrick(std::uint32_t trickId)
{
    Common::Trick trick;
    trick.avatarId = avatarId;
    // Stamped with the synchronized clock when there is an engine, otherwise with the local one.
    trick.date = GetTime();
    trick.trickId = trickId;
    SendMessage(kTrickMessage, Common::WriteTrick(trick));
}

void Client::SendGameStatistics(const LuaPlus::LuaObject& table)
{
    SendAvatarGameStatistics(avatarId, table);
}

// Anything but a table is ignored without a message.
void Client::SendAvatarGameStatistics(std::uint32_t id, const LuaPlus::LuaObject& table)
{
    if (!table.IsTable())
        return;
    Common::GameStatistics statistics;
    statistics.FromLua(table, statisticsConverter);
    // Set after FromLua, so the id argument wins over whatever the table supplied.
    statistics.avatarId = id;
    SendMessage(kGameStatisticsMessage, Common::WriteGameStatistics(statistics));
}

// The table is parsed first and sent only if the result is marked valid; otherwise nothing
// happens.
void Client::ForceAvatarCharacs(const LuaPlus::LuaObject& table)
{
    Common::ForcedLocalAvatarInformationsMessage forced;
    forced.FromLua(table);
    if (forced.valid)
        SendMessage(kForcedLocalAvatarInformationsMessage, forced.Write());
}

// Prefers the synchronizer's time as soon as an engine exists, without asking whether it has
// synchronized yet.
std::uint64_t Client::GetTime() const
{
    if (synchronizer && synchronizer->GetEngine())
        return synchronizer->GetTimeInMs();
    return NET::GetTime();
}

// Zero time asks for a poll instead of a wait, which suits a call made from a script loop. Queued
// messages come second, so what the poll brought in can be handled in the same call.
void Client::ProcessNetwork()
{
    if (!networkInterface)
        return;
    networkInterface->HandleEvents(ACE_Time_Value::zero);
    networkInterface->HandleQueuedMessages();
}

std::uint64_t Client::GetTotalBytesReceived() const
{
    return networkInterface ? networkInterface->GetBytesReceived() : 0;
}

std::uint64_t Client::GetTotalBytesSent() const
{
    return networkInterface ? networkInterface->GetBytesSent() : 0;
}

std::uint32_t Client::GetAverageDownloadRate() const
{
    return networkInterface ? static_cast<std::uint32_t>(networkInterface->GetAverageDownloadRate()) : 0;
}

std::uint32_t Client::GetAverageUploadRate() const
{
    return networkInterface ? static_cast<std::uint32_t>(networkInterface->GetAverageUploadRate()) : 0;
}

void Client::EnableStatisticsComputation()
{
    if (networkInterface)
        networkInterface->StartBandwidthTest();
}

void Client::LogBandwidthTestStatistics()
{
    if (networkInterface)
        networkInterface->LogBandwidthTestStatistics();
}

// No engine counts as synchronized, since there is nothing to wait for. IsEngineRunning answers
// false in that same case, so the two are not opposites.
bool Client::IsEngineSynchronized() const
{
    const auto& engine = synchronizer ? synchronizer->GetEngine() : nullptr;
    return !engine || engine->IsSynchronized();
}

bool Client::IsEngineRunning() const
{
    const auto& engine = synchronizer ? synchronizer->GetEngine() : nullptr;
    return engine && !engine->HasThreadEnded();
}

// Pass true to begin a new attempt, false to check on one that has already been started.
void Client::AwaitSynchronizationAttempt(bool startAgain)
{
    if (!synchronizer)
        return;
    if (startAgain)
        synchronizer->StartSynchronization();
    // An engine that gave up has no attempt left to wait for.
    if (IsEngineRunning())
        synchronizer->CheckSynchronization();
}

// Returns true at once without an engine. Otherwise it checks the attempt already under way, then
// starts up to two more, logging each failure.
bool Client::WaitForClockSynchronization()
{
    if (!synchronizer || !synchronizer->GetEngine())
        return true;
    if (!IsEngineSynchronized())
        AwaitSynchronizationAttempt(false);
    if (IsEngineSynchronized())
        return true;
    SYS_LOG_WARN(GetLogger(), "Client", "Clock time Sync attempt #1 failed !");
    for (int attempt = 2; attempt <= kClockSyncAttempts; ++attempt) {
        // Checked again on each round, because the clock may have synchronized or the engine may
        // be gone since the last attempt.
        if (!synchronizer->GetEngine() || IsEngineSynchronized())
            break;
        AwaitSynchronizationAttempt(true);
        if (!IsEngineSynchronized())
            SYS_LOG_WARN(GetLogger(), "Client", "Clock time Sync attempt #%d failed !", attempt);
    }
    // An engine that disappeared during the loop also yields true here.
    return IsEngineSynchronized();
}

// Tells the action handler first and the script second. A missing action handler is logged but
// does not stop the script callback; a missing Lua state does.
void Client::OnPlayerExit(std::uint32_t exitingAvatarId, std::int32_t exitReason, bool mustReinitGame,
                          std::uint32_t fromStreamId)
{
    // A replayed ghost's Abort (stream 0) may name the own avatar when a
    // player races their own ghost: the live match goes on.
    if (exitingAvatarId == avatarId && fromStreamId != 0)
        lagManager.Disable();
    std::uint32_t shownId = exitingAvatarId;
    if (ActionHandler* const handler = GetActionHandler())
        handler->HandlePlayerExit(shownId, exitReason, mustReinitGame, fromStreamId);
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject exit;
    exit.AssignNewTable(state);
    // Lua numbers are doubles here, which hold any 32-bit id exactly.
    exit.SetNumber("_avatarId", static_cast<double>(shownId));
    exit.SetNumber("_exitReason", static_cast<double>(exitReason));
    exit.SetBoolean("_mustReinitGame", mustReinitGame);
    CallLuaCallback("OnPlayerExit", exit);
}

// Runs once: a table already held is kept. Existing GameEngine and Network tables are reused, so
// callbacks that scripts defined there beforehand are still found.
void Client::CreateLuaNetworkTable(LuaPlus::LuaState* state)
{
    if (!luaNetwork.IsNil() || !state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject gameEngine = globals.GetByName("GameEngine");
    if (!gameEngine.IsTable())
        gameEngine = globals.CreateTable("GameEngine");
    LuaPlus::LuaObject network = gameEngine.GetByName("Network");
    if (!network.IsTable())
        network = gameEngine.CreateTable("Network");
    luaNetwork = network;
    RegisterLuaMethods(luaNetwork);
}

void Client::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    if (table.IsNil())
        return;
    // The functor registrations below are not handed this pointer, unlike the direct ones, so the
    // table itself has to carry the link to the client.
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("GetAvatarId", this, &Client::GetAvatarIdLua);
    table.RegisterObjectDirect("ForceAvatarId", this, &Client::ForceAvatarIdLua);
    table.RegisterObjectDirect("ForceRandomLocalAvatarId", this, &Client::ForceRandomLocalAvatarId);
    table.RegisterObjectDirect("IsConnected", this, &Client::IsConnected);
    table.RegisterObjectDirect("SetSpectator", this, &Client::SetSpectator);
    table.RegisterObjectDirect("IsReadyForGame", this, &Client::IsConnected);
    table.RegisterObjectDirect("IsReadyForInterface", this, &Client::IsReadyForInterface);
    table.RegisterObjectDirect("ProcessNetwork", this, &Client::ProcessNetwork);
    table.RegisterObjectDirect("SendEntry", this, &Client::SendEntryLua);
    table.RegisterObjectDirect("SendSpectatorEntry", this, &Client::SendSpectatorEntryLua);
    table.RegisterObjectDirect("SendReady", this, &Client::SendReadyLua);
    table.RegisterObjectDirect("SendExit", this, &Client::SendExit);
    table.RegisterObjectDirect("SendTrick", this, &Client::SendTrickLua);
    table.RegisterObjectFunctor("SendGameStatistics", &Client::SendGameStatisticsLua);
    table.RegisterObjectFunctor("SendAvatarGameStatistics", &Client::SendAvatarGameStatisticsLua);
    table.RegisterObjectDirect("GetTime", this, &Client::GetTimeLua);
    table.RegisterObjectFunctor("ForceAvatarCharacs", &Client::ForceAvatarCharacsLua);
    table.RegisterObjectDirect("IsAvatarIdLocal", this, &Client::IsAvatarIdLocalLua);
    table.RegisterObjectDirect("IsAvatarIdGhost", this, &Client::IsAvatarIdGhostLua);
    table.RegisterObjectDirect("GetTotalBytesReceived", this, &Client::GetTotalBytesReceivedLua);
    table.RegisterObjectDirect("GetTotalBytesSent", this, &Client::GetTotalBytesSentLua);
    table.RegisterObjectDirect("GetAverageDownloadRate", this, &Client::GetAverageDownloadRateLua);
    table.RegisterObjectDirect("GetAverageUploadRate", this, &Client::GetAverageUploadRateLua);
    table.RegisterObjectDirect("EnableStatisticsComputation", this, &Client::EnableStatisticsComputation);
    table.RegisterObjectDirect("LogBandwidthTestStatistics", this, &Client::LogBandwidthTestStatistics);
    if (!table.GetByName("Lag").IsTable())
        lagManager.RegisterLuaMethods(table.CreateTable("Lag"));
}

// The Lua variants take doubles, as scripts pass them, and convert them to 32-bit ids before
// calling the plain methods.
void Client::ForceAvatarIdLua(double id)
{
    ForceAvatarId(LuaPlus::NumberTo<std::uint32_t>(id));
}

void Client::SendTrickLua(double trickId)
{
    SendTrick(LuaPlus::NumberTo<std::uint32_t>(trickId));
}

bool Client::IsAvatarIdLocalLua(double id) const
{
    return IsAvatarIdLocal(LuaPlus::NumberTo<std::uint32_t>(id));
}

bool Client::IsAvatarIdGhostLua(double id) const
{
    return IsAvatarIdGhost(LuaPlus::NumberTo<std::uint32_t>(id));
}

// Stack index 1 holds the network table when scripts call with a colon, so the first real argument
// is at 2. Returning 0 means no results for Lua.
int Client::SendGameStatisticsLua(lua_State* L)
{
    SendGameStatistics(LuaPlus::LuaObject(GetLuaState(), L, 2));
    return 0;
}

int Client::SendAvatarGameStatisticsLua(lua_State* L)
{
    const std::uint32_t id = LuaPlus::NumberTo<std::uint32_t>(LuaPlus::CheckNumber(L, 2));
    SendAvatarGameStatistics(id, LuaPlus::LuaObject(GetLuaState(), L, 3));
    return 0;
}

// Raises a script error for a non-table, whereas the two statistics functions above quietly ignore
// one.
int Client::ForceAvatarCharacsLua(lua_State* L)
{
    // Checked before any object lives on this frame: the Lua error unwinds
    // without destructors.
    if (lua_type(L, 2) != LUA_TTABLE)
        return luaL_argerror(L, 2, "bad argument");
    ForceAvatarCharacs(LuaPlus::LuaObject(GetLuaState(), L, 2));
    return 0;
}

// Scripts define just the callbacks they want; a missing one is skipped without a log entry.
// Errors raised in a script are reported and end here, so they don't unwind into the network or
// timer code that triggered the callback.
template <class Argument>
void Client::CallLuaFunction(const char* name, const Argument& argument)
{
    if (!luaNetwork.IsTable())
        return;
    const LuaPlus::LuaObject function = luaNetwork.GetByName(name);
    if (!function.IsFunction())
        return;
    try {
        // The call puts the stack back to its height, also on an error.
        const LuaPlus::LuaFunction<void> call(function);
        // The table goes first, so a script can declare the callback with a colon and receive it
        // as self.
        call(luaNetwork, argument);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

// The callback still receives a second argument, an object that was given no value.
void Client::CallLuaCallback(const char* name)
{
    CallLuaFunction(name, LuaPlus::LuaObject(GetLuaState()));
}

void Client::CallLuaCallback(const char* name, const LuaPlus::LuaObject& argument)
{
    CallLuaFunction(name, argument);
}

void Client::CallLuaCallback(const char* name, double number)
{
    CallLuaFunction(name, number);
}

} // namespace Client
} // namespace NFW
