#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <boost/noncopyable.hpp>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/msg/chat/ZoneLink.h"

namespace NET {
class ClientNetworkInterface;
}

namespace Chat {

// Where a message goes; signed 32-bit on the wire.
enum ChannelType : std::int32_t
{
    Whisper = 0,
    City = 1,
    Arenex = 2,
    WaitingRoom = 3,
    Group = 4,
    Club = 5,
    Zone = 6,
    Game = 7,
    Command = 8,
    GameMaster = 9,
    Public = 10,
};

// The chat line of commands 99, 110, 78 and 114. The body's version gates
// its later fields: the town from 3, value64 from 1, gamemaster from 2.
struct Message
{
    ChannelType type = City;
    std::uint32_t channelId = 0;
    std::uint32_t avatarId = 0;
    // Whispers only: the addressee, or the name the server puts there.
    std::string name;
    std::uint16_t townId = 0;
    std::string message;
    std::uint64_t value64 = 0;
    bool gamemaster = false;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        std::int32_t wireType = static_cast<std::int32_t>(type);
        ar & wireType;
        type = static_cast<ChannelType>(wireType);
        ar & channelId & avatarId;
        if (type == Whisper)
            ar & name;
        if (version >= 3)
            ar & townId;
        ar & message;
        if (version >= 1)
            ar & value64;
        if (version >= 2)
            ar & gamemaster;
    }
};

// A game master's announcement, one text a language.
struct Announce
{
    std::map<std::string, std::string> texts;

    // Empty when there is none for that language.
    std::string GetText(const std::string& language) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & texts;
    }
};

struct Activity
{
    std::int32_t kind = 0;
    std::int32_t id = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & kind & id;
    }

    // Activity names, compared case-sensitively; filled by every client's
    // construction.
    static std::map<std::string, Activity>& GetTable();
};

// The public channels subscribed in a town.
struct ChannelList
{
    std::uint16_t townId = 0;
    std::set<std::uint16_t> channelIds;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & townId & channelIds;
    }
};

// Told of what the chat service sends; the defaults log.
class Handler
{
public:
    virtual ~Handler();
    virtual void HandleMessage(const Message& message, bool isLocal) = 0;
    virtual void HandleError(const Message& message) = 0;
    virtual void HandleReply(unsigned int correlator, unsigned int code);
    virtual void HandleGMMessage(const Message& message);
    virtual void HandleOpenPrivateChat(unsigned int value);
    virtual void HandleClosePrivateChat(unsigned int value);
    virtual void HandleAnnounce(const Announce& announce);
};

// The chat service "MEW" on the main connection. Messages go to the service
// their channel type names; zone chat also goes to the zone's peers.
class Client : private boost::noncopyable
{
public:
    // Neither is owned; both may be null.
    Client(ZoneLink* zoneClient, Handler* listener);
    virtual ~Client();

    // Registers the six handlers.
    void Initialize(NET::ClientNetworkInterface* networkInterface, std::uint32_t streamId);

    // Stamps the own avatar id, sends by type and echoes it to the listener.
    void SendMessage(Message& message, bool localOnly);
    // The correlator, or 0 when nothing was sent.
    unsigned int SetActivity(const std::string& activity);
    unsigned int DefineChannel(std::uint16_t townId, const std::set<std::uint16_t>& channelIds);
    unsigned int ChannelSpeak(std::uint16_t channelId, const std::string& text, std::uint16_t townId);
    unsigned int LoudSpeaker(std::uint32_t channelId, const std::string& text);

    void SetAvatarId(std::uint32_t id) { avatarId = id; }
    // For Arenex, WaitingRoom and Game messages; its first three characters.
    void SetDestinationCode(const std::string& code) { destinationCode = code; }
    void SetZoneClient(ZoneLink* client) { zoneClient = client; }
    // The game server this client plays on, as configured.
    void SetGameServerName(const std::string& name) { gameServerName = name; }
    const std::string& GetGameServerName() const { return gameServerName; }

    std::uint32_t GetAvatarId() const { return avatarId; }
    const std::string& GetDestinationCode() const { return destinationCode; }
    ZoneLink* GetZoneClient() const { return zoneClient; }
    Handler* GetListener() const { return listener; }
    std::uint32_t GetStreamId() const { return streamId; }
    NET::ClientNetworkInterface* GetNetworkInterface() const { return networkInterface; }
    bool IsConnected() const { return networkInterface && streamId != 0; }

    // Handlers reach the client through this: empty once it is destroyed.
    std::weak_ptr<Client> GetHandle() const { return self; }

private:
    // A correlator of 0 leaves the header without one.
    void Send(std::uint8_t command, const NET::Data& body, const std::string& serviceCode, std::uint32_t correlator);

    std::uint32_t avatarId = 0;
    NET::ClientNetworkInterface* networkInterface = nullptr;
    std::string destinationCode;
    std::string gameServerName;
    ZoneLink* zoneClient;
    Handler* listener;
    std::uint32_t streamId = 0;
    std::uint32_t correlatorCounter = 0;
    // Owns nothing: the count only tells the handlers whether the client lives.
    std::shared_ptr<Client> self;
};

// Base of the six handlers: queued, bound to the client through its handle.
class ChatMessageHandler : public NET::MessageHandler
{
public:
    ChatMessageHandler(NET::NetworkInterface* owner, std::uint8_t type, Client* client, const char* catalogueName);

    // Null once the client is gone.
    Client* GetClient() const { return client.lock().get(); }

protected:
    // Null with a DEBUG line when the client is gone.
    Client* Lock() const;
    // Null, after the WARN of the service stream rule, for another stream.
    Client* Admit(unsigned int streamId) const;
    void Refuse(unsigned int streamId) const;

    std::weak_ptr<Client> client;
    Handler* listener;
    std::string catalogueName;
};

// 99: chat lines of every channel; from peers only zone copies.
class ClientMessageHandler : public ChatMessageHandler
{
public:
    ClientMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 110: a line the service could not deliver.
class ErrorMessageHandler : public ChatMessageHandler
{
public:
    ErrorMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 85: a game master opens a private chat.
class OpenPrivateChatMessageHandler : public ChatMessageHandler
{
public:
    OpenPrivateChatMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 8: the game master's private chat closes.
class ClosePrivateChatMessageHandler : public ChatMessageHandler
{
public:
    ClosePrivateChatMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 103: the service's reply code for a correlated command.
class ReplyMessageHandler : public ChatMessageHandler
{
public:
    ReplyMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 234: a game master's announcement, from the server only.
class AnnounceMessageHandler : public ChatMessageHandler
{
public:
    AnnounceMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
    std::string GetDescription() const override;
};

} // namespace Chat

NET_SERIALIZER_VERSION(Chat::Message, 3)
