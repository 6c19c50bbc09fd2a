/*
 * Ties a match client to the running game: the session gives the login partition and the avatar,
 * the hub gives the connection, the header bytes and the activity report. Overrides such as
 * SendEntry run the match client's own step and add theirs before or after it. The session and the
 * hub are looked up at each use and tested for null, so without them a step is skipped or falls
 * back. Starting status and timeouts are passed on to Lua callbacks.
 */
#include "arbor/src/client/SportClient.h"

#include "arbor/src/client/ClientLog.h"
#include "arbor/src/client/SessionInfo.h"
#include "arbor/src/client/SportInfos.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/nfw/AfterMatchRecords.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace Arbor {
namespace Client {

Client::~Client() = default;

// The partition is read once, here; a later change in the session does not reach the entry value
// through this class.
SportClient::SportClient(const std::string& sportName) : sportName(sportName)
{
    // The Entry message carries the login partition.
    if (const SessionInfo* const session = SessionInfo::PeekInstance())
        SetEntryValue(static_cast<std::uint32_t>(session->GetLoginPartition()));
}

SportClient::~SportClient()
{
    if (OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance()) {
        hub->EnableNotificationService();
        hub->GetAvatarClient().RegisterHandlers();
    }
}

void SportClient::Reset()
{
    if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance())
        devices->ResetIdleTime();
    NFW::Client::Client::Reset();
}

bool SportClient::HasHeaderExtension()
{
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    return hub && hub->GetGameServerClient().HasSessionFlags();
}

std::string SportClient::GetHeaderExtension()
{
    // The length is given outright because zero bytes are valid content: flags 0, 5, 0 read as a C
    // string would come out empty. Without a hub the result is three zero bytes.
    std::string code(3, '\0');
    if (OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance()) {
        const auto& flags = hub->GetGameServerClient().GetSessionFlags();
        for (std::size_t i = 0; i < code.size(); ++i)
            code[i] = static_cast<char>(flags[i]);
    }
    return code;
}

void SportClient::SendActivity()
{
    if (OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance())
        hub->GetAvatarClient().SendActivity(activity);
}

void SportClient::SendEntry()
{
    // The entry goes out before the activity, and SendSpectatorEntry keeps the same order.
    NFW::Client::Client::SendEntry();
    SendActivity();
}

void SportClient::SendSpectatorEntry()
{
    NFW::Client::Client::SendSpectatorEntry();
    SendActivity();
}

void SportClient::SendReady()
{
    WaitForClockSynchronization();
    NFW::Client::Client::SendReady();
}

void SportClient::HandleStartingStatus(const NFW::Common::StartingStatus& status)
{
    // The match client gets the status before the date is tested, so a late one still reaches it;
    // only the Lua callback is held back. A timeout equal to the current time still counts as in
    // time.
    NFW::Client::Client::HandleStartingStatus(status);
    if (status.timeoutDate < GetTime()) {
        SYS_LOG_WARN(GetLogger(), "SportClient", "StartingStatus message received to late (not considered)");
        return;
    }
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    status.ToLua(table);
    CallLuaCallback("OnStartingStatusReceived", table);
}

void SportClient::InitializeConnection()
{
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    if (!hub)
        return;
    // Repeated connections are fine for the infos, as the same static objects are handed over each
    // time.
    RegisterSportInfos(hub->GetGameServerClient().GetSportInfos());
    SetConnection(&hub->GetMainConnection(), hub->GetConnectionId());
}

void SportClient::OnEntryAnswerTimeout()
{
    // The match client handles the timeout first, so the script is called after its state has been
    // dealt with.
    NFW::Client::Client::OnEntryAnswerTimeout();
    CallLuaCallback("OnEntryAnswerTimeout");
}

void SportClient::OnReadyAnswerTimeout()
{
    NFW::Client::Client::OnReadyAnswerTimeout();
    CallLuaCallback("OnReadyAnswerTimeout");
}

std::uint32_t SportClient::GetSessionAvatarId()
{
    const SessionInfo* const session = SessionInfo::PeekInstance();
    // Id 0 counts as no avatar, so a session that was never given one also falls through to the
    // hub.
    if (session && session->GetAvatarId() != 0)
        return session->GetAvatarId();
    // A sport started on its own, with no city before it, has no session
    // avatar: the hub's (the configured [Server] AvatarId) plays.
    return SessionInfo::GetHubAvatarId();
}

void SportClient::Initialize(std::int32_t activityCode, NET::Synchronizer* synchronizer, LuaPlus::LuaState* state,
                             SYS_Option& options)
{
    // SendActivity reads this member, so it has to be set before an entry is sent.
    activity = activityCode;
    NFW::Client::Client::Initialize(synchronizer, GetSessionAvatarId(), state, options);
}

void SportClient::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    if (table.IsNil())
        return;
    NFW::Client::Client::RegisterLuaMethods(table);
}

} // namespace Client
} // namespace Arbor
