#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ace/INET_Addr.h>

#include "library/dev/src/net/Data.h"

class ACE_Reactor;

namespace NET {
class ServerNetworkInterface;
}

namespace JAVANETTEST {

// The proxy service "JPX" on 127.0.0.1 (ephemeral port) over the network
// layer's server interface: takes each request (80), keeps it for the test,
// and answers from a canned table: a reply (96) with the request's
// correlator, a refusal (141), or nothing.
class FakeProxyService
{
public:
    struct Answer
    {
        enum Kind { kReply, kRefuse, kSilent };
        Kind kind = kReply;
        // The reply's command; -1 is the request's own.
        int command = -1;
        NET::Data body;
    };
    // One request as the proxy read it.
    struct Request
    {
        unsigned int streamId = 0;
        std::string serviceCode;
        std::uint32_t correlator = 0;
        std::string destination;
        std::uint8_t command = 0;
        std::string body;
        // The whole type-80 body.
        std::string envelope;
    };

    static Answer Reply(const NET::Data& body = NET::Data());
    // A service error: command 255, version 0, category, code, text.
    static Answer ErrorReply(std::int32_t category, std::int32_t code, const std::string& text);
    static Answer Refuse();
    static Answer Silent();

    // The bodies of a 96 and of a 141.
    static NET::Data EncodeReply(std::uint32_t correlator, std::uint8_t command, const NET::Data& body);
    static NET::Data EncodeRefusal(std::uint32_t correlator);

    explicit FakeProxyService(ACE_Reactor* reactor);
    ~FakeProxyService();
    FakeProxyService(const FakeProxyService&) = delete;
    FakeProxyService& operator=(const FakeProxyService&) = delete;

    // False when no port could be opened.
    bool Listen();
    ACE_INET_Addr GetAddress() const { return address; }
    NET::ServerNetworkInterface& GetInterface() { return *server; }
    // Runs the handler of what arrived: requests are answered here.
    void HandleQueuedMessages();

    // The answer to every request without one of its own; a reply with an
    // empty body unless set.
    void SetDefaultAnswer(const Answer& answer) { defaultAnswer = answer; }
    void Script(const std::string& destination, std::uint8_t command, const Answer& answer);

    // Sent by hand: a 96 carrying the body, or a 141.
    void SendReply(unsigned int streamId, std::uint32_t correlator, std::uint8_t command, const NET::Data& body);
    void SendRefusal(unsigned int streamId, std::uint32_t correlator);
    // A type of the test's choice with raw body bytes.
    void SendRaw(unsigned int streamId, std::uint8_t type, const std::string& body);

    const std::vector<Request>& GetRequests() const { return requests; }
    // 80s whose body did not decode.
    int CountUndecodable() const { return undecodable; }

private:
    class RequestReader;
    friend class RequestReader;

    void Receive(unsigned int streamId, const std::string& serviceCode, const NET::Data& envelope);
    void Send(unsigned int streamId, std::uint8_t type, const NET::Data& body);

    std::unique_ptr<NET::ServerNetworkInterface> server;
    ACE_INET_Addr address;
    Answer defaultAnswer;
    std::map<std::pair<std::string, std::uint8_t>, Answer> scripts;
    std::vector<Request> requests;
    int undecodable = 0;
};

} // namespace JAVANETTEST
