/*
 * Turns the bytes of a back-end call into a BackEndCall, finds an answer for it and packs a reply
 * back into bytes. A call is a session layer followed by an application layer with exactly one
 * message. The dispatcher tries the canned data first, then the rows loaded by LoadReplies, and
 * otherwise answers with an error. Canned data is only read; what changes is the map of quests
 * taken by each avatar, which later quest calls see.
 */
#include "server/BackEnd.h"

#include <memory>
#include <vector>

#include "javanet/InventoryService.h"
#include "javanet/QuestService.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/Serializer.h"
#include "server/ServerLog.h"
#include "server/Service.h"

namespace BriskServer {

namespace {

using JavaNET::Testing::BackEndAnswer;

const std::uint8_t kErrorCommand = 255;
const std::int32_t kRefusalCategory = 1;

const NET::Brisk_SessionProtocol& GetSessionCodec()
{
    // The codec is built on first use and then shared by all calls, which works because it is
    // const and used only through its const methods.
    static const NET::Brisk_SessionProtocol codec;
    return codec;
}

const NET::Brisk_ApplicationProtocolT<unsigned int>& GetApplicationCodec()
{
    static const NET::Brisk_ApplicationProtocolT<unsigned int> codec;
    return codec;
}

template <class T>
void PutLittle(std::string& out, T value)
{
    // The low byte goes first whatever the byte order of the host. Widening a negative value
    // repeats its sign bit and the mask keeps one byte at a time, so -2 as a 32-bit value becomes
    // fe ff ff ff.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xff);
}

// The version word, then the owner's id.
bool ReadOwner(const BackEndCall& call, std::uint32_t& owner)
{
    // Bytes 0 to 3 are the version, which is skipped unchecked, and 4 to 7 the owner. A shorter
    // body leaves the owner unset; bytes after the eighth are ignored.
    if (call.body.GetSize() < 8)
        return false;
    // The bytes are read as unsigned, since a plain char of 0x80 or more could be negative and
    // spill ones into the higher bytes. For example, 2a 01 00 00 gives 298.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(call.body.GetBytes());
    owner = static_cast<std::uint32_t>(bytes[4]) | static_cast<std::uint32_t>(bytes[5]) << 8
            | static_cast<std::uint32_t>(bytes[6]) << 16 | static_cast<std::uint32_t>(bytes[7]) << 24;
    return true;
}

std::string ToText(const NET::Data& data)
{
    return std::string(data.GetBytes() ? data.GetBytes() : "", data.GetSize());
}

// The reply body of a result: version 0, then the result.
template <class T>
BackEndAnswer ResultReply(const T& result)
{
    NET::Data body;
    NET::Serializer::ToData(result, body);
    return BackEndAnswer::Reply(ToText(body));
}

BackEndAnswer ErrorAnswer(std::int32_t code, const std::string& text)
{
    return BackEndAnswer::Error(kRefusalCategory, code, text);
}

// A request record from the call's body; false when it does not decode.
template <class T>
bool ReadRequest(const BackEndCall& call, T& request)
{
    // A decoding exception ends here, so a malformed body becomes an error answer instead of
    // leaving the dispatcher. After false the request may be partly filled and must not be used.
    try {
        NET::Serializer::FromData(call.body, request);
        return true;
    } catch (const NET::Serializer::Exception&) {
        return false;
    }
}

const char* const kUnknownAvatarText = "unknown avatar";

} // namespace

// On success only the call is written, on failure only the reason, so a caller's earlier call
// survives a failed decode.
bool DecodeBackEndCall(const char* bytes, std::size_t size, BackEndCall& out, std::string& reason)
{
    // The codecs take 32-bit sizes. Without this check the cast below would wrap, and a size of
    // 4294967297 would pass as 1.
    if (size > 0xFFFFFFFFu) {
        reason = "too long";
        return false;
    }
    const unsigned int total = static_cast<unsigned int>(size);
    std::unique_ptr<NET::SessionLayer> session;
    // Parse gives the number of bytes it used, or a negative number on failure. That count tells
    // where the application layer starts, so it must be checked before it is added to the pointer.
    const int sessionSize = GetSessionCodec().Parse(bytes, total, session);
    if (sessionSize < 0 || !session) {
        reason = "bad session layer";
        return false;
    }
    std::unique_ptr<NET::ApplicationLayer> application;
    const int applicationSize = GetApplicationCodec().Parse(bytes + sessionSize, total - static_cast<unsigned int>(sessionSize), application);
    if (applicationSize < 0 || !application) {
        reason = "bad application layer";
        return false;
    }
    // The two layers must fill the input exactly. With 12 and 20 bytes used out of 33, the one
    // left over refuses the call.
    if (static_cast<unsigned int>(sessionSize + applicationSize) != total) {
        reason = "bytes after the application layer";
        return false;
    }
    // Both the announced count and the actual list must be one; the second check is what makes the
    // index 0 below valid.
    if (application->GetMessageCount() != 1 || application->GetMessages().size() != 1) {
        reason = "not one application message";
        return false;
    }
    BackEndCall call;
    // Exactly three characters are copied, so no terminator is needed. Without the flag the code
    // stays empty and matches none of the services answered from canned data.
    if (session->HasFlag(NET::SessionLayer::kServiceCodeFlag))
        call.serviceCode.assign(session->GetServiceCode(), 3);
    call.correlator = session->HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session->GetCorrelator() : 0;
    call.command = application->GetMessages()[0].first;
    call.body = application->GetMessages()[0].second;
    out = call;
    return true;
}

// The reply repeats the service code and correlator of the call, which lets the sender match it to
// its request. An empty string means that a layer could not be written.
std::string EncodeBackEndReply(const BackEndCall& call, std::uint8_t command, const std::string& body)
{
    NET::SessionLayer session;
    session.SetServiceCode(call.serviceCode.c_str());
    session.SetFlag(NET::SessionLayer::kServiceCodeFlag, true);
    session.SetCorrelator(call.correlator);
    session.SetFlag(NET::SessionLayer::kCorrelatorFlag, true);
    NET::ApplicationLayer application;
    application.AddMessage(command, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    const unsigned int sessionSize = GetSessionCodec().GetSize(session);
    const unsigned int applicationSize = GetApplicationCodec().GetSize(application);
    // The buffer gets its full size first because Write fills memory that must already exist. The
    // application layer goes right behind the space measured for the session layer.
    std::string out(sessionSize + applicationSize, '\0');
    const int written = GetSessionCodec().Write(session, out.data(), sessionSize);
    const int more = GetApplicationCodec().Write(application, out.data() + sessionSize, applicationSize);
    if (written < 0 || more < 0)
        return std::string();
    out.resize(static_cast<std::size_t>(written + more));
    return out;
}

BackEndDispatcher::BackEndDispatcher(const CannedData& data_, SessionTable* sessions_)
    : data(data_)
    , sessions(sessions_)
{
}

const std::map<std::int32_t, BackEndDispatcher::TakenQuest>* BackEndDispatcher::FindTakenQuests(std::uint32_t avatar) const
{
    // The lookup uses find because operator[] would add an entry for an avatar that is merely
    // asked about, and cannot be used in a const method. Null means that no entry exists; an
    // existing one may still be empty.
    const auto found = taken.find(avatar);
    return found == taken.end() ? nullptr : &found->second;
}

bool BackEndDispatcher::IsOnline(std::uint32_t avatar, const Session* caller) const
{
    // When the caller's session is known, only its own selected avatar counts, even if the wanted
    // avatar is playing in another session. Without a caller, every session in the table is
    // searched.
    if (caller)
        return caller->HasSelectedAvatar() && caller->avatar == avatar;
    if (!sessions)
        return false;
    for (const std::uint32_t id : sessions->Ids()) {
        const Session* const session = sessions->Find(id);
        if (session && session->HasSelectedAvatar() && session->avatar == avatar)
            return true;
    }
    return false;
}

BackEndAnswer BackEndDispatcher::AnswerInventory(const BackEndCall& call) const
{
    using namespace JavaNET::InventoryService;
    std::int32_t owner = 0;
    std::string activity;
    if (call.command == 7) {
        GetAllItemsByOwnerRequest request;
        if (!ReadRequest(call, request))
            return ErrorAnswer(kUnreadableRequest, "request not readable");
        owner = request.ownerId;
    } else {
        GetAllSlotsByOwnerAndActivityRequest request;
        if (!ReadRequest(call, request))
            return ErrorAnswer(kUnreadableRequest, "request not readable");
        owner = request.ownerId;
        activity = request.activity;
    }
    // The sign is tested before the cast, as -1 would otherwise be looked up as avatar 4294967295.
    if (owner < 0 || !data.FindAvatar(static_cast<std::uint32_t>(owner)))
        return ErrorAnswer(kUnknownAvatar, kUnknownAvatarText);
    // A known avatar without an inventory is no error: the null pointer leads to an empty list in
    // both replies.
    const CannedInventory* const inventory = data.FindInventory(static_cast<std::uint32_t>(owner));
    if (call.command == 7)
        return ResultReply(inventory ? inventory->items : std::vector<Item>());
    // An empty activity on either side matches everything. If the slots have the activities "a",
    // "b" and none, a request for "a" gets the first and the third, and a request without one gets
    // all three.
    std::vector<Slot> slots;
    if (inventory)
        for (const CannedSlot& slot : inventory->slots)
            if (activity.empty() || slot.activity.empty() || slot.activity == activity)
                slots.push_back(slot.slot);
    return ResultReply(slots);
}

BackEndAnswer BackEndDispatcher::AnswerQuest(const BackEndCall& call, const Session* caller)
{
    using namespace JavaNET::QuestService;
    // Every quest call but 1 and 16 names an avatar and a quest; 24 the quest
    // first (as the hub sends it), the others the avatar first.
    std::int32_t avatar = 0;
    std::int32_t questId = 0;
    bool read = false;
    switch (call.command) {
    case 1: {
        GetQuestRequest request;
        read = ReadRequest(call, request);
        questId = request.questId;
        break;
    }
    case 16: {
        GetAvatarQuestsRequest request;
        read = ReadRequest(call, request);
        avatar = request.avatarId;
        break;
    }
    default: {
        // 5, 11, 24 and 25: two longs alike.
        AddQuestToAvatarRequest request;
        read = ReadRequest(call, request);
        // For a record holding 7 and 42, command 24 means quest 7 and avatar 42, while the other
        // commands here mean avatar 7 and quest 42.
        avatar = call.command == 24 ? request.second : request.first;
        questId = call.command == 24 ? request.first : request.second;
        break;
    }
    }
    if (!read)
        return ErrorAnswer(kUnreadableRequest, "request not readable");

    const CannedQuest* const quest = data.FindQuest(questId);
    // This call names no avatar, so it must be answered before the avatar check, which would judge
    // the unset id 0.
    if (call.command == 1)
        return quest ? ResultReply(quest->quest) : ErrorAnswer(kUnknownQuest, "unknown quest");
    if (avatar < 0 || !data.FindAvatar(static_cast<std::uint32_t>(avatar)))
        return ErrorAnswer(kUnknownAvatar, kUnknownAvatarText);
    const std::uint32_t avatarId = static_cast<std::uint32_t>(avatar);
    if (call.command == 16) {
        std::vector<QuestWithObjectives> quests;
        if (const auto* const avatarQuests = FindTakenQuests(avatarId)) {
            for (const auto& entry : *avatarQuests) {
                // The result is used without a null test. That relies on entries being added only
                // by command 5 below, after its quest was found in the same canned data.
                const CannedQuest* const canned = data.FindQuest(entry.first);
                QuestWithObjectives listed;
                listed.id = entry.first;
                listed.details = canned->quest.details;
                listed.objectives = canned->objectives;
                listed.firstFlag = entry.second.active;
                quests.push_back(listed);
            }
        }
        return ResultReply(quests);
    }
    // The avatar is checked before the quest, so a call with both unknown reports the avatar.
    // Command 16 has to return above this line because its quest id is just the default 0.
    if (!quest)
        return ErrorAnswer(kUnknownQuest, "unknown quest");
    // Reading the rewards changes nothing, so the avatar need be neither online nor on the quest.
    if (call.command == 24)
        return ResultReply(quest->rewards);

    // The changes: only for an avatar playing now.
    if (!IsOnline(avatarId, caller))
        return ErrorAnswer(kAvatarNotOnline, "avatar not online");
    std::map<std::int32_t, TakenQuest>& avatarQuests = taken[avatarId];
    if (call.command == 5) {
        // emplace leaves an existing entry alone, so taking a quest twice keeps its active flag.
        // The reply is the quest id in both cases.
        avatarQuests.emplace(questId, TakenQuest());
        return ResultReply(questId);
    }
    const auto found = avatarQuests.find(questId);
    if (found == avatarQuests.end())
        return ErrorAnswer(kQuestNotTaken, "quest not taken");
    if (call.command == 25) {
        found->second.active = true;
        return ResultReply(std::uint32_t(0));
    }
    // Only command 11 gets here. It drops the quest, so a repeated call answers "quest not taken".
    // The rewards come from the canned quest, not from the erased entry.
    avatarQuests.erase(found);
    return ResultReply(quest->rewards);
}

bool BackEndDispatcher::LoadReplies(const std::string& path, std::string& error)
{
    return replies.Load(path, error);
}

// True means that an answer was written, even if it is an error. False leaves the output alone and
// lets Answer look for a loaded row.
bool BackEndDispatcher::AnswerFromCannedData(const BackEndCall& call, const Session* caller, BackEndAnswer& out)
{
    if (call.serviceCode == "INV" && (call.command == 7 || call.command == 13)) {
        out = AnswerInventory(call);
        return true;
    }
    if (call.serviceCode == "QLB") {
        switch (call.command) {
        case 1:
        case 5:
        case 11:
        case 16:
        case 24:
        case 25:
            out = AnswerQuest(call, caller);
            return true;
        default:
            break;
        }
    }
    if (call.serviceCode == "MNY" && call.command == 1) {
        std::uint32_t owner = 0;
        // A body too short to hold an owner and an owner nobody knows end in the same "unknown
        // avatar" answer.
        const CannedAvatar* avatar = ReadOwner(call, owner) ? data.FindAvatar(owner) : nullptr;
        if (!avatar) {
            out = ErrorAnswer(kUnknownAvatar, kUnknownAvatarText);
            return true;
        }
        // The body is twelve bytes: a zero version, the gold and the credit. Gold of 300 is
        // written as 2c 01 00 00.
        std::string body;
        PutLittle<std::uint32_t>(body, 0);
        PutLittle<std::int32_t>(body, avatar->gold);
        PutLittle<std::int32_t>(body, avatar->credit);
        out = BackEndAnswer::Reply(body);
        return true;
    }
    return false;
}

bool BackEndDispatcher::HasRow(const BackEndCall& call) const
{
    // Only service code and command are compared, not the body or the correlator. This lets Answer
    // tell a call with no row at all from one the loaded replies should handle.
    for (const auto& row : replies.GetRows())
        if (row.serviceCode == call.serviceCode && row.command == call.command)
            return true;
    return false;
}

BackEndAnswer BackEndDispatcher::Answer(const BackEndCall& call, const Session* caller)
{
    // Which road a call took, for the flows that run both.
    SYS_LOG_INFO(GetLogger(), "BackEnd", "%s command %u %s", DescribeCode(call.serviceCode).c_str(),
                 static_cast<unsigned int>(call.command), caller ? "through the proxy" : "over http");
    BackEndAnswer answer;
    // Canned data goes first, so a loaded row for a call it handles is never used, not even when
    // the canned answer is an error.
    if (AnswerFromCannedData(call, caller, answer))
        return answer;
    if (HasRow(call)) {
        JavaNET::Testing::BackEndRequest request;
        // The call reached this point already taken apart, so its fields are copied over and
        // marked as decoded.
        request.decoded = true;
        request.serviceCode = call.serviceCode;
        request.command = call.command;
        request.correlator = call.correlator;
        request.body.assign(call.body.GetBytes() ? call.body.GetBytes() : "", call.body.GetSize());
        return replies.Answer(request);
    }
    SYS_LOG_INFO(GetLogger(), "BackEnd", "not served: %s command %u", DescribeCode(call.serviceCode).c_str(),
                 static_cast<unsigned int>(call.command));
    return ErrorAnswer(kNotServed, "not served by the offline server");
}

} // namespace BriskServer
