#include "library/dev/src/javanet/testing/FakeBackEnd.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <istream>
#include <iterator>
#include <thread>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>

namespace JavaNET {
namespace Testing {

namespace {

const std::uint16_t kCodeFlag = 0x10;
const std::uint16_t kEntryListFlag = 0x20;
const std::uint16_t kCorrelatorPresentFlag = 0x40;
const std::uint16_t kWideEntryCountFlag = 0x800;
const std::uint16_t kExtraFlag = 0x1000;
// A request body larger than this is not read.
const std::size_t kContentLimit = 1 << 24;

template <class T>
T Little(const std::string& bytes, std::size_t at)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | (static_cast<T>(static_cast<unsigned char>(bytes[at + i])) << (8 * i)));
    return value;
}

template <class T>
void PutLittle(std::string& out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xff);
}

void PutCdrString(std::string& out, const std::string& text)
{
    PutLittle<std::uint32_t>(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

} // namespace

std::string BackEndRequest::Header(const std::string& name) const
{
    for (const auto& header : headers)
        if (header.first == name)
            return header.second;
    return std::string();
}

BackEndAnswer BackEndAnswer::Reply(std::string body)
{
    BackEndAnswer answer;
    answer.body = std::move(body);
    return answer;
}

BackEndAnswer BackEndAnswer::Error(std::int32_t category, std::int32_t code, std::string text)
{
    BackEndAnswer answer;
    answer.kind = Kind::Error;
    PutLittle<std::uint32_t>(answer.body, 0);
    PutLittle<std::int32_t>(answer.body, category);
    PutLittle<std::int32_t>(answer.body, code);
    PutCdrString(answer.body, text);
    return answer;
}

BackEndAnswer BackEndAnswer::Silence()
{
    BackEndAnswer answer;
    answer.kind = Kind::Silence;
    return answer;
}

BackEndAnswer BackEndAnswer::CloseWithoutReply()
{
    BackEndAnswer answer;
    answer.kind = Kind::CloseWithoutReply;
    return answer;
}

BackEndAnswer BackEndAnswer::Status(int status)
{
    BackEndAnswer answer;
    answer.kind = Kind::Status;
    answer.status = status;
    return answer;
}

class FakeBackEnd::Handler : public Poco::Net::HTTPRequestHandler
{
public:
    explicit Handler(FakeBackEnd& owner_)
        : owner(owner_)
    {
    }

    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
    {
        BackEndRequest seen;
        seen.requestLine = request.getMethod() + " " + request.getURI() + " " + request.getVersion();
        for (const auto& header : request)
            seen.headers.emplace_back(header.first, header.second);
        std::istream& in = request.stream();
        char buffer[4096];
        while (in && seen.content.size() < kContentLimit) {
            in.read(buffer, sizeof buffer);
            seen.content.append(buffer, static_cast<std::size_t>(in.gcount()));
        }
        seen.decoded = DecodeRequest(seen.content, seen);
        owner.Record(seen);

        if (request.getMethod() != "POST" || request.getURI() != owner.path || !seen.decoded) {
            Send(response, Poco::Net::HTTPResponse::HTTP_NOT_FOUND, std::string());
            return;
        }
        const BackEndAnswer answer = owner.FindAnswer(seen);
        if (answer.delayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
        switch (answer.kind) {
        case BackEndAnswer::Kind::Silence:
            owner.HoldSilently();
            response.setKeepAlive(false);
            return;
        case BackEndAnswer::Kind::CloseWithoutReply:
            response.setKeepAlive(false);
            return;
        case BackEndAnswer::Kind::Status:
            Send(response, static_cast<Poco::Net::HTTPResponse::HTTPStatus>(answer.status), std::string());
            return;
        case BackEndAnswer::Kind::Error:
        case BackEndAnswer::Kind::Reply:
            break;
        }
        const std::uint8_t command = answer.kind == BackEndAnswer::Kind::Error ? 255 : seen.command;
        if (answer.closeAfterReply)
            response.setKeepAlive(false);
        Send(response, Poco::Net::HTTPResponse::HTTP_OK,
             EncodeReply(seen.serviceCode, seen.correlator, command, answer.body));
    }

private:
    static void Send(Poco::Net::HTTPServerResponse& response, Poco::Net::HTTPResponse::HTTPStatus status,
                     const std::string& content)
    {
        response.setStatusAndReason(status);
        response.setContentType("application/octet-stream");
        response.setContentLength(static_cast<std::streamsize>(content.size()));
        response.send().write(content.data(), static_cast<std::streamsize>(content.size()));
    }

    FakeBackEnd& owner;
};

class FakeBackEnd::Factory : public Poco::Net::HTTPRequestHandlerFactory
{
public:
    explicit Factory(FakeBackEnd& owner_)
        : owner(owner_)
    {
    }

    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
    {
        return new Handler(owner);
    }

private:
    FakeBackEnd& owner;
};

FakeBackEnd::FakeBackEnd(std::string path_)
    : path(std::move(path_))
{
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    port = socket.address().port();
    Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
    params->setKeepAlive(true);
    params->setMaxThreads(16);
    server = std::make_unique<Poco::Net::HTTPServer>(new Factory(*this), socket, params);
    server->start();
}

FakeBackEnd::~FakeBackEnd()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    server->stopAll(true);
}

void FakeBackEnd::SetAnswer(const std::string& serviceCode, std::uint8_t command, const BackEndAnswer& answer)
{
    std::lock_guard<std::mutex> lock(mutex);
    answers[{serviceCode, command}] = answer;
}

void FakeBackEnd::SetDefaultAnswer(const BackEndAnswer& answer)
{
    std::lock_guard<std::mutex> lock(mutex);
    defaultAnswer = answer;
}

std::vector<BackEndRequest> FakeBackEnd::GetRequests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::vector<BackEndRequest>(requests.begin(), requests.end());
}

std::vector<BackEndRequest> FakeBackEnd::GetRequestsInSentOrder() const
{
    std::vector<BackEndRequest> sorted = GetRequests();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BackEndRequest& a, const BackEndRequest& b) { return a.correlator < b.correlator; });
    return sorted;
}

std::size_t FakeBackEnd::CountRequests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return requests.size();
}

bool FakeBackEnd::WaitForRequests(std::size_t count, unsigned int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests.size() >= count; });
}

void FakeBackEnd::SetResponder(Responder value)
{
    std::lock_guard<std::mutex> lock(mutex);
    responder = std::move(value);
}

BackEndAnswer FakeBackEnd::FindAnswer(const BackEndRequest& request) const
{
    std::unique_lock<std::mutex> lock(mutex);
    if (responder) {
        // Outside the lock: it may take its time, and others record meanwhile.
        const Responder decide = responder;
        lock.unlock();
        return decide(request);
    }
    const auto found = answers.find({request.serviceCode, request.command});
    return found != answers.end() ? found->second : defaultAnswer;
}

void FakeBackEnd::Record(const BackEndRequest& request)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(request);
        if (requests.size() > kRequestLimit)
            requests.pop_front();
    }
    changed.notify_all();
}

void FakeBackEnd::HoldSilently() const
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return stopping; });
}

std::string FakeBackEnd::EncodeReply(const std::string& serviceCode, std::uint32_t correlator, std::uint8_t command,
                                     const std::string& body)
{
    std::string out;
    PutLittle<std::uint16_t>(out, kCodeFlag | kCorrelatorPresentFlag);
    std::string code = serviceCode.substr(0, 3);
    code.resize(3, '\0');
    out += code;
    PutLittle<std::uint16_t>(out, 0);
    PutLittle<std::uint32_t>(out, correlator);
    out += static_cast<char>(1);
    PutLittle<std::uint32_t>(out, static_cast<std::uint32_t>(body.size()));
    out += static_cast<char>(command);
    out += body;
    return out;
}

bool FakeBackEnd::DecodeRequest(const std::string& content, BackEndRequest& out)
{
    std::size_t at = 0;
    const auto has = [&](std::size_t n) { return content.size() - at >= n; };
    if (!has(2))
        return false;
    out.flags = Little<std::uint16_t>(content, 0);
    at = 2;
    if (out.flags & kCodeFlag) {
        if (!has(3))
            return false;
        out.serviceCode = content.substr(at, 3);
        at += 3;
    }
    if (!has(2))
        return false;
    at += 2;
    if (out.flags & kEntryListFlag) {
        const std::size_t width = (out.flags & kWideEntryCountFlag) ? 2 : 1;
        if (!has(width))
            return false;
        const std::size_t count =
            width == 2 ? Little<std::uint16_t>(content, at) : static_cast<unsigned char>(content[at]);
        at += width;
        if (!has(4 * count))
            return false;
        at += 4 * count;
    }
    if (out.flags & kCorrelatorPresentFlag) {
        if (!has(4))
            return false;
        out.correlator = Little<std::uint32_t>(content, at);
        at += 4;
    }
    if (out.flags & kExtraFlag) {
        if (!has(4))
            return false;
        at += 4;
    }
    // One application message: count, 4-byte length, type, body.
    if (!has(1) || content[at] != 1)
        return false;
    ++at;
    if (!has(5))
        return false;
    const std::uint32_t length = Little<std::uint32_t>(content, at);
    out.command = static_cast<std::uint8_t>(content[at + 4]);
    at += 5;
    if (!has(length))
        return false;
    out.body = content.substr(at, length);
    return true;
}

} // namespace Testing
} // namespace JavaNET
