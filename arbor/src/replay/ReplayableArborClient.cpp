/*
 * Feeds match traffic into the ghost manager while it records, and plays stored traffic back
 * through the client's own handlers while it replays. The Register methods install the recording
 * handlers, and SendMessage records what goes out. Replayed messages and locally made Starts go
 * through InjectMessage, which needs a network interface; without a server, PlayOffline has to
 * provide one first. The constructor obtains the manager and the destructor releases it, while the
 * other methods peek at it and do nothing with it when it is absent.
 */
#include "arbor/src/replay/ReplayableArborClient.h"

#include "library/dev/src/ghostandreplay/GhostAndReplayLog.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "arbor/src/replay/ReplayableHandlers.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"

namespace GhostAndReplay {
namespace Client {

namespace {

// A Start body as the server writes it: version 0, the avatar, the date.
NET::Data WriteStart(std::uint32_t avatarId, std::uint64_t dateToStart)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    NET::Serializer::WriteU32(avatarId, ar);
    NET::Serializer::WriteU64(dateToStart, ar);
    return NET::Serializer::GetData(ar);
}

template <class Handler>
void Add(NET::NetworkInterface& networkInterface, NFW::Client::Client* client)
{
    // The raw pointer is handed to the interface; nothing here keeps or deletes it.
    networkInterface.AddMessageHandler(new Handler(&networkInterface, client));
}

} // namespace

// Defined here, where ClientNetworkInterface is a complete type: the header only declares it, and
// the unique_ptr cannot delete an incomplete type.
OfflineInterfaceHolder::OfflineInterfaceHolder() = default;
OfflineInterfaceHolder::~OfflineInterfaceHolder() = default;

ReplayableArborClient::ReplayableArborClient(const std::string& sportName) : SportClient(sportName)
{
    GhostAndReplayManager::GetInstance()->SetGameName(sportName);
}

ReplayableArborClient::~ReplayableArborClient()
{
    // Gives back the reference taken by GetInstance in the constructor, so the two calls must stay
    // paired.
    GhostAndReplayManager::ReleaseInstance();
}

void ReplayableArborClient::RegisterStartHandler(NET::NetworkInterface& networkInterface)
{
    Add<ReplayableStartMessageHandler>(networkInterface, this);
}

void ReplayableArborClient::RegisterAbortHandler(NET::NetworkInterface& networkInterface)
{
    Add<ReplayableAbortMessageHandler>(networkInterface, this);
}

void ReplayableArborClient::RegisterActionHandler(NET::NetworkInterface& networkInterface)
{
    Add<ReplayableActionMessageHandler>(networkInterface, this);
}

void ReplayableArborClient::RegisterResultHandler(NET::NetworkInterface& networkInterface)
{
    Add<ReplayableResultMessageHandler>(networkInterface, this);
}

void ReplayableArborClient::RegisterGameFinishedHandler(NET::NetworkInterface& networkInterface)
{
    Add<ReplayableGameFinishedMessageHandler>(networkInterface, this);
}

void ReplayableArborClient::RegisterGameOptionsHandler(NET::NetworkInterface& networkInterface)
{
    Add<ReplayableGameOptionsMessageHandler>(networkInterface, this);
}

void ReplayableArborClient::RegisterTrickHandler(NET::NetworkInterface& networkInterface)
{
    Add<ReplayableTrickMessageHandler>(networkInterface, this);
}

void ReplayableArborClient::SendMessage(const std::uint8_t& code, const NET::Data& body)
{
    GhostAndReplayManager* const manager = GhostAndReplayManager::PeekInstance();
    // Recorded before the offline test below, so a match without a server still fills the ghost
    // with what the client sends.
    if (manager && manager->IsRecording())
        manager->RecordCommand(GetTime(), code, body);
    // Offline there is nobody to send to.
    if (!IsOffline())
        SportClient::SendMessage(code, body);
}

bool ReplayableArborClient::PlayOffline(std::uint32_t avatarId)
{
    // Tested before the interface check, because an offline client has an interface too and would
    // be refused as connected. A repeated call therefore succeeds but changes nothing, and keeps
    // the first avatar id.
    if (IsOffline())
        return true;
    if (GetNetworkInterface()) {
        SYS_LOG_WARN(GhostAndReplay::GetLogger(), "ReplayableArborClient",
                     "PlayOffline( %u ) refused: the client is connected", avatarId);
        return false;
    }
    // On the process's reactor as the network layer set it up: starting the
    // layer here would replace a reactor other interfaces are running on.
    offlineInterface = std::make_unique<NET::ClientNetworkInterface>();
    SetAvatarId(avatarId);
    // The client gets a plain pointer while offlineInterface keeps ownership. Nothing here resets
    // that member, so IsOffline stays true until the client is destroyed.
    SetConnection(offlineInterface.get(), kOfflineStreamId);
    RegisterMessageHandlers();
    SYS_LOG_INFO(GhostAndReplay::GetLogger(), "ReplayableArborClient", "PlayOffline( %u )", avatarId);
    return true;
}

void ReplayableArborClient::StartOfflineMatch(std::uint64_t delayMs)
{
    if (!IsOffline()) {
        SYS_LOG_WARN(GhostAndReplay::GetLogger(), "ReplayableArborClient",
                     "StartOfflineMatch ignored: the client is not offline");
        return;
    }
    // With the client's time at 50000 and a delay of 3000, the Start is dated 53000.
    const std::uint64_t date = GetTime() + delayMs;
    SYS_LOG_INFO(GhostAndReplay::GetLogger(), "ReplayableArborClient", "StartOfflineMatch( %llu ) for date %llu",
                 static_cast<unsigned long long>(delayMs), static_cast<unsigned long long>(date));
    InjectMessage(NFW::Client::kStartMessage, WriteStart(GetAvatarId(), date));
}

void ReplayableArborClient::ReplayMessages()
{
    GhostAndReplayManager* const manager = GhostAndReplayManager::PeekInstance();
    if (!manager || !manager->IsReplaying())
        return;
    // The manager picks the entries for the current client time, and they are injected in the
    // order it returns them.
    for (const GhostAndReplayManager::ReplayMessage& message : manager->GetMessagesToReplay(GetTime()))
        InjectMessage(message.first, message.second);
}

bool ReplayableArborClient::InjectMessage(std::uint8_t code, const NET::Data& body)
{
    NET::ClientNetworkInterface* const networkInterface = GetNetworkInterface();
    if (!networkInterface)
        return false;
    NET::Message packet;
    packet.Create();
    packet.GetApplicationLayer().AddMessage(code, body);
    NET::RefCountedMessage message(packet, 0);
    // Stream id 0 marks the message as injected: RecordReceived skips it, and
    // ReplayableActionHandler::HandleTrick translates its avatar and date. A real stream id here
    // would record the ghost's messages again.
    return networkInterface->DispatchQueuedMessage(0, message);
}

void ReplayableArborClient::ReplayStartLoadMessage()
{
    GhostAndReplayManager* const manager = GhostAndReplayManager::PeekInstance();
    if (!manager || !manager->IsReplaying())
        return;
    const NET::Data startLoad = manager->GetStartLoadMessage();
    // An empty body means the ghost holds no start-load, so the handler is not called.
    if (startLoad.GetSize() != 0)
        InjectMessage(NFW::Client::kStartLoadMessage, startLoad);
}

void ReplayableArborClient::SendANewStartDate()
{
    GhostAndReplayManager* const manager = GhostAndReplayManager::PeekInstance();
    // The avatar is written as 0 because lining up the ghost takes only the date. At a client time
    // of 50000 the Start is dated 60000.
    if (manager && manager->IsReplaying())
        InjectMessage(NFW::Client::kStartMessage, WriteStart(0, GetTime() + kReplayStartDelay));
}

void ReplayableArborClient::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    SportClient::RegisterLuaMethods(table);
    if (table.IsNil())
        return;
    LuaPlus::LuaObject replay = table.GetByName("GhostAndReplayManager");
    // An existing table is reused, so entries already in it are kept and the methods below join
    // them.
    if (!replay.IsTable())
        replay = table.CreateTable("GhostAndReplayManager");
    LuaPlus::BindObject(replay, this);
    replay.RegisterObjectDirect("ReplayStartLoadMessage", this, &ReplayableArborClient::ReplayStartLoadMessage);
    replay.RegisterObjectDirect("SendANewStartDate", this, &ReplayableArborClient::SendANewStartDate);
    replay.RegisterObjectDirect("PlayOffline", this, &ReplayableArborClient::PlayOffline);
    replay.RegisterObjectDirect("StartOfflineMatch", this, &ReplayableArborClient::StartOfflineMatch);
}

} // namespace Client
} // namespace GhostAndReplay
