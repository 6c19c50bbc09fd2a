/*
 * Builds the client's outgoing chat commands and sends them over one stream of the main
 * connection. Each public sending method serializes a body and hands it to Send, which adds the
 * service code and, when it is not 0, the correlator. Four of these methods draw correlators from
 * one counter, while SendMessage passes none to the service. Initialize must supply an interface
 * and a non-zero stream id before anything can be sent; until then chat lines are only echoed to
 * the listener.
 */
#include "library/dev/src/msg/chat/Client.h"

#include "library/dev/src/msg/chat/ChatLog.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/p2p/P2pClient.h"

namespace Chat {

namespace {

const std::uint8_t kChatCommand = 99;
const std::uint8_t kActivityCommand = 97;
const std::uint8_t kChannelCommand = 96;
const std::uint8_t kAllChatCommand = 78;
const std::uint8_t kLoudSpeakerCommand = 114;

// Exactly three characters, padded with 0: the header copies three.
std::string ServiceCodeOf(const std::string& code)
{
    // "ABCDEF" becomes "ABC", and "Z1" becomes "Z1" followed by one null.
    std::string three = code.substr(0, 3);
    three.resize(3, '\0');
    return three;
}

NET::Data BodyOf(const Message& message)
{
    NET::Data body;
    NET::Serializer::ToData(message, body);
    return body;
}

} // namespace

std::string Announce::GetText(const std::string& language) const
{
    const auto found = texts.find(language);
    return found == texts.end() ? std::string() : found->second;
}

std::map<std::string, Activity>& Activity::GetTable()
{
    // Allocated once and never deleted, so the table stays usable even while other static objects
    // are being destroyed.
    static std::map<std::string, Activity>* const table = new std::map<std::string, Activity>;
    return *table;
}

Handler::~Handler() = default;

// The one default that does nothing; the others log.
void Handler::HandleReply(unsigned int, unsigned int) {}

void Handler::HandleGMMessage(const Message& message)
{
    SYS_LOG_DEBUG(GetLogger(), "Handler", "Receive GM Chat Message[%s]", message.message.c_str());
}

void Handler::HandleOpenPrivateChat(unsigned int value)
{
    SYS_LOG_DEBUG(GetLogger(), "Handler", "Private GM Chat Opened[%u]", value);
}

void Handler::HandleClosePrivateChat(unsigned int value)
{
    SYS_LOG_DEBUG(GetLogger(), "Handler", "Private GM Chat Closed[%u]", value);
}

void Handler::HandleAnnounce(const Announce& announce)
{
    SYS_LOG_DEBUG(GetLogger(), "Handler", "GM Announce[%s]", announce.GetText("en").c_str());
}

// The handle gets an empty deleter because the client's lifetime is decided elsewhere: dropping
// the last shared pointer must not delete the client.
Client::Client(ZoneLink* zoneClient_, Handler* listener_)
    : zoneClient(zoneClient_)
    , listener(listener_)
    , self(this, [](Client*) {})
{
    std::map<std::string, Activity>& table = Activity::GetTable();
    // All clients share the table, so each construction resets it to these 15 rows and discards
    // whatever else was put in.
    table.clear();
    const struct
    {
        const char* name;
        std::int32_t kind;
        std::int32_t id;
    } rows[] = {{"All", 0, 0},       {"", 0, 0},          {"City", 1, 0},       {"Sport", 2, 0},
                {"Tennis", 2, 6},    {"Basket", 2, 7},    {"Bobsleigh", 2, 8},  {"Athletics", 2, 9},
                {"Soccer", 2, 10},   {"Ski", 2, 11},      {"France", 1, 1},     {"England", 1, 2},
                {"China", 1, 3},     {"Arabia", 1, 4},    {"Plane", 1, 5}};
    for (const auto& row : rows) {
        Activity activity;
        activity.kind = row.kind;
        activity.id = row.id;
        table[row.name] = activity;
    }
}

Client::~Client()
{
    // Empties the weak handles before the members go, so a handler that runs later finds no
    // client.
    self.reset();
}

void Client::Initialize(NET::ClientNetworkInterface* networkInterface_, std::uint32_t streamId_)
{
    // Stored before the null check: a null interface leaves the client unconnected and without
    // handlers.
    networkInterface = networkInterface_;
    streamId = streamId_;
    if (!networkInterface)
        return;
    NET::NetworkInterface* const owner = networkInterface;
    owner->AddMessageHandler(new ClientMessageHandler(owner, this));
    owner->AddMessageHandler(new ErrorMessageHandler(owner, this));
    owner->AddMessageHandler(new OpenPrivateChatMessageHandler(owner, this));
    owner->AddMessageHandler(new ClosePrivateChatMessageHandler(owner, this));
    owner->AddMessageHandler(new ReplyMessageHandler(owner, this));
    owner->AddMessageHandler(new AnnounceMessageHandler(owner, this));
}

// Uses networkInterface without a check, so callers must have tested IsConnected first.
void Client::Send(std::uint8_t command, const NET::Data& body, const std::string& serviceCode,
                  std::uint32_t correlator)
{
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(command, body);
    message.GetSessionLayer().SetServiceCode(ServiceCodeOf(serviceCode).c_str());
    if (correlator != 0)
        message.GetSessionLayer().SetCorrelator(correlator);
    networkInterface->PushMessageToStream(streamId, message);
}

// Overwrites the avatar id in the caller's own message, even if nothing is sent. When connected, a
// line the switch turns down returns before the echo, so the listener does not show it as said; a
// local or unconnected line skips the switch and is echoed whatever its type.
void Client::SendMessage(Message& message, bool localOnly)
{
    message.avatarId = avatarId;
    if (IsConnected() && !localOnly) {
        std::string code;
        switch (message.type) {
        case Whisper:
            code = "NOT";
            break;
        case City:
        case Command:
            code = "MEW";
            break;
        case Arenex:
        case WaitingRoom:
        case Game:
            if (destinationCode.empty()) {
                if (message.type == Game)
                    SYS_LOG_ERROR(GetLogger(), "Client", "Chat::SendMessage no destination for game");
                else
                    SYS_LOG_ERROR(GetLogger(), "Client", "Chat::SendMessage no destination for arenex or waiting room");
                return;
            }
            code = destinationCode;
            break;
        case Group:
        case Club:
            code = "GRP";
            break;
        case Zone:
            if (!zoneClient) {
                code = "MEW";
                break;
            }
            // Peers get the same body without a service code. The counter rises after use:
            // starting from 0, this copy carries 0 and the next one 1.
            if (P2P::P2pClient* const p2p = zoneClient->GetP2pClient()) {
                NET::Message copy;
                copy.Create();
                copy.GetApplicationLayer().AddMessage(kChatCommand, BodyOf(message));
                copy.GetSessionLayer().SetCorrelator(zoneClient->GetSendCounter()++);
                p2p->Broadcast(copy);
            }
            code = zoneClient->GetServiceCode();
            break;
        case GameMaster:
            return;
        case Public:
            SYS_LOG_ERROR(GetLogger(), "Client",
                          "SendMessage: Not managed Public message, use SendPublicMessage instead");
            return;
        default:
            // Such a message would go out without entry or service.
            SYS_LOG_ERROR(GetLogger(), "Client", "Chat::SendMessage unknown channel type[%d], not sent",
                          static_cast<int>(message.type));
            return;
        }
        // The service's line has no correlator, even for zone chat; only the peers' copy is
        // numbered.
        Send(kChatCommand, BodyOf(message), code, 0);
    }
    if (listener)
        listener->HandleMessage(message, true);
}

unsigned int Client::SetActivity(const std::string& activity)
{
    // Looked up before the connection test, so an unknown name is logged even when unconnected.
    const std::map<std::string, Activity>& table = Activity::GetTable();
    const auto found = table.find(activity);
    // The table holds a row with an empty name, so finding the name is not enough to accept it.
    if (activity.empty() || found == table.end()) {
        SYS_LOG_ERROR(GetLogger(), "Client", "SetActivity Activity[%s] not found", activity.c_str());
        return 0;
    }
    if (!IsConnected())
        return 0;
    // Raised before use: the first command gets 1, which leaves 0 to mean that nothing was sent.
    const unsigned int correlator = ++correlatorCounter;
    NET::Data body;
    NET::Serializer::ToData(found->second, body);
    Send(kActivityCommand, body, "MEW", correlator);
    return correlator;
}

unsigned int Client::DefineChannel(std::uint16_t townId, const std::set<std::uint16_t>& channelIds)
{
    if (!IsConnected())
        return 0;
    const unsigned int correlator = ++correlatorCounter;
    ChannelList list;
    list.townId = townId;
    // The set sorts the ids and drops duplicates: {9, 2, 9} goes out as 2, 9.
    list.channelIds = channelIds;
    NET::Data body;
    NET::Serializer::ToData(list, body);
    Send(kChannelCommand, body, "MEW", correlator);
    return correlator;
}

unsigned int Client::ChannelSpeak(std::uint16_t channelId, const std::string& text, std::uint16_t townId)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "Chat::ChannelSpeak channelId[%u] text[%s] townId[ %u]",
                  static_cast<unsigned int>(channelId), text.c_str(), static_cast<unsigned int>(townId));
    Message message;
    message.type = Public;
    message.channelId = channelId;
    message.avatarId = avatarId;
    message.message = text;
    message.townId = townId;
    unsigned int correlator = 0;
    if (IsConnected()) {
        correlator = ++correlatorCounter;
        Send(kAllChatCommand, BodyOf(message), "MEW", correlator);
    }
    // Echoed whether or not the line was sent; only the returned 0 tells the caller that it was
    // not.
    if (listener)
        listener->HandleMessage(message, true);
    return correlator;
}

unsigned int Client::LoudSpeaker(std::uint32_t channelId, const std::string& text)
{
    Message message;
    // Travels as a City line, told apart by its command; townId keeps its default of 0.
    message.type = City;
    message.channelId = channelId;
    message.avatarId = avatarId;
    message.message = text;
    unsigned int correlator = 0;
    if (IsConnected()) {
        correlator = ++correlatorCounter;
        Send(kLoudSpeakerCommand, BodyOf(message), "MEW", correlator);
    }
    if (listener)
        listener->HandleMessage(message, true);
    return correlator;
}

} // namespace Chat
