#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Poco {
namespace Net {
class HTTPServer;
}
} // namespace Poco

namespace JavaNET {
namespace Testing {

// One request as the fake back end read it: the HTTP request line and
// headers, then the session header and the one application message.
struct BackEndRequest
{
    std::string requestLine;
    std::vector<std::pair<std::string, std::string>> headers;
    // The HTTP body as sent.
    std::string content;
    bool decoded = false;
    std::uint16_t flags = 0;
    std::string serviceCode;
    std::uint32_t correlator = 0;
    std::uint8_t command = 0;
    std::string body;

    // The first value of a header, empty when absent.
    std::string Header(const std::string& name) const;
};

// What the fake does with a request.
struct BackEndAnswer
{
    enum class Kind
    {
        Reply,
        Error,
        Silence,
        CloseWithoutReply,
        Status
    };

    static BackEndAnswer Reply(std::string body);
    static BackEndAnswer Error(std::int32_t category, std::int32_t code, std::string text);
    static BackEndAnswer Silence();
    static BackEndAnswer CloseWithoutReply();
    static BackEndAnswer Status(int status);

    Kind kind = Kind::Reply;
    // A reply's body, or an error's (version, category, code, text) as built.
    std::string body;
    int status = 200;
    unsigned int delayMs = 0;
    bool closeAfterReply = false;
};

// The HTTP back end of the direct transport, for tests, benchmarks and the
// call tool: a POCO HTTP server on 127.0.0.1 at an ephemeral port answering
// POST on one path. Replies carry a session header (service code and
// correlator of the request) and one application message of the request's
// command, 255 for errors. Its own decoder of the client's packets, so that
// the client's codecs are checked, not reused.
class FakeBackEnd
{
public:
    // Requests kept at most (the oldest go).
    static constexpr std::size_t kRequestLimit = 10000;

    explicit FakeBackEnd(std::string path = "/net/perform");
    ~FakeBackEnd();
    FakeBackEnd(const FakeBackEnd&) = delete;
    FakeBackEnd& operator=(const FakeBackEnd&) = delete;

    unsigned short GetPort() const { return port; }
    const std::string& GetPath() const { return path; }

    // By (service code, command); the default answers the rest (an empty reply).
    void SetAnswer(const std::string& serviceCode, std::uint8_t command, const BackEndAnswer& answer);
    void SetDefaultAnswer(const BackEndAnswer& answer);
    // Decides every decoded request's answer in place of the table above
    // (scripted replies); called on the server's threads. Empty: the table.
    using Responder = std::function<BackEndAnswer(const BackEndRequest&)>;
    void SetResponder(Responder responder);

    // In arrival order: the client spreads requests over several streams,
    // so two sent back to back may arrive either way round.
    std::vector<BackEndRequest> GetRequests() const;
    // By correlator, the order one client sent them in (a resend beside its first).
    std::vector<BackEndRequest> GetRequestsInSentOrder() const;
    std::size_t CountRequests() const;
    // True when that many requests arrived within the time.
    bool WaitForRequests(std::size_t count, unsigned int timeoutMs) const;

    // A packet's bytes as the fake sends them, for tests of the client's decoding.
    static std::string EncodeReply(const std::string& serviceCode, std::uint32_t correlator, std::uint8_t command,
                                   const std::string& body);
    // Parses a packet of the client into the request's decoded fields; false when cut or malformed.
    static bool DecodeRequest(const std::string& content, BackEndRequest& out);

private:
    class Handler;
    class Factory;

    BackEndAnswer FindAnswer(const BackEndRequest& request) const;
    void Record(const BackEndRequest& request);
    // Blocks a silent answer until the server stops.
    void HoldSilently() const;

    std::string path;
    unsigned short port = 0;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    std::map<std::pair<std::string, std::uint8_t>, BackEndAnswer> answers;
    BackEndAnswer defaultAnswer;
    Responder responder;
    std::deque<BackEndRequest> requests;
    std::unique_ptr<Poco::Net::HTTPServer> server;
};

} // namespace Testing
} // namespace JavaNET
