// The avatar service's answers come from the server in any order, with any
// code and any correlator: requests are recorded and answered as the bytes
// say, and every record ends at most once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/AvatarClient.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

// Both pointers are set once in LLVMFuzzerInitialize and shared by all inputs, which is why each
// input has to clean up after itself.
OnlineFramework::OnlineClient* hub = nullptr;
LuaPlus::LuaState* state = nullptr;

// Every function that ends a record counts in "ended"; the others only run.
const char* const kScript =
    "ended = 0\n"
    "local function ends() ended = ended + 1 end\n"
    "local function runs() end\n"
    "for _, name in ipairs({'ReplyCreateAvatarError', 'ReplyDeleteAvatar', 'ReplyChangeHairError',\n"
    "  'ReplyChangeHeadError', 'ReplyChangeNationalityError', 'ReplyChangeHair', 'ReplyChangeHead',\n"
    "  'ReplyChangeNationality', 'ReplyAddFriend', 'FillAvatarError', 'FillAvatarTimeout'}) do\n"
    "  Client.Avatar[name] = ends\n"
    "end\n"
    "for _, name in ipairs({'ReplyActivity', 'ReplyActivitiesStatistics', 'ReplyCreateAvatar',\n"
    "  'EventAvatarUpdated'}) do Client.Avatar[name] = runs end\n"
    "Meridel = {BlockedAvatar = {ReplyBlockedList = runs, BlockReply = runs, UnblockReply = function() error('x') end},\n"
    "  FriendList = {ReplyFriendList = runs}}\n"
    "callback = ends\n"
    "failing = function() ended = ended + 1 error('x') end\n";

// Reads the input front to back. Past the end Byte returns 0 instead of failing, so an operation
// begun with the last bytes still runs to completion with zeros for its missing arguments.
class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool Empty() const { return at >= size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    // The first byte gives a length from 0 to 11, for example 14 gives 2. The text comes out
    // shorter when the input ends first.
    std::string Text()
    {
        const std::size_t length = Byte() % 12;
        std::string text;
        while (text.size() < length && !Empty())
            text += static_cast<char>(Byte());
        return text;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// Avatar ids run from 0 to 5, while records use 0 to 3, so answers for avatars nobody asked about
// occur too. The attribute keys are 10 to 13 and 20 to 23, of which the map set at start-up names
// only 10, 11, 20 and 21.
MESSAGE::AvatarCharacteristicsMessage MakeCharacteristics(Input& in, unsigned int correlator)
{
    MESSAGE::AvatarCharacteristicsMessage message(in.Byte() % 6);
    message.correlator = correlator;
    message.name = in.Text();
    message.hair = in.Text();
    message.attributes[in.Byte() % 4 + 10] = static_cast<float>(in.Byte()) / 3;
    message.stringAttributes[in.Byte() % 4 + 20] = in.Text();
    message.genderSet = in.Byte() & 1;
    // The key is read as a signed byte, so it covers -128 to 127 and negative keys are tried as
    // well.
    message.numberPairs[static_cast<std::int8_t>(in.Byte())] = in.Byte();
    return message;
}

// Makes a record with one of three callbacks: none, one that counts its call, or one that counts
// and then raises. The failing one counts before raising, so its end is seen even though the call
// fails.
OnlineFramework::AvatarRequestHandler::CallBackGetInfo MakeRecord(Input& in)
{
    OnlineFramework::AvatarRequestHandler::CallBackGetInfo info;
    info.avatarId = in.Byte() % 4;
    info.activity = in.Byte() % 3;
    const std::uint8_t kind = in.Byte() % 3;
    if (kind != 0)
        info.callback = state->GetGlobal(kind == 1 ? "callback" : "failing");
    return info;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    Avatar::ClientAvatarService::SetBimapShared(true);
    // Gives the messages a small fixed name table, so that some attribute ids have a name and
    // others do not.
    MESSAGE::AvatarCharacteristicsMessage::SetBimap(std::make_unique<MESSAGE::AvatarBiMap>(
        MESSAGE::AvatarBiMap::NameToId{{"Regular", 3}}, MESSAGE::AvatarBiMap::NameToId{{"Soccer", 1}},
        MESSAGE::AvatarBiMap::NameToId{{"Strength", 10}, {"Speed", 11}, {"Motto", 20}, {"Hair", 21}}));
    hub = OnlineFramework::OnlineClient::GetInstance();
    state = LuaPlus::LuaState::Create(true);
    // Has to precede the script, which overwrites functions in the Client.Avatar table.
    hub->RegisterLuaObjects(state);
    // If the script failed, the functions that count ends would not all be in place and the main
    // check would mean nothing, so the run stops at once.
    if (state->DoString(kScript) != 0)
        __builtin_trap();
    return 0;
}

// Each operation takes one byte for its kind and one for the correlator, then its own arguments.
// After each one the number of ends counted by the script is held against the number of records
// added.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OnlineFramework::AvatarClient& client = hub->GetAvatarClient();
    OnlineFramework::AvatarRequestHandler& handler = client.GetAvatarRequestHandler();
    handler.SetLuaTable(state->GetGlobal("Client").GetByName("Avatar"));
    state->DoString("ended = 0");
    long long added = 0;
    Input in(data, size);
    while (!in.Empty()) {
        const std::uint8_t op = in.Byte();
        // Only eight correlators, so that records often share one and answers often hit a pending
        // record.
        const unsigned int c = in.Byte() % 8;
        const std::size_t before = handler.CountPendingRecords();
        switch (op % 22) {
        case 0: handler.AddFillAvatar(c, MakeRecord(in)); break;
        case 1: handler.AddGetName(c, MakeRecord(in)); break;
        case 2: handler.AddRefreshSportData(c, MakeRecord(in)); break;
        case 3: handler.AddResetTalentsTree(c, MakeRecord(in)); break;
        case 4: handler.AddChangeHair(c, {in.Byte() % 4u, in.Text()}); break;
        case 5: handler.AddChangeHead(c, {in.Byte() % 4u, in.Text()}); break;
        case 6: handler.AddChangeNationality(c, {in.Byte() % 4u, in.Text(), (in.Byte() & 1) != 0}); break;
        case 7: handler.AddAddFriend(c); break;
        case 8:
            // A correlator replaced before its answer ends without a call.
            if (c != 0 && handler.GetCreateAvatarCorrelator() == 0)
                ++added;
            // Zero means that none is pending. It is written only when the value is zero already,
            // so this operation never clears a pending correlator. For example, 3 after 0 adds one
            // record, 5 after 3 replaces it without adding, and a following 0 changes nothing.
            if (c != 0 || handler.GetCreateAvatarCorrelator() == 0)
                handler.SetCreateAvatarCorrelator(c);
            break;
        case 9:
            // The delete correlator follows the same counting as the create correlator above.
            if (c != 0 && handler.GetDeleteAvatarCorrelator() == 0)
                ++added;
            if (c != 0 || handler.GetDeleteAvatarCorrelator() == 0)
                handler.SetDeleteAvatarCorrelator(c);
            break;
        case 10: handler.RequestError(c, in.Byte()); break;
        case 11: handler.RequestTimeout(c); break;
        case 12: handler.ReplyCharacteristics(MakeCharacteristics(in, c)); break;
        case 13: {
            MESSAGE::ActivityStatisticsMessage statistics;
            statistics.correlator = c;
            statistics.talentTreeState.assign(in.Byte() % 3, in.Byte());
            handler.ReplyActivityStatistics(statistics);
            break;
        }
        case 14: {
            MESSAGE::ActivitiesStatisticsMessage all;
            all.avatarId = in.Byte() % 6;
            all.activities[in.Byte() % 3].level = in.Byte();
            handler.ReplyActivitiesStatistics(c, all);
            break;
        }
        case 15: handler.ReplyCreateAvatar(c, in.Byte(), in.Byte()); break;
        case 16: handler.ReplyBlocked(c, {in.Byte(), in.Byte()}); break;
        case 17: handler.ReplyFriend(c, {in.Byte()}); break;
        case 18: handler.BlockReply(c, MESSAGE::BlockReply{{in.Byte()}}); break;
        case 19: handler.UnblockReply(c, MESSAGE::UnblockReply{{in.Byte()}}); break;
        case 20: handler.ReplyAvatarUpdated(MakeCharacteristics(in, c)); break;
        default: handler.ReplyActivity(c, in.Byte(), in.Byte()); break;
        }
        // The first eight operations add what the count grew by, so a record that replaces another
        // under the same correlator adds 0. Should the count shrink, the unsigned difference wraps
        // and the cast turns it back into a negative number. Operations 8 and 9 have done their
        // own counting, and from 10 on an answer must not make the count grow.
        const std::size_t after = handler.CountPendingRecords();
        if (op % 22 < 8)
            added += static_cast<long long>(after - before);
        else if (op % 22 >= 10 && after > before)
            __builtin_trap();
        // Fewer ends than records is normal, since records may still be pending or may have been
        // replaced. More ends than records, say three after two were added, means that one record
        // ended twice.
        if (state->GetGlobal("ended").GetNumber() > static_cast<double>(added))
            __builtin_trap();
    }
    // Nothing may stay for the next input.
    client.ResetLuaCallbacks();
    // The create and delete correlators are cleared directly, with no answer needed.
    handler.SetCreateAvatarCorrelator(0);
    handler.SetDeleteAvatarCorrelator(0);
    // One generic reply ends one of the change and friend records.
    for (unsigned int c = 0; c < 8; ++c)
        for (int i = 0; i < 4; ++i)
            handler.RequestError(c, 0);
    // Four kinds of record are left to generic errors: hair, head, nationality and friend. One
    // correlator can be pending in all four, hence four rounds for each of the eight correlators.
    // A record still there now would leak into the next input.
    if (handler.CountPendingRecords() != 0)
        __builtin_trap();
    // Drops cached avatars, so that the result of an input does not depend on the inputs run
    // before it.
    client.UncacheAll();
    return 0;
}
