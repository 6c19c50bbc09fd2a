#include "nfw/testing/MatchServerStub.h"

#include "net/ClientNetworkInterface.h"
#include "net/Message.h"
#include "net/MessageHandler.h"
#include "nfw/KeepAliveMessages.h"
#include "nfw/MatchMessages.h"
#include "nfw/testing/BodyBuilder.h"

namespace NFWTEST {

class StubHandler : public NET::MessageHandler
{
public:
    StubHandler(NET::NetworkInterface* owner, std::uint8_t code, MatchServerStub* stub)
        : NET::MessageHandler(owner, code, false)
        , stub(stub)
    {
    }
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        if (const NET::ApplicationLayer::Entry* const entry = message.GetEntry())
            stub->OnMessage(streamId, entry->first, std::string(entry->second.GetBytes(), entry->second.GetSize()));
    }

private:
    MatchServerStub* stub;
};

MatchServerStub::MatchServerStub(ACE_Reactor* reactor)
    : server(reactor)
    , address(static_cast<u_short>(0), "127.0.0.1")
{
    server.ListenTCP(address, 4, nullptr, nullptr);
    for (const std::uint8_t code : {69, 89, 65, 16, 219})
        server.AddMessageHandler(new StubHandler(&server, code, this));
}

MatchServerStub::~MatchServerStub()
{
    server.CloseAll();
}

void MatchServerStub::Send(std::uint8_t code, const std::string& body)
{
    if (clientStream == 0 || aborted)
        return;
    NET::Message message;
    message.GetApplicationLayer().AddMessage(code, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    server.PushMessageToStream(clientStream, message);
}

void MatchServerStub::SendKeepAlive(std::uint16_t lagEstimation)
{
    NFW::Common::KeepAliveMessage keepAlive;
    keepAlive.sentDate = 1;
    keepAlive.lagEstimation = lagEstimation;
    const NET::Data body = NFW::Common::WriteKeepAlive(keepAlive);
    Send(NFW::Client::kKeepAliveMessage, std::string(body.GetBytes(), body.GetSize()));
}

void MatchServerStub::OnMessage(std::uint32_t streamId, std::uint8_t code, const std::string& body)
{
    clientStream = streamId;
    received.push_back(code);
    if (aborted)
        return;
    switch (code) {
    case NFW::Client::kEntryMessage:
        Send(NFW::Client::kStartLoadMessage, BodyBuilder().U32(0).U32(1).Bytes());
        break;
    case NFW::Client::kReadyMessage:
        Send(NFW::Client::kStartingStatusMessage, BodyBuilder().U32(0).U32(2).U32(2).U32(0).U32(0).U64(5000).Bytes());
        Send(NFW::Client::kStartMessage, BodyBuilder().U32(0).U32(3).U64(123456).Bytes());
        break;
    case NFW::Client::kActionMessage:
        Send(NFW::Client::kActionMessage, body);
        break;
    case NFW::Client::kKeepAliveMessage: {
        NFW::Common::KeepAliveMessage answer;
        NFW::Common::ReadKeepAlive(NET::Data(static_cast<unsigned int>(body.size()), body.data()), answer);
        keepAliveAnswers.push_back(answer.sentDate);
        break;
    }
    case NFW::Client::kAbortMessage:
        aborted = true;
        break;
    default:
        break;
    }
}

TcpMatchClient::TcpMatchClient(NET::ClientNetworkInterface& connection, const ACE_INET_Addr& server)
    : connection(connection)
    , server(server)
{
}

TcpMatchClient::~TcpMatchClient()
{
    // While the interface, which the caller owns, is still there.
    UnregisterMessageHandlers();
}

void TcpMatchClient::InitializeConnection()
{
    SetConnection(&connection, connection.ConnectTCP(server, false, nullptr, 2000));
}

} // namespace NFWTEST
