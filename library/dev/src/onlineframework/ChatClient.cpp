/*
 * Gives scripts the chat commands of the "Chat" table on top of Chat::Client. Most speaking
 * functions read their arguments, set a destination code or zone client where the channel needs
 * one, and end in SendLuaMessage, which renews the sender's avatar id and sends. Destination, zone
 * client and avatar id are state of the client and not of the message, so they must be set before
 * the send. The hub supplies the avatar id and the current sport session; channel definition,
 * channel speech, loudspeaker and activity go straight to the base class and return its number.
 */
#include "library/dev/src/onlineframework/ChatClient.h"

#include <array>
#include <set>

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/ChannelKind.h"
#include "library/dev/src/onlineframework/BackEndClient.h"
#include "library/dev/src/onlineframework/ChatHandler.h"
#include "library/dev/src/onlineframework/GameInfo.h"
#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/zonemanagement/Client.h"

namespace OnlineFramework {

namespace {

constexpr char kChatClientSource[] = "ChatClient";

// Channel ids of the scripts' name table, and the two it leaves unnamed.
constexpr std::uint32_t kWhisperChannel = 3;
constexpr std::uint32_t kZoneChannel = 4;
constexpr std::uint32_t kGroupChannel = 5;
// Team and friend talk are both sent with the type Chat::Game, so the channel id is what marks
// them.
constexpr std::uint32_t kTeamChannel = 12;
constexpr std::uint32_t kFriendChannel = 13;
constexpr std::uint32_t kTextEmoteChannel = 14;

// Copies by length, because a Lua string may contain zero bytes, and the copy stays valid whatever
// happens to the Lua stack.
std::string ChatText(lua_State* L, int arg)
{
    std::size_t length = 0;
    const char* const text = LuaPlus::CheckString(L, arg, &length);
    return std::string(text, length);
}

// Absent or nil: 0.
std::uint32_t OptionalChannel(lua_State* L, int arg)
{
    return LuaPlus::NumberTo<std::uint32_t>(LuaPlus::OptNumber(L, arg, 0));
}

std::uint16_t ChatShort(lua_State* L, int arg)
{
    return LuaPlus::NumberTo<std::uint16_t>(LuaPlus::CheckNumber(L, arg));
}

} // namespace

// The zone client is kept here as well as given to the base, so that LuaZone can restore it.
// Handler and hub may be null; their uses below check for it.
ChatClient::ChatClient(ZoneManagement::Client* zoneClient, ChatHandler* chatHandler_, OnlineClient* hub_)
    : Chat::Client(zoneClient, chatHandler_)
    , defaultZoneClient(zoneClient)
    , chatHandler(chatHandler_)
    , hub(hub_)
{
}

LuaPlus::LuaObject ChatClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, "Chat", this);
    table.RegisterObjectFunctor("SetAvatarId", &ChatClient::LuaSetAvatarId);
    table.RegisterObjectFunctor("GetChannelId", &ChatClient::LuaGetChannelId);
    // Shares its function with "City"; the two names differ for scripts only.
    table.RegisterObjectFunctor("AllCities", &ChatClient::LuaCity);
    table.RegisterObjectFunctor("City", &ChatClient::LuaCity);
    table.RegisterObjectFunctor("Zone", &ChatClient::LuaZone);
    table.RegisterObjectFunctor("TextEmote", &ChatClient::LuaTextEmote);
    table.RegisterObjectFunctor("Club", &ChatClient::LuaClub);
    table.RegisterObjectFunctor("Group", &ChatClient::LuaGroup);
    table.RegisterObjectFunctor("Whisper", &ChatClient::LuaWhisper);
    table.RegisterObjectFunctor("Arenex", &ChatClient::LuaArenex);
    table.RegisterObjectFunctor("WaitingRoom", &ChatClient::LuaWaitingRoom);
    table.RegisterObjectFunctor("Game", &ChatClient::LuaGame);
    table.RegisterObjectFunctor("Team", &ChatClient::LuaTeam);
    table.RegisterObjectFunctor("Friend", &ChatClient::LuaFriend);
    table.RegisterObjectFunctor("Command", &ChatClient::LuaCommand);
    table.RegisterObjectFunctor("IsInBlacklist", &ChatClient::LuaIsInBlacklist);
    table.RegisterObjectFunctor("SetTownId", &ChatClient::LuaSetTownId);
    table.RegisterObjectFunctor("DefineChannel", &ChatClient::LuaDefineChannel);
    table.RegisterObjectFunctor("ChannelSpeak", &ChatClient::LuaChannelSpeak);
    table.RegisterObjectFunctor("LoudSpeaker", &ChatClient::LuaLoudSpeaker);
    table.RegisterObjectFunctor("SetActivity", &ChatClient::LuaSetActivity);
    return table;
}

std::uint32_t ChatClient::OwnAvatarId() const
{
    // Without a hub the avatar id is 0, and messages are sent under that id.
    return hub ? hub->GetAvatarId() : 0;
}

void ChatClient::SendLuaMessage(const std::string& text, Chat::ChannelType type, std::uint32_t channelId,
                                const std::string& name)
{
    // Read from the hub at each message, so a change of avatar takes effect without scripts
    // calling SetAvatarId.
    const std::uint32_t own = OwnAvatarId();
    SetAvatarId(own);
    Chat::Message message;
    message.type = type;
    message.channelId = channelId;
    message.message = text;
    message.name = name;
    // The question is whether the sender's own avatar is black-listed, not the recipient. The
    // message is handed on either way with the answer as a flag; without a handler the flag is
    // false.
    const bool blackListed = chatHandler && chatHandler->IsBlackListed(own);
    SendMessage(message, blackListed);
}

// For channels addressed by the code of the current sport's game server. The label serves the log
// line only.
void ChatClient::SendLuaMessageToSportWithGameInfoCheck(lua_State* L, Chat::ChannelType type, const char* label)
{
    const std::string text = ChatText(L, 2);
    const std::uint32_t channelId = OptionalChannel(L, 3);
    const GameInfo* const info = hub ? hub->GetGameServerClient().GetCurrentSportInfo() : nullptr;
    // No hub or no current sport: the message is logged as undeliverable and dropped, and the
    // script is not told.
    if (!info) {
        SYS_LOG_ERROR(GetLogger(), kChatClientSource, "No Destination set for %s Chat", label);
        return;
    }
    SetDestinationCode(info->GetGameServerCode());
    SendLuaMessage(text, type, channelId);
}

// A channelId of 0 means that the script chooses: LuaGame passes 0, so a third argument of 7 gives
// channel 7 and a missing one gives 0. LuaTeam passes 12, and a third argument is then not even
// read.
void ChatClient::SendLuaMessageToSportWithServiceIdCheck(lua_State* L, Chat::ChannelType type, const char* label,
                                                         std::uint32_t channelId)
{
    const std::string text = ChatText(L, 2);
    const std::uint32_t optional = channelId == 0 ? OptionalChannel(L, 3) : 0;
    if (!hub || !hub->GetGameServerClient().HasSessionFlags()) {
        SYS_LOG_ERROR(GetLogger(), kChatClientSource, "No Destination set for %s Chat", label);
        return;
    }
    const std::array<std::uint8_t, 3>& serviceId = hub->GetGameServerClient().GetSessionFlags();
    // The three bytes are raw data without a terminator and may include zeros, hence the explicit
    // size.
    SetDestinationCode(std::string(reinterpret_cast<const char*>(serviceId.data()), serviceId.size()));
    SendLuaMessage(text, type, channelId != 0 ? channelId : optional);
}

int ChatClient::LuaSetAvatarId(lua_State* L)
{
    // Holds only until the next SendLuaMessage or LuaGetChannelId, both of which put the hub's
    // avatar id back.
    SetAvatarId(CheckUnsigned(L, 2));
    return 0;
}

int ChatClient::LuaGetChannelId(lua_State* L)
{
    const std::string name = ChatText(L, 2);
    // Renews the avatar id as a side effect, although nothing is sent here.
    SetAvatarId(OwnAvatarId());
    lua_pushnumber(L, MESSAGE::ChannelKindFromName(name));
    return 1;
}

int ChatClient::LuaCity(lua_State* L)
{
    const std::string text = ChatText(L, 2);
    SendLuaMessage(text, Chat::City, OptionalChannel(L, 3));
    return 0;
}

int ChatClient::LuaZone(lua_State* L)
{
    const std::string text = ChatText(L, 2);
    // Undoes an earlier SetZoneClient, so that zone talk goes through the client given at
    // construction.
    SetZoneClient(defaultZoneClient);
    SendLuaMessage(text, Chat::Zone, kZoneChannel);
    return 0;
}

int ChatClient::LuaTextEmote(lua_State* L)
{
    // Travels as zone talk; the channel id tells an emote from a spoken line.
    SendLuaMessage(ChatText(L, 2), Chat::Zone, kTextEmoteChannel);
    return 0;
}

int ChatClient::LuaClub(lua_State* L)
{
    const std::string text = ChatText(L, 2);
    const std::uint32_t channelId = OptionalChannel(L, 3);
    // Must come before the send, or the message would go to the destination left by an earlier
    // command.
    SetDestinationCode("GRP");
    SendLuaMessage(text, Chat::Club, channelId);
    return 0;
}

int ChatClient::LuaGroup(lua_State* L)
{
    SendLuaMessage(ChatText(L, 2), Chat::Group, kGroupChannel);
    return 0;
}

int ChatClient::LuaWhisper(lua_State* L)
{
    // The recipient comes first and the text second, unlike the other commands, which have their
    // text in argument 2. The recipient travels in the message's name field.
    const std::string recipient = ChatText(L, 2);
    const std::string text = ChatText(L, 3);
    SetDestinationCode("NOT");
    SendLuaMessage(text, Chat::Whisper, kWhisperChannel, recipient);
    return 0;
}

int ChatClient::LuaArenex(lua_State* L)
{
    SendLuaMessageToSportWithGameInfoCheck(L, Chat::Arenex, "Arenex");
    return 0;
}

int ChatClient::LuaWaitingRoom(lua_State* L)
{
    SendLuaMessageToSportWithGameInfoCheck(L, Chat::WaitingRoom, "Waiting Room");
    return 0;
}

int ChatClient::LuaGame(lua_State* L)
{
    SendLuaMessageToSportWithServiceIdCheck(L, Chat::Game, "Game", 0);
    return 0;
}

int ChatClient::LuaTeam(lua_State* L)
{
    SendLuaMessageToSportWithServiceIdCheck(L, Chat::Game, "Team", kTeamChannel);
    return 0;
}

int ChatClient::LuaFriend(lua_State* L)
{
    const std::string text = ChatText(L, 2);
    SetDestinationCode("FRI");
    SendLuaMessage(text, Chat::Game, kFriendChannel);
    return 0;
}

int ChatClient::LuaCommand(lua_State* L)
{
    const std::string text = ChatText(L, 2);
    SendLuaMessage(text, Chat::Command, OptionalChannel(L, 3));
    return 0;
}

int ChatClient::LuaIsInBlacklist(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    // Without a handler nobody counts as black-listed.
    lua_pushboolean(L, chatHandler && chatHandler->IsBlackListed(avatarId));
    return 1;
}

int ChatClient::LuaSetTownId(lua_State* L)
{
    // Kept for LuaDefineChannel, so scripts have to set the town before they define channels.
    townId = ChatShort(L, 2);
    return 0;
}

int ChatClient::LuaDefineChannel(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TTABLE)
        throw LuaPlus::LuaArgumentError(2, std::string("table expected, got ") + luaL_typename(L, 2));
    const LuaPlus::LuaObject table = ArgumentObject(L, 2);
    // Only the table's values count, not its keys. The set drops duplicates and sorts: the values
    // 7, 3, 7 and true give 3 and 7, with a warning for true. An empty table still calls
    // DefineChannel, with an empty set.
    std::set<std::uint16_t> channels;
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        const LuaPlus::LuaObject& value = it.GetValue();
        // A value that is no number would otherwise define channel 0.
        if (!value.IsNumber()) {
            SYS_LOG_WARN(GetLogger(), kChatClientSource, "DefineChannel: skipped a channel id of type %s",
                         value.TypeName());
            continue;
        }
        channels.insert(LuaPlus::NumberTo<std::uint16_t>(value.GetNumber()));
    }
    lua_pushnumber(L, DefineChannel(townId, channels));
    return 1;
}

int ChatClient::LuaChannelSpeak(lua_State* L)
{
    const std::uint16_t channelId = ChatShort(L, 2);
    const std::string text = ChatText(L, 3);
    // A missing town is sent as 0; the stored townId is not used here.
    const std::uint16_t town = LuaPlus::NumberTo<std::uint16_t>(LuaPlus::OptNumber(L, 4, 0));
    lua_pushnumber(L, ChannelSpeak(channelId, text, town));
    return 1;
}

int ChatClient::LuaLoudSpeaker(lua_State* L)
{
    // Read as 32 bits, where LuaChannelSpeak narrows its channel id to 16.
    const std::uint32_t channelId = CheckUnsigned(L, 2);
    const std::string text = ChatText(L, 3);
    lua_pushnumber(L, LoudSpeaker(channelId, text));
    return 1;
}

int ChatClient::LuaSetActivity(lua_State* L)
{
    const std::string activity = ChatText(L, 2);
    lua_pushnumber(L, SetActivity(activity));
    return 1;
}

} // namespace OnlineFramework
