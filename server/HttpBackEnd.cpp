/*
 * Takes back-end calls over HTTP and hands them to a dispatcher that runs only where ServeQueued
 * is called, not on the HTTP threads. A handler first lets the launch site answer what it serves;
 * otherwise it checks path, method and length, reads and decodes the body, queues the call and
 * blocks until its answer is marked done, the wait runs out or the back end stops. One mutex
 * guards the queue, the done marks and the stop flag, and one condition variable wakes the waiting
 * handlers. ServeQueued has to be called again and again, since queueing a call wakes nobody.
 */
#include "server/HttpBackEnd.h"

#include <fstream>
#include <istream>
#include <thread>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include "server/HttpListener.h"
#include "server/LaunchSite.h"
#include "server/ServerLog.h"

namespace BriskServer {

namespace {

using JavaNET::Testing::BackEndAnswer;
using Poco::Net::HTTPResponse;

// Logged paths are cut: they come from outside.
const std::size_t kLoggedPathLimit = 120;

// Gives the path in a form fit for one log line, without the query. Poco decodes percent escapes
// in getPath, so control characters can appear here even when the raw URI had none: "/a%0Ab" is
// logged as "/a?b". A cut path has at most 123 characters, the limit of 120 plus the dots.
std::string LoggedPath(const std::string& uri)
{
    std::string path;
    try {
        path = Poco::URI(uri).getPath();
    } catch (const Poco::Exception&) {
        path = "(bad path)";
    }
    if (path.size() > kLoggedPathLimit)
        path = path.substr(0, kLoggedPathLimit) + "...";
    for (char& c : path)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            c = '?';
    return path;
}

// Sends the whole response at once. The explicit length, 0 for an empty body, lets a client on a
// kept connection find the end of the body. Headers leave with send(), so a caller that wants the
// connection closed must call setKeepAlive(false) before this.
void SendBody(Poco::Net::HTTPServerResponse& response, HTTPResponse::HTTPStatus status, const std::string& content)
{
    response.setStatusAndReason(status);
    response.setContentType("application/octet-stream");
    response.setContentLength(static_cast<std::streamsize>(content.size()));
    response.send().write(content.data(), static_cast<std::streamsize>(content.size()));
}

} // namespace

// One call on its way between an HTTP thread and ServeQueued, held by shared_ptr on both sides.
// The handler fills `call` before queueing it; ServeQueued writes `answer` without the lock and
// then sets `done` under it, so `answer` may be read only after `done` was seen under the mutex.
struct HttpBackEnd::Pending
{
    BackEndCall call;
    BackEndAnswer answer;
    bool done = false;
};

class HttpBackEnd::Handler : public Poco::Net::HTTPRequestHandler
{
public:
    explicit Handler(HttpBackEnd& owner_) : owner(owner_) {}

    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
    {
        // Loaded once, so that the test and the use below see the same pointer even if it is
        // changed meanwhile.
        const LaunchSite* site = owner.site.load();
        if (site && LaunchSite::Serves(request.getURI())) {
            // The site reads no body: whatever one came with is not waited for.
            HttpListener::RequestReceived();
            ServeSite(*site, request, response);
            return;
        }
        const std::string path = LoggedPath(request.getURI());
        std::string uriPath;
        try {
            // The whole decoded path is compared, not the logged one, which may be cut or have
            // characters replaced.
            uriPath = Poco::URI(request.getURI()).getPath();
        } catch (const Poco::Exception&) {
        }
        if (uriPath != owner.performPath) {
            SYS_LOG_INFO(GetLogger(), "HttpBackEnd", "http 404 %s", path.c_str());
            Refuse(request, response, HTTPResponse::HTTP_NOT_FOUND);
            return;
        }
        if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_POST) {
            Warn(HTTPResponse::HTTP_METHOD_NOT_ALLOWED, path);
            Refuse(request, response, HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
            return;
        }
        if (request.getChunkedTransferEncoding() || !request.hasContentLength()) {
            Warn(HTTPResponse::HTTP_LENGTH_REQUIRED, path);
            // Read (up to the limit) before closing: unread bytes would reset
            // the connection before the client sees the status.
            request.stream().ignore(static_cast<std::streamsize>(kBodyLimit));
            response.setKeepAlive(false);
            SendBody(response, HTTPResponse::HTTP_LENGTH_REQUIRED, std::string());
            return;
        }
        const std::streamsize length = request.getContentLength();
        // A length equal to kBodyLimit is still accepted. The test comes before the allocation, so
        // a claimed length alone cannot make the host reserve more than the limit.
        if (length < 0 || static_cast<std::uint64_t>(length) > kBodyLimit) {
            Warn(HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE, path);
            // The body is not read: the connection cannot carry another request.
            response.setKeepAlive(false);
            SendBody(response, HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE, std::string());
            return;
        }
        // Bodies hold no pointers: a pointer-free block, which no collection scans.
        NET::Data content = NET::Data::Allocate(static_cast<unsigned int>(length));
        std::istream& in = request.stream();
        if (length > 0)
            in.read(content.GetWritableBytes(), length);
        // The stream ended before the announced length, so the rest of this connection cannot be
        // relied on to start a new request.
        if (length > 0 && in.gcount() != length) {
            Warn(HTTPResponse::HTTP_BAD_REQUEST, path);
            response.setKeepAlive(false);
            SendBody(response, HTTPResponse::HTTP_BAD_REQUEST, std::string());
            return;
        }
        HttpListener::RequestReceived();
        // Shared because the handler may give up waiting while the call is still queued or being
        // answered; ServeQueued then writes into an object that is still alive.
        auto pending = std::make_shared<Pending>();
        std::string reason;
        if (!DecodeBackEndCall(content.GetBytes(), content.GetSize(), pending->call, reason)) {
            // Unlike the refusals above, the body has been read in full here, so the connection
            // may stay open for another request.
            Warn(HTTPResponse::HTTP_BAD_REQUEST, path);
            SendBody(response, HTTPResponse::HTTP_BAD_REQUEST, std::string());
            return;
        }
        if (!owner.Enqueue(pending)) {
            owner.WarnQueueFull();
            SendBody(response, HTTPResponse::HTTP_SERVICE_UNAVAILABLE, std::string());
            return;
        }
        if (!owner.WaitForAnswer(pending)) {
            Warn(HTTPResponse::HTTP_SERVICE_UNAVAILABLE, path);
            SendBody(response, HTTPResponse::HTTP_SERVICE_UNAVAILABLE, std::string());
            return;
        }
        Send(response, pending->call, pending->answer);
    }

private:
    // Files and feeds of the launcher: answered here, on the HTTP thread,
    // from the site's fixed content.
    static void ServeSite(const LaunchSite& site, Poco::Net::HTTPServerRequest& request,
                          Poco::Net::HTTPServerResponse& response)
    {
        const std::string& uri = request.getURI();
        const SiteAnswer answer = site.Answer(request.getMethod(), uri);
        SYS_LOG_INFO(GetLogger(), "LaunchSite", "http %d %s", answer.status, EscapeForLog(uri).c_str());
        for (const std::string& line : answer.warnLines)
            SYS_LOG_WARN(GetLogger(), "LaunchSite", "%s", line.c_str());
        for (const std::string& line : answer.infoLines)
            SYS_LOG_INFO(GetLogger(), "LaunchSite", "%s", line.c_str());
        // The request's body stays unread, and its bytes would otherwise be taken for the start of
        // the next request.
        if (request.getChunkedTransferEncoding() || request.getContentLength() > 0)
            response.setKeepAlive(false);
        // A HEAD request gets the same status and headers as a GET, length included, but no body.
        const bool head = request.getMethod() == Poco::Net::HTTPRequest::HTTP_HEAD;
        response.setStatusAndReason(static_cast<HTTPResponse::HTTPStatus>(answer.status));
        if (answer.status == HTTPResponse::HTTP_METHOD_NOT_ALLOWED)
            response.set("Allow", "GET, HEAD");
        if (!answer.contentType.empty())
            response.setContentType(answer.contentType);
        if (!answer.file.empty()) {
            std::ifstream in(answer.file, std::ios::binary);
            if (!in) {
                SYS_LOG_WARN(GetLogger(), "LaunchSite", "%s cannot be read", EscapeForLog(answer.file).c_str());
                // Replaces the status set above, which is still possible because nothing is sent
                // before send().
                response.setStatusAndReason(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
                response.setContentLength(0);
                response.send();
                return;
            }
            // The length comes from the site's answer, not from the stream just opened, so the two
            // must agree for the client to read the response correctly.
            response.setContentLength64(static_cast<Poco::Int64>(answer.fileLength));
            std::ostream& out = response.send();
            if (!head)
                Poco::StreamCopier::copyStream64(in, out);
            return;
        }
        response.setContentLength(static_cast<std::streamsize>(answer.body.size()));
        std::ostream& out = response.send();
        if (!head)
            out.write(answer.body.data(), static_cast<std::streamsize>(answer.body.size()));
    }

    // Plays out the dispatcher's answer, which may be a failure made on purpose. The delay and the
    // silence hold only this HTTP thread, not ServeQueued. Silence and CloseWithoutReply return
    // without calling send(), so the client sees the connection close with no status line.
    void Send(Poco::Net::HTTPServerResponse& response, const BackEndCall& call, const BackEndAnswer& answer)
    {
        if (answer.delayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
        switch (answer.kind) {
        case BackEndAnswer::Kind::Silence:
            owner.HoldUntilStop();
            response.setKeepAlive(false);
            return;
        case BackEndAnswer::Kind::CloseWithoutReply:
            response.setKeepAlive(false);
            return;
        case BackEndAnswer::Kind::Status:
            response.setKeepAlive(false);
            SendBody(response, static_cast<HTTPResponse::HTTPStatus>(answer.status), std::string());
            return;
        case BackEndAnswer::Kind::Error:
        case BackEndAnswer::Kind::Reply:
            break;
        }
        // An error travels as a normal HTTP 200 whose command is 255; a reply repeats the command
        // of its call.
        const std::uint8_t command = answer.kind == BackEndAnswer::Kind::Error ? 255 : call.command;
        SendBody(response, HTTPResponse::HTTP_OK, EncodeBackEndReply(call, command, answer.body));
    }

    static void Warn(HTTPResponse::HTTPStatus status, const std::string& path)
    {
        SYS_LOG_WARN(GetLogger(), "HttpBackEnd", "http %d %s", static_cast<int>(status), path.c_str());
    }

    // A request whose body is refused unread keeps the connection only when
    // it has none.
    static void Refuse(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response,
                       HTTPResponse::HTTPStatus status)
    {
        // getContentLength gives -1 when the header is absent, so a request without a body passes
        // this test and keeps its connection.
        if (request.getChunkedTransferEncoding() || request.getContentLength() > 0)
            response.setKeepAlive(false);
        SendBody(response, status, std::string());
    }

    HttpBackEnd& owner;
};

// Makes a new handler for each request, which Poco's server deletes afterwards. Handlers keep a
// reference to the back end, so it must outlive the server that runs them.
class HttpBackEnd::Factory : public Poco::Net::HTTPRequestHandlerFactory
{
public:
    explicit Factory(HttpBackEnd& owner_) : owner(owner_) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
    {
        return new Handler(owner);
    }

private:
    HttpBackEnd& owner;
};

HttpBackEnd::HttpBackEnd(BackEndDispatcher& dispatcher_, std::string performPath_)
    : dispatcher(dispatcher_)
    , performPath(std::move(performPath_))
{
}

HttpBackEnd::~HttpBackEnd()
{
    Stop();
}

bool HttpBackEnd::Listen(std::uint16_t wanted, std::string& reason)
{
    server = std::make_unique<HttpListener>(new Factory(*this), HttpListener::Limits());
    // On failure the listener is dropped again, which leaves Stop nothing to shut down.
    if (!server->Listen(wanted, reason)) {
        server.reset();
        return false;
    }
    port = server->GetPort();
    return true;
}

// False when the queue is full or the back end is stopping; the handler answers 503 to both. The
// stop test keeps calls from entering the queue after Stop has emptied it.
bool HttpBackEnd::Enqueue(const std::shared_ptr<Pending>& pending)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping || queue.size() >= kQueueLimit)
        return false;
    queue.push_back(pending);
    return true;
}

void HttpBackEnd::WarnQueueFull()
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    // At most one warning a second: of refusals at 0, 400 and 1000 ms, the first and the third are
    // logged. The flag lets the very first one through, when there is no earlier time to compare
    // with.
    if (warnedFull && now - lastFullWarning < std::chrono::seconds(1))
        return;
    warnedFull = true;
    lastFullWarning = now;
    SYS_LOG_WARN(GetLogger(), "HttpBackEnd", "http 503 %s: the queue is full", performPath.c_str());
}

bool HttpBackEnd::WaitForAnswer(const std::shared_ptr<Pending>& pending)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The wait also ends when stopping is set, so `done` is tested again: a stop without an answer
    // gives false, while an answer already marked done is still sent.
    return changed.wait_for(lock, std::chrono::milliseconds(kAnswerWaitMs),
                            [&] { return pending->done || stopping; })
           && pending->done;
}

void HttpBackEnd::HoldUntilStop()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return stopping; });
}

// Takes the whole queue in one swap and answers it unlocked, so handlers can go on queueing while
// the dispatcher works. Calls are answered in order of arrival but marked done together, so the
// first of a batch also waits for the last. A call whose handler has given up is still dispatched.
void HttpBackEnd::ServeQueued()
{
    std::deque<std::shared_ptr<Pending>> taken;
    {
        std::lock_guard<std::mutex> lock(mutex);
        taken.swap(queue);
    }
    if (taken.empty())
        return;
    for (const auto& pending : taken)
        pending->answer = dispatcher.Answer(pending->call);
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& pending : taken)
            pending->done = true;
    }
    changed.notify_all();
}

// The flag and the wake-up must come before the listener's stop: handlers in HoldUntilStop wait
// for nothing else and would otherwise keep their threads. Calls dropped from the queue get 503
// from their own handlers. A second call, such as the destructor's, finds no server and does no
// harm.
void HttpBackEnd::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        queue.clear();
    }
    changed.notify_all();
    if (server) {
        server->Stop();
        server.reset();
    }
}

} // namespace BriskServer
