#pragma once

#include <cstdint>
#include <string>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/msg/chat/Client.h"

struct lua_State;

namespace ZoneManagement {
class Client;
}

namespace OnlineFramework {

class ChatHandler;
class OnlineClient;

// The scripts' chat: the table "Chat" of "GameEngine"."Network" over the
// chat service client. Own messages are echoed to the chat handler; while
// the player's own avatar is black-listed they are echoed only.
class ChatClient : public Chat::Client, public virtual LuaPlus::Bound
{
public:
    // The hub gives the player's own avatar and the lobby's destinations;
    // without one both are absent.
    ChatClient(ZoneManagement::Client* zoneClient, ChatHandler* chatHandler, OnlineClient* hub = nullptr);

    // "Chat" in the given table, made when it is none; its "__object" this client.
    LuaPlus::LuaObject RegisterLua(LuaPlus::LuaObject& parent);

    std::uint16_t GetTownId() const { return townId; }
    ChatHandler* GetChatHandler() const { return chatHandler; }

    // Lobby and waiting room: to the entered sport's lobby service, else an
    // ERROR "No Destination set for <label> Chat" and nothing sent.
    void SendLuaMessageToSportWithGameInfoCheck(lua_State* L, Chat::ChannelType type, const char* label);
    // Game and team: to the current game's service id; a channel id of 0
    // takes the optional third argument.
    void SendLuaMessageToSportWithServiceIdCheck(lua_State* L, Chat::ChannelType type, const char* label,
                                                 std::uint32_t channelId);

private:
    std::uint32_t OwnAvatarId() const;
    // The common send step: own avatar, the black list, then the service client.
    void SendLuaMessage(const std::string& text, Chat::ChannelType type, std::uint32_t channelId,
                        const std::string& name = std::string());

    int LuaSetAvatarId(lua_State* L);
    int LuaGetChannelId(lua_State* L);
    int LuaCity(lua_State* L);
    int LuaZone(lua_State* L);
    int LuaTextEmote(lua_State* L);
    int LuaClub(lua_State* L);
    int LuaGroup(lua_State* L);
    int LuaWhisper(lua_State* L);
    int LuaArenex(lua_State* L);
    int LuaWaitingRoom(lua_State* L);
    int LuaGame(lua_State* L);
    int LuaTeam(lua_State* L);
    int LuaFriend(lua_State* L);
    int LuaCommand(lua_State* L);
    int LuaIsInBlacklist(lua_State* L);
    int LuaSetTownId(lua_State* L);
    int LuaDefineChannel(lua_State* L);
    int LuaChannelSpeak(lua_State* L);
    int LuaLoudSpeaker(lua_State* L);
    int LuaSetActivity(lua_State* L);

    ZoneManagement::Client* defaultZoneClient;
    ChatHandler* chatHandler;
    OnlineClient* hub;
    std::uint16_t townId = 0;
};

} // namespace OnlineFramework
