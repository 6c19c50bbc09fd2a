/*
 * Turns chat events into calls of functions in the scripts' table "Meridel"."Chat". Hub, script
 * state and table are looked up anew for each event, so nothing about them is kept between events.
 * A chat message first passes the filters (the server's copy of an own message, then the black
 * list) and is then packed into a new Lua table whose fields depend on the message type. Errors
 * and announcements are packed into tables too, while replies and game master events pass plain
 * values.
 */
#include "library/dev/src/onlineframework/ChatHandler.h"

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/chat/ChatLog.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace OnlineFramework {

namespace {

const char* const kChatSource = "ChatHandler";
const char* const kChatPlace = "Meridel.Chat";

// May give null, so users test the hub before they reach through it.
OnlineClient* ChatHub()
{
    return OnlineClient::PeekInstance();
}

LuaPlus::LuaState* ChatScripts()
{
    OnlineClient* const hub = ChatHub();
    return hub ? hub->GetScriptState() : nullptr;
}

LuaPlus::LuaObject ChatTable()
{
    return FindLuaTable(ChatScripts(), {"Meridel", "Chat"});
}

} // namespace

// The order matters: the server's copy is dropped before any work, the text is escaped before it
// is logged, and the black list is applied before the scripts or the private chat list see the
// sender.
void ChatHandler::HandleMessage(const Chat::Message& message, bool isLocal)
{
    OnlineClient* const hub = ChatHub();
    // Without a hub no message counts as own, so the black list then applies to all senders.
    const bool own = hub && message.avatarId == hub->GetAvatarId();
    // The server's copy of the own message: the echo was delivered already.
    if (own && !isLocal)
        return;
    // A peer's bytes reach neither the log nor the screen raw.
    const std::string text = Chat::EscapeControlCharacters(message.message);
    const std::string name = Chat::EscapeControlCharacters(message.name);
    SYS_LOG_DEBUG(Chat::GetLogger(), kChatSource, "Avatar %u says:\"%s\"", message.avatarId, text.c_str());
    // An own echo skips the black list, so the player still sees the text while the own avatar is
    // listed.
    if (!own && IsBlackListed(message.avatarId)) {
        SYS_LOG_INFO(Chat::GetLogger(), kChatSource, "Receive message from black listed avatar");
        return;
    }
    const LuaPlus::LuaObject chat = ChatTable();
    // Tested before the table is built; without a script handler a whisper does not reach the
    // private chat list either.
    if (!chat.IsTable() || !GetLuaField(chat, "HandleMessage").IsFunction())
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(chat.GetState());
    table.SetNumber("avatarId", message.avatarId);
    if (message.type == Chat::Whisper) {
        table.SetNumber("channelId", 3);
        table.SetString("message", text.c_str(), static_cast<int>(text.size()));
        table.SetString("name", name.c_str(), static_cast<int>(name.size()));
        if (hub)
            hub->GetInstanceSelection().AddInPrivateChatPopulationList(message.avatarId);
    } else if (message.type == Chat::Club) {
        // For a club message the record's channelId holds the club: channelId 42 reaches the
        // scripts as channelId 6 and clubId 42.
        table.SetNumber("channelId", 6);
        table.SetString("message", text.c_str(), static_cast<int>(text.size()));
        table.SetNumber("clubId", message.channelId);
    } else {
        table.SetNumber("channelId", message.channelId);
        table.SetString("message", text.c_str(), static_cast<int>(text.size()));
    }
    // Only a whisper carries its sender's name; the others' comes from the
    // avatars the zone announced (or the session's own).
    if (message.type != Chat::Whisper && hub) {
        const AvatarClient::CacheEntry* const sender = hub->GetAvatarClient().FindEntry(message.avatarId);
        // An unknown sender or one with an empty name leaves "name" unset, so the scripts read
        // nil.
        if (sender && !sender->name.empty())
            table.SetString("name", sender->name.c_str(), static_cast<int>(sender->name.size()));
    }
    table.SetBoolean("gamemaster", message.gamemaster);
    table.SetNumber("townId", message.townId);
    CallLuaField(chat, OFW_LUA_SITE(kChatPlace, "HandleMessage", nullptr), table);
}

void ChatHandler::HandleError(const Chat::Message& message)
{
    const LuaPlus::LuaObject chat = ChatTable();
    if (!chat.IsTable() || !GetLuaField(chat, "HandleError").IsFunction())
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(chat.GetState());
    table.SetString("name", message.name.c_str(), static_cast<int>(message.name.size()));
    table.SetString("message", message.message.c_str(), static_cast<int>(message.message.size()));
    CallLuaField(chat, OFW_LUA_SITE(kChatPlace, "HandleError", nullptr), table);
}

// Both numbers go to Lua as doubles, which hold any 32-bit unsigned value exactly.
void ChatHandler::HandleReply(unsigned int correlator, unsigned int code)
{
    SYS_LOG_DEBUG(Chat::GetLogger(), kChatSource, "HandleReply [correlator %u] [code %u]", correlator, code);
    CallLuaField(ChatTable(), OFW_LUA_SITE(kChatPlace, "HandleReply", nullptr), static_cast<double>(correlator),
                 static_cast<double>(code));
}

void ChatHandler::HandleGMMessage(const Chat::Message& message)
{
    SYS_LOG_DEBUG(Chat::GetLogger(), kChatSource, "GM says:\"%s\"", message.message.c_str());
    CallLuaField(ChatTable(), OFW_LUA_SITE(kChatPlace, "HandleGMMessage", nullptr), message.message);
}

void ChatHandler::HandleOpenPrivateChat(unsigned int gameMasterId)
{
    SYS_LOG_DEBUG(Chat::GetLogger(), kChatSource, "GM[%u] Open Private Chat", gameMasterId);
    CallLuaField(ChatTable(), OFW_LUA_SITE(kChatPlace, "HandleOpenPrivateChat", nullptr),
                 static_cast<double>(gameMasterId));
}

void ChatHandler::HandleClosePrivateChat(unsigned int gameMasterId)
{
    SYS_LOG_DEBUG(Chat::GetLogger(), kChatSource, "GM[%u] Close Private Chat", gameMasterId);
    CallLuaField(ChatTable(), OFW_LUA_SITE(kChatPlace, "HandleClosePrivateChat", nullptr),
                 static_cast<double>(gameMasterId));
}

// The scripts get all languages in one table keyed by language and can pick one: texts "en" and
// "fr" become the fields en and fr. The log line asks for the "en" text alone.
void ChatHandler::HandleAnnounce(const Chat::Announce& announce)
{
    SYS_LOG_DEBUG(Chat::GetLogger(), kChatSource, "HandleAnnounce [Announce: %s]", announce.GetText("en").c_str());
    const LuaPlus::LuaObject chat = ChatTable();
    if (!chat.IsTable() || !GetLuaField(chat, "HandleAnnounce").IsFunction())
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(chat.GetState());
    for (const auto& [language, text] : announce.texts)
        table.SetString(language.c_str(), text.c_str(), static_cast<int>(text.size()));
    CallLuaField(chat, OFW_LUA_SITE(kChatPlace, "HandleAnnounce", nullptr), table);
}

} // namespace OnlineFramework
