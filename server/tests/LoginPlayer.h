#pragma once

#include <set>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>

#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/msg/friend/FriendClient.h"
#include "library/dev/src/msg/login/LoginClient.h"
#include "library/dev/src/msg/notify/client/Client.h"
#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "server/tests/RoadSupport.h"

namespace BriskServerTest {

// One client program: its connection and the listeners of its service clients.
class Player : public LoginService::RequestHandler, public Friend::RequestHandler,
               public Notify::Client::RequestHandler
{
public:
    explicit Player(const std::string& keyPath) : login(this, keyPath) { net.SetCloseHandler(&completion); }
    ~Player() override
    {
        net.SetCloseHandler(nullptr);
        net.CloseAll();
    }

    bool Connect(std::uint16_t port)
    {
        stream = net.ConnectNonBlocking(ACE_INET_Addr(port, "127.0.0.1"), 0x20000, 0x20000, &completion, false);
        return stream != 0;
    }
    void Pump()
    {
        ACE_Time_Value wait(0, 1000);
        reactor.handle_events(&wait);
        net.HandleQueuedMessages();
        net.Tick(NET::GetTime());
    }

    // Login listener.
    void RequestError(unsigned int c, unsigned int code) override { Add("login error", c, code); }
    void RequestTimeout(unsigned int c) override { Add("timeout", c); }
    void HandleLoginInfos(unsigned int c, const MESSAGE::LoginService::LoginInfos& received) override
    {
        Add("infos", c, received.partition);
        infos = received;
    }
    // Friend listener.
    void HandleReply(unsigned int c, unsigned int code) override { Add("friend reply", c, code); }
    void HandleFriendList(unsigned int c, const std::vector<std::uint32_t>& ids) override
    {
        Add("friends", c, static_cast<unsigned int>(ids.size()));
    }
    // Notification listener.
    void HandleNotification(const Notify::Common::Notification&) override {}
    void HandleNotificationList(const Notify::Common::NotificationList&) override {}
    void HandleError(const Notify::Common::Error&) override {}
    void HandleTimeout(unsigned int) override {}
    void HandleAnswer(const Notify::Common::Answer&) override {}
    void HandleBlackList(unsigned int c, const std::set<std::uint32_t>& ids) override
    {
        Add("black list", c, static_cast<unsigned int>(ids.size()));
    }

    void Add(const std::string& what, unsigned int a, unsigned int b = 0)
    {
        calls.push_back(what + " " + std::to_string(a) + " " + std::to_string(b));
    }
    bool Saw(const std::string& call) const
    {
        return BriskServerTest::Holds(calls, call);
    }

    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    // Client-server: a zone client can run on it too.
    NET::ClientServerNetworkInterface net{&reactor};
    Completion completion;
    std::uint32_t stream = 0;
    LoginService::LoginClient login;
    std::vector<std::string> calls;
    MESSAGE::LoginService::LoginInfos infos;
    std::vector<MESSAGE::AvatarCharacteristicsMessage> characteristics;
};

} // namespace BriskServerTest
