/*
 * Sends the client's avatar requests and installs the handlers for incoming avatar messages. Each
 * request method passes SendRequest a command number and a lambda; SendRequest draws the
 * correlator, has the lambda build the body and returns the correlator, or 0 when there is no
 * stream or interface. SetConnection or ConnectAndRegister must run first, as they bind the
 * interface and register the handlers. The bimap is reached through static functions, so loading
 * or clearing it affects all clients.
 */
#include "library/dev/src/avatar/ClientAvatarService.h"

#include <memory>

#include "library/dev/src/avatar/AvatarLog.h"
#include "library/dev/src/avatar/AvatarMessageHandlers.h"
#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/msg/AvatarCreateMessage.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/OptionToStdMapReader.h"

namespace Avatar {
namespace {

// Common to all clients: true keeps the bimap when a client is destroyed and lets InitializeBimap
// reuse it.
bool bimapShared = false;

template <class T>
NET::Data BodyOf(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return body;
}

// Every id of the table of RegisterHandlers.
const std::uint8_t kHandlerTypes[] = {70, 79, 107, 121, 254, 67, 233, 235, 80, 144, 22, 23, 129, 31, 40, 231};

} // namespace

ClientAvatarService::ClientAvatarService(RequestHandler* requestHandler_)
    : AvatarService(requestHandler_)
{
}

// The handlers are taken off here, before the base destructor frees the timers and any owned
// interface. Those of other clients stay.
ClientAvatarService::~ClientAvatarService()
{
    // Those that stay after UnregisterHandlers too: nothing may call a
    // client that is gone.
    for (const std::uint8_t type : kHandlerTypes)
        RemoveOwnHandler(type);
    list.clear();
    // Unless sharing is on, the end of one client clears the bimap for the others too, and
    // OnLearnSuccess then skips its Lua callback.
    if (!bimapShared)
        MESSAGE::AvatarCharacteristicsMessage::ClearBimap();
}

void ClientAvatarService::RegisterLuaMethods(LuaPlus::LuaObject& parent)
{
    AvatarService::RegisterLuaMethods(parent);
}

// Bind must come first, because RegisterHandlers uses the interface it stores. With a null
// interface the list is still kept but no handler is installed.
void ClientAvatarService::SetConnection(NET::NetworkInterface* networkInterface_, std::uint32_t streamId_,
                                        const std::vector<std::string>& list_)
{
    Bind(networkInterface_, streamId_);
    list = list_;
    RegisterHandlers();
}

void ClientAvatarService::ConnectAndRegister(const ACE_INET_Addr& address)
{
    Connect(address);
    RegisterHandlers();
}

// Can be called repeatedly. Most types go through install, which replaces any handler that is not
// this client's; 79, 121 and 254 go through isFree, which yields to one already there. If another
// client holds 70 and 121, a call takes over 70 and leaves 121. A type added here also belongs in
// kHandlerTypes, or the destructor would leave its handler behind with a pointer to a destroyed
// client.
void ClientAvatarService::RegisterHandlers()
{
    NET::NetworkInterface* const networkInterface = GetNetworkInterface();
    if (!networkInterface)
        return;
    // A sport gives the connection back by registering again: only what
    // another handler took over (or nobody holds) is installed, each once.
    const auto own = [this, networkInterface](std::uint8_t type) {
        const auto* const handler = dynamic_cast<const ServiceMessageHandler*>(networkInterface->GetMessageHandler(type));
        return handler && handler->IsHandlerOf(this);
    };
    // The factory runs only when needed, so nothing is allocated for a type already held. The
    // number serves just this check: AddMessageHandler gets the handler alone, so the two must
    // match.
    const auto install = [&](std::uint8_t type, auto make) {
        if (!own(type))
            networkInterface->AddMessageHandler(make());
    };
    // 79, 121 and 254 may serve another client already: that one stays.
    const auto isFree = [networkInterface](std::uint8_t type) {
        NET::MessageHandler* const present = networkInterface->GetMessageHandler(type);
        return !present || present == networkInterface->GetDefaultMessageHandler();
    };
    install(70, [&] { return new AvatarCharacteristicsMessageHandler(networkInterface, this); });
    if (isFree(79))
        networkInterface->AddMessageHandler(new ReplyMessageHandler(networkInterface, this));
    install(107, [&] { return new GetAvatarListMessageHandler(networkInterface, this); });
    if (isFree(121))
        networkInterface->AddMessageHandler(new ActivityStatisticsMessageHandler(networkInterface, this));
    if (isFree(254))
        networkInterface->AddMessageHandler(new ActivityMessageHandler(networkInterface, this));
    install(67, [&] { return new CreateAvatarMessageHandler(networkInterface, this); });
    install(233, [&] { return new BlockedListMessageHandler(networkInterface, this); });
    install(235, [&] { return new FriendListMessageHandler(networkInterface, this); });
    install(80, [&] { return new ExperienceMessageHandler(networkInterface, this); });
    install(144, [&] { return new ExperienceFailedMessageHandler(networkInterface, this); });
    install(22, [&] { return new ChangeLookMessageHandler(networkInterface, this); });
    install(23, [&] { return new SetCharacteristicsMessageHandler(networkInterface, this); });
    install(129, [&] { return new AvatarUpdatedMessageHandler(networkInterface, this); });
    install(31, [&] { return new BlockReplyMessageHandler(nullptr, this); });
    install(40, [&] { return new UnblockReplyMessageHandler(nullptr, this); });
    install(231, [&] { return new ActivitiesStatisticsMessageHandler(nullptr, this); });
}

// Leaves 67, 121, 231 and 254 installed, so this client keeps those handlers until its destructor.
// Pending requests and their timers are untouched.
void ClientAvatarService::UnregisterHandlers()
{
    for (const std::uint8_t type : {70, 79, 107, 233, 235, 80, 144, 22, 23, 129, 31, 40})
        RemoveOwnHandler(type);
}

bool ClientAvatarService::InitializeBimap(const std::string& fileName)
{
    // With sharing on, a bimap already present is kept and the file is not read, whatever its
    // name.
    if (bimapShared && MESSAGE::AvatarCharacteristicsMessage::GetBimap())
        return true;
    SYS_Option option;
    const bool opened = option.Load(fileName);
    if (!opened)
        SYS_LOG_ERROR(GetLogger(), "ClientAvatarService", "Unable to find bimap file %s", fileName.c_str());
    // A map stays empty when the file or its section is missing, and the bimap is installed all
    // the same, replacing the previous one. The result tells only whether the file was opened: one
    // without "Activity" still gives true.
    MESSAGE::AvatarBiMap::NameToId sections[3];
    // The order must match the constructor arguments of AvatarBiMap, as the index links each
    // section to its map.
    const char* const names[3] = {"AvatarType", "Activity", "AttributeType"};
    for (int i = 0; i < 3; ++i)
        if (opened && option.SetSection(names[i]))
            SYS_OptionToStdMapReader<std::string, std::uint32_t>::Read(option, sections[i]);
    MESSAGE::AvatarCharacteristicsMessage::SetBimap(
        std::make_unique<MESSAGE::AvatarBiMap>(sections[0], sections[1], sections[2]));
    return opened;
}

// Takes effect for all clients at once; set it before InitializeBimap and before the first client
// is destroyed.
void ClientAvatarService::SetBimapShared(bool shared)
{
    bimapShared = shared;
}

// Only warns when not connected; SendRequest then returns 0 by itself. The body is the bare value,
// the correlator travels in the session header, and with Timeout::None no entry is made in
// pendingRequests.
unsigned int ClientAvatarService::SubscribeActivity(unsigned int value)
{
    if (GetStreamId() == 0)
        SYS_LOG_WARN(GetLogger(), "ClientAvatarService", "SubscribeActivity[%u] not connected", value);
    return SendRequest(225, Timeout::None, Push::Plain,
                       [value](unsigned int) { return BodyOf(static_cast<std::uint32_t>(value)); });
}

unsigned int ClientAvatarService::UnsubscribeActivity(unsigned int value)
{
    if (GetStreamId() == 0)
        SYS_LOG_WARN(GetLogger(), "ClientAvatarService", "UnsubscribeActivity[%u] not connected", value);
    return SendRequest(226, Timeout::None, Push::Plain,
                       [value](unsigned int) { return BodyOf(static_cast<std::uint32_t>(value)); });
}

// The correlator goes into the body as well as the session header. Capturing the name by reference
// works because SendRequest calls the lambda before it returns.
unsigned int ClientAvatarService::AddFriend(const std::string& name)
{
    return SendRequest(187, Timeout::BeforePush, Push::Plain, [&name](unsigned int correlator) {
        MESSAGE::AddFriendMessage message;
        message.correlator = correlator;
        message.name = name;
        return BodyOf(message);
    });
}

// The body is the plain name, so the correlator is in the session header alone. Unblock works the
// same way.
unsigned int ClientAvatarService::Block(const std::string& name)
{
    return SendRequest(232, Timeout::BeforePush, Push::Plain, [&name](unsigned int) { return BodyOf(name); });
}

unsigned int ClientAvatarService::Unblock(const std::string& name)
{
    return SendRequest(230, Timeout::BeforePush, Push::Plain, [&name](unsigned int) { return BodyOf(name); });
}

// Shares its message type with GetFriendList; the command, 233 or 235, is what tells the two lists
// apart.
unsigned int ClientAvatarService::GetBlockedList(unsigned int avatarId)
{
    return SendAvatarIdRequest<MESSAGE::AvatarListMessage>(233, avatarId);
}

unsigned int ClientAvatarService::GetFriendList(unsigned int avatarId)
{
    return SendAvatarIdRequest<MESSAGE::AvatarListMessage>(235, avatarId);
}

// The lambda ignores the correlator because the record is not given one; SendMessage still writes
// it to the session header. ResetTalentsTree does the same.
unsigned int ClientAvatarService::UpdateTalentsTree(unsigned int avatarId, int activity,
                                                    const std::vector<std::uint8_t>& treeState, unsigned int value)
{
    return SendRequest(234, Timeout::BeforePush, Push::Plain, [&](unsigned int) {
        MESSAGE::TalentsTreeUpdateRecord record;
        record.avatarId = avatarId;
        record.activity = activity;
        record.treeState = treeState;
        record.value = value;
        return BodyOf(record);
    });
}

unsigned int ClientAvatarService::ResetTalentsTree(unsigned int avatarId, int activity, bool flag)
{
    return SendRequest(223, Timeout::BeforePush, Push::Plain, [&](unsigned int) {
        MESSAGE::TalentsTreeResetRecord record;
        record.avatarId = avatarId;
        record.activity = activity;
        record.flag = flag;
        return BodyOf(record);
    });
}

unsigned int ClientAvatarService::SendActivity(int activity)
{
    // Remembered before anything can stop the sending: SendActivity(3) without a stream returns 0,
    // and once the connection is complete ResendActivity sends 3. An activity of 0 is stored too,
    // after which ResendActivity sends nothing.
    currentActivity = activity;
    if (activity == 0)
        return 0;
    return SendRequest(65, Timeout::BeforePush, Push::Plain, [activity](unsigned int correlator) {
        MESSAGE::ActivityMessage message;
        message.correlator = correlator;
        message.activity = activity;
        return BodyOf(message);
    });
}

// The repeat is a new request with its own correlator and timer, not a retransmission.
unsigned int ClientAvatarService::ResendActivity()
{
    return SendActivity(currentActivity);
}

unsigned int ClientAvatarService::GetActivity(unsigned int avatarId)
{
    return SendAvatarIdRequest<MESSAGE::GetActivityMessage>(254, avatarId);
}

unsigned int ClientAvatarService::GetActivityStatistics(unsigned int avatarId, int activity)
{
    // Cleared even when nothing is sent, so GetLastReplyCode does not go on showing the code of an
    // earlier request.
    SetLastReplyCode(0);
    const unsigned int correlator =
        SendRequest(121, Timeout::BeforePush, Push::Plain, [avatarId, activity](unsigned int c) {
            MESSAGE::ActivityMessage message;
            message.correlator = c;
            message.avatarId = avatarId;
            message.activity = activity;
            return BodyOf(message);
        });
    if (correlator != 0)
        SYS_LOG_DEBUG(GetLogger(), "ClientAvatarService",
                      "GetActivityStatistics [AvatarId %u][Activity %d][Correlator %u]", avatarId, activity,
                      correlator);
    return correlator;
}

// The timer starts after the push here, while the other timed requests start it before.
// SendActivitiesStatisticsRecord uses 231 too, but with a record as its body.
unsigned int ClientAvatarService::GetActivitiesStatistics()
{
    SetLastReplyCode(0);
    // No body at all, not even a version.
    const unsigned int correlator =
        SendRequest(231, Timeout::AfterPush, Push::Plain, [](unsigned int) { return NET::Data(); });
    if (correlator != 0)
        SYS_LOG_DEBUG(GetLogger(), "ClientAvatarService", "GetActivitiesStatistics [Correlator %u]", correlator);
    return correlator;
}

// Sent without a timer, so a non-zero result is no sign that it arrived.
unsigned int ClientAvatarService::SendActivitiesStatisticsRecord(const MESSAGE::ActivitiesStatisticsRecord& record)
{
    return SendRequest(231, Timeout::None, Push::Plain, [&record](unsigned int) { return BodyOf(record); });
}

unsigned int ClientAvatarService::CreateAvatar(const MESSAGE::AvatarCreateMessage& message)
{
    // The reply is matched by the correlator of its body: the request's body
    // carries the one of its session header.
    return SendRequest(67, Timeout::BeforePush, Push::Reliable, [&message](unsigned int correlator) {
        // A copy, because the caller's message is const; whatever correlator it carried is
        // overwritten.
        MESSAGE::AvatarCreateMessage numbered = message;
        numbered.correlator = correlator;
        // Pinned to version 8 instead of using BodyOf, which passes no version.
        return MESSAGE::ToDataAtVersion(numbered, 8);
    });
}

unsigned int ClientAvatarService::ChangeLook(unsigned int avatarId, const std::string& hair, const std::string& head)
{
    return SendRequest(22, Timeout::BeforePush, Push::Plain, [&](unsigned int) {
        MESSAGE::ChangeLookMessage message;
        message.avatarId = avatarId;
        message.hair = hair;
        message.head = head;
        return BodyOf(message);
    });
}

// The body is the bare string with no avatar id in it, unlike that of ChangeLook. ChangeHead
// follows the same pattern, so the two changes are tracked and time out separately.
unsigned int ClientAvatarService::ChangeHair(const std::string& hair)
{
    const unsigned int correlator =
        SendRequest(126, Timeout::BeforePush, Push::Plain, [&hair](unsigned int) { return BodyOf(hair); });
    if (correlator != 0)
        SYS_LOG_DEBUG(GetLogger(), "ClientAvatarService", "Sending [Hair '%s'][Correlator %u]", hair.c_str(),
                      correlator);
    return correlator;
}

unsigned int ClientAvatarService::ChangeHead(const std::string& head)
{
    const unsigned int correlator =
        SendRequest(127, Timeout::BeforePush, Push::Plain, [&head](unsigned int) { return BodyOf(head); });
    if (correlator != 0)
        SYS_LOG_DEBUG(GetLogger(), "ClientAvatarService", "Sending [Head '%s'][Correlator %u]", head.c_str(),
                      correlator);
    return correlator;
}

// Both fields are sent each time, so a caller that changes one must pass the current value of the
// other.
unsigned int ClientAvatarService::ChangeNationality(const std::string& nationality, bool visible)
{
    const unsigned int correlator = SendRequest(123, Timeout::BeforePush, Push::Plain, [&](unsigned int) {
        MESSAGE::NationalityRecord record;
        record.nationality = nationality;
        record.visible = visible;
        return BodyOf(record);
    });
    if (correlator != 0)
        SYS_LOG_DEBUG(GetLogger(), "ClientAvatarService",
                      "Sending [Nationality '%s'][NationalityVisible %d][Correlator %u]", nationality.c_str(),
                      visible ? 1 : 0, correlator);
    return correlator;
}

// The message is serialised before the call returns, so the caller may reuse it afterwards.
unsigned int ClientAvatarService::SetCharacteristicValues(const MESSAGE::SetCharacteristicsMessage& message)
{
    const unsigned int correlator =
        SendRequest(23, Timeout::BeforePush, Push::Plain, [&message](unsigned int) { return BodyOf(message); });
    if (correlator != 0)
        SYS_LOG_DEBUG(GetLogger(), "ClientAvatarService", "SetCharacteristicValues [AvatarId %u][Correlator %u]",
                      message.avatarId, correlator);
    return correlator;
}

unsigned int ClientAvatarService::SetCharacteristicValues(unsigned int avatarId,
                                                          const std::map<std::int32_t, float>& values)
{
    MESSAGE::SetCharacteristicsMessage message;
    message.avatarId = avatarId;
    message.values = values;
    return SetCharacteristicValues(message);
}

// Uses the reliable push, like CreateAvatar and DeleteAvatar; the other requests in this class use
// the plain one.
unsigned int ClientAvatarService::RequestCharacteristics(unsigned int avatarId, const std::string& category)
{
    return SendRequest(70, Timeout::BeforePush, Push::Reliable, [&](unsigned int correlator) {
        MESSAGE::CharacteristicsRequestMessage message;
        message.correlator = correlator;
        message.avatarId = avatarId;
        message.category = category;
        return BodyOf(message);
    });
}

unsigned int ClientAvatarService::RequestCharacteristics(unsigned int avatarId)
{
    return RequestCharacteristics(avatarId, std::string());
}

// The record carries the correlator itself, so it is filled inside the lambda, where the number is
// first known.
unsigned int ClientAvatarService::DeleteAvatar(unsigned int avatarId)
{
    return SendRequest(68, Timeout::BeforePush, Push::Reliable, [avatarId](unsigned int correlator) {
        MESSAGE::DeleteAvatarRecord record;
        record.avatarId = avatarId;
        record.correlator = correlator;
        return BodyOf(record);
    });
}

// Works for a message type with correlator and avatarId members. The body is defined in this
// source file, so a new message type has to be used from here to be instantiated.
template <class Message>
unsigned int ClientAvatarService::SendAvatarIdRequest(std::uint8_t command, unsigned int avatarId)
{
    return SendRequest(command, Timeout::BeforePush, Push::Plain, [avatarId](unsigned int correlator) {
        Message message;
        message.correlator = correlator;
        message.avatarId = avatarId;
        return BodyOf(message);
    });
}

void ClientAvatarService::SetCreatedAvatar(unsigned int avatarId, unsigned int inventoryId)
{
    createdAvatarId = avatarId;
    createdAvatarInventoryId = inventoryId;
}

} // namespace Avatar
