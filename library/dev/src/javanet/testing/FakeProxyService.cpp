#include "library/dev/src/javanet/testing/FakeProxyService.h"

#include "library/dev/src/javanet/ErrorMessageHandler.h"
#include "library/dev/src/javanet/ProxyMessages.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/ServerNetworkInterface.h"

namespace JAVANETTEST {

class FakeProxyService::RequestReader : public NET::MessageHandler
{
public:
    RequestReader(NET::ServerNetworkInterface* owner, FakeProxyService& service_)
        : NET::MessageHandler(owner, 80, false)
        , service(service_)
    {
    }
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        const NET::ApplicationLayer::Entry* const entry = message.GetEntry();
        if (!entry)
            return;
        const NET::SessionLayer& session = message.GetSessionLayer();
        service.Receive(streamId, std::string(session.GetServiceCode(), 3), entry->second);
    }

private:
    FakeProxyService& service;
};

FakeProxyService::Answer FakeProxyService::Reply(const NET::Data& body)
{
    Answer answer;
    answer.body = body;
    return answer;
}

FakeProxyService::Answer FakeProxyService::ErrorReply(std::int32_t category, std::int32_t code,
                                                      const std::string& text)
{
    JavaNET::ErrorReply reply;
    reply.category = category;
    reply.code = code;
    reply.message = text;
    Answer answer;
    answer.command = JavaNET::ErrorMessageHandler::kErrorCommand;
    NET::Serializer::ToData(reply, answer.body);
    return answer;
}

FakeProxyService::Answer FakeProxyService::Refuse()
{
    Answer answer;
    answer.kind = Answer::kRefuse;
    return answer;
}

FakeProxyService::Answer FakeProxyService::Silent()
{
    Answer answer;
    answer.kind = Answer::kSilent;
    return answer;
}

FakeProxyService::FakeProxyService(ACE_Reactor* reactor)
    : server(std::make_unique<NET::ServerNetworkInterface>(reactor))
{
    server->AddMessageHandler(new RequestReader(server.get(), *this));
}

FakeProxyService::~FakeProxyService()
{
    server->CloseAll();
}

bool FakeProxyService::Listen()
{
    address = ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1");
    return server->ListenTCP(address, 16, nullptr, nullptr);
}

void FakeProxyService::HandleQueuedMessages()
{
    server->HandleQueuedMessages();
}

void FakeProxyService::Script(const std::string& destination, std::uint8_t command, const Answer& answer)
{
    scripts[{destination, command}] = answer;
}

void FakeProxyService::Receive(unsigned int streamId, const std::string& serviceCode, const NET::Data& envelope)
{
    Request request;
    request.streamId = streamId;
    request.serviceCode = serviceCode;
    request.envelope.assign(envelope.GetBytes() ? envelope.GetBytes() : "", envelope.GetSize());
    MESSAGE::JavaNET::ToProxyMessage message;
    try {
        NET::Serializer::FromData(envelope, message);
    } catch (const NET::Serializer::Exception&) {
        ++undecodable;
        return;
    }
    request.correlator = message.correlator;
    request.destination = message.destination;
    request.command = static_cast<std::uint8_t>(message.command);
    request.body.assign(message.body.GetBytes() ? message.body.GetBytes() : "", message.body.GetSize());
    requests.push_back(request);

    const auto found = scripts.find({request.destination, request.command});
    const Answer& answer = found != scripts.end() ? found->second : defaultAnswer;
    switch (answer.kind) {
    case Answer::kReply:
        SendReply(streamId, request.correlator,
                  answer.command < 0 ? request.command : static_cast<std::uint8_t>(answer.command), answer.body);
        break;
    case Answer::kRefuse:
        SendRefusal(streamId, request.correlator);
        break;
    case Answer::kSilent:
        break;
    }
}

NET::Data FakeProxyService::EncodeReply(std::uint32_t correlator, std::uint8_t command, const NET::Data& body)
{
    MESSAGE::JavaNET::FromProxyMessage reply;
    reply.body = body;
    reply.command = static_cast<char>(command);
    reply.correlator = correlator;
    NET::Data envelope;
    NET::Serializer::ToData(reply, envelope);
    return envelope;
}

NET::Data FakeProxyService::EncodeRefusal(std::uint32_t correlator)
{
    MESSAGE::JavaNET::FromProxyErrorMessage refusal;
    refusal.correlator = correlator;
    NET::Data envelope;
    NET::Serializer::ToData(refusal, envelope);
    return envelope;
}

void FakeProxyService::SendReply(unsigned int streamId, std::uint32_t correlator, std::uint8_t command,
                                 const NET::Data& body)
{
    Send(streamId, 96, EncodeReply(correlator, command, body));
}

void FakeProxyService::SendRefusal(unsigned int streamId, std::uint32_t correlator)
{
    Send(streamId, 141, EncodeRefusal(correlator));
}

void FakeProxyService::SendRaw(unsigned int streamId, std::uint8_t type, const std::string& body)
{
    Send(streamId, type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
}

void FakeProxyService::Send(unsigned int streamId, std::uint8_t type, const NET::Data& body)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(type, body);
    message.GetSessionLayer().SetServiceCode("JPX");
    server->PushMessage(streamId, message, true);
}

} // namespace JAVANETTEST
