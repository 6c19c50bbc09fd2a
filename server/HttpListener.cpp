#include "server/HttpListener.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponseImpl.h>
#include <Poco/Net/HTTPServerSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/Timestamp.h>

namespace BriskServer {

using Clock = std::chrono::steady_clock;

struct HttpListener::Connection
{
    int descriptor = -1;
    bool armed = false;
    bool expired = false;
    Clock::time_point deadline;
};

namespace {

// What the watch looks at of a waiting request: a larger one is handed to a
// thread once this much has come.
const std::size_t kLookLimit = 64 * 1024;
// The watch's longest sleep: summaries of held-back warnings wait no longer.
const int kWatchTickMs = 200;

thread_local HttpListener::Connection* currentConnection = nullptr;
// Set with the connection, read by RequestReceived under the owner's lock.
thread_local std::mutex* currentMutex = nullptr;

// HTTPServerSession keeps what it has read ahead to itself.
class ListenerSession : public Poco::Net::HTTPServerSession
{
public:
    using Poco::Net::HTTPServerSession::HTTPServerSession;
    bool HasBuffered() const { return buffered() > 0; }
};

// A socket that reads no further than the request the watch saw whole, so
// that nothing of the next one sits in the session's buffer: between
// requests the connection goes back to the watch, not a thread.
class RequestSocketImpl : public Poco::Net::StreamSocketImpl
{
public:
    RequestSocketImpl(int descriptor, std::size_t length)
        : Poco::Net::StreamSocketImpl(descriptor)
        , left(length)
        , bounded(length != 0)
    {
    }
    int receiveBytes(void* buffer, int length, int flags) override
    {
        if (bounded) {
            if (left == 0)
                return 0;
            length = static_cast<int>(std::min<std::size_t>(std::size_t(length), left));
        }
        const int got = Poco::Net::StreamSocketImpl::receiveBytes(buffer, length, flags);
        if (bounded && got > 0)
            left -= std::size_t(got);
        return got;
    }
    // Every byte of a request of known length was read.
    bool ReadWhole() const { return bounded && left == 0; }

private:
    std::size_t left;
    bool bounded;
};

void SendStatus(ListenerSession& session, Poco::Net::HTTPResponse::HTTPStatus status)
{
    try {
        Poco::Net::HTTPServerResponseImpl response(session);
        response.setVersion(Poco::Net::HTTPMessage::HTTP_1_1);
        response.setStatusAndReason(status);
        response.setKeepAlive(false);
        response.setContentLength(0);
        response.send();
    } catch (const Poco::Exception&) {
    }
}

bool EqualsIgnoringCase(const char* begin, const char* end, const char* text)
{
    const std::size_t length = std::strlen(text);
    if (std::size_t(end - begin) != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(begin[i])) != text[i])
            return false;
    return true;
}

bool ContainsIgnoringCase(const char* begin, const char* end, const char* text)
{
    const std::size_t length = std::strlen(text);
    for (const char* at = begin; std::size_t(end - at) >= length; ++at)
        if (EqualsIgnoringCase(at, at + length, text))
            return true;
    return false;
}

const char* TrimLeft(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    return begin;
}

const char* TrimRight(const char* begin, const char* end)
{
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r'))
        --end;
    return end;
}

// The end of the line starting at `at` (its '\n'), or null.
const char* LineEnd(const char* at, const char* end)
{
    return static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
}

bool IsBlankLine(const char* begin, const char* newline)
{
    return newline == begin || (newline == begin + 1 && *begin == '\r');
}

// A chunked body from `at`: the offset after its last chunk and trailers,
// 0 when it has not all come, or -1 when it is not readable (the session
// answers that).
long long ChunkedEnd(const char* start, const char* at, const char* end)
{
    for (;;) {
        const char* const newline = LineEnd(at, end);
        if (!newline)
            return 0;
        unsigned long long size = 0;
        const char* digit = TrimLeft(at, newline);
        if (digit == newline || !std::isxdigit(static_cast<unsigned char>(*digit)))
            return -1;
        for (; digit < newline && std::isxdigit(static_cast<unsigned char>(*digit)); ++digit) {
            size = size * 16 + unsigned(std::isdigit(static_cast<unsigned char>(*digit))
                                            ? *digit - '0'
                                            : std::tolower(static_cast<unsigned char>(*digit)) - 'a' + 10);
            if (size > kLookLimit * 1024)
                return -1;
        }
        at = newline + 1;
        if (size == 0) {
            for (;;) {
                const char* const trailer = LineEnd(at, end);
                if (!trailer)
                    return 0;
                if (IsBlankLine(at, trailer))
                    return trailer + 1 - start;
                at = trailer + 1;
            }
        }
        if (std::size_t(end - at) < size)
            return 0;
        at += size;
        const char* const after = LineEnd(at, end);
        if (!after)
            return 0;
        if (!IsBlankLine(at, after))
            return -1;
        at = after + 1;
    }
}

// How much of a request `bytes` (the start of what a connection sent, with
// more unseen past them) holds: `whole` with its length (0: not known, read
// by the session under the clock, and the connection serves it alone), or
// not, and then whether the headers ask for "100 Continue" first.
struct Arrival
{
    bool whole = false;
    std::size_t length = 0;
    bool continueWanted = false;
};

Arrival Examine(const char* bytes, std::size_t size, bool moreUnseen)
{
    Arrival arrival;
    const char* const end = bytes + size;
    // The headers end at the first blank line.
    const char* headEnd = nullptr;
    for (const char* at = bytes; at < end;) {
        const char* const newline = LineEnd(at, end);
        if (!newline)
            break;
        if (IsBlankLine(at, newline) && at != bytes) {
            headEnd = newline + 1;
            break;
        }
        at = newline + 1;
    }
    if (!headEnd) {
        arrival.whole = moreUnseen;
        return arrival;
    }
    bool chunked = false;
    long long contentLength = 0;
    const char* const firstLineEnd = LineEnd(bytes, end);
    for (const char* at = firstLineEnd + 1; at < headEnd;) {
        const char* const newline = LineEnd(at, headEnd);
        const char* const colon = static_cast<const char*>(std::memchr(at, ':', std::size_t(newline - at)));
        if (colon) {
            const char* const value = TrimLeft(colon + 1, newline);
            const char* const valueEnd = TrimRight(value, newline);
            if (EqualsIgnoringCase(at, colon, "content-length")) {
                contentLength = 0;
                for (const char* digit = value; digit < valueEnd; ++digit) {
                    if (!std::isdigit(static_cast<unsigned char>(*digit)) || contentLength > (1LL << 40)) {
                        // The session refuses it; nothing more is waited for.
                        arrival.whole = true;
                        return arrival;
                    }
                    contentLength = contentLength * 10 + (*digit - '0');
                }
            } else if (EqualsIgnoringCase(at, colon, "transfer-encoding")) {
                chunked = chunked || ContainsIgnoringCase(value, valueEnd, "chunked");
            } else if (EqualsIgnoringCase(at, colon, "expect")) {
                arrival.continueWanted = EqualsIgnoringCase(value, valueEnd, "100-continue");
            }
        }
        at = newline + 1;
    }
    long long length = 0;
    if (chunked) {
        length = ChunkedEnd(bytes, headEnd, end);
        if (length < 0) {
            arrival.whole = true;
            return arrival;
        }
    } else if (std::size_t(end - headEnd) >= static_cast<unsigned long long>(contentLength)) {
        length = (headEnd - bytes) + contentLength;
    } else if ((headEnd - bytes) + contentLength > static_cast<long long>(kLookLimit)) {
        // A body larger than what is looked at: the handler may refuse it
        // unread; else it is read under the clock.
        arrival.whole = true;
        return arrival;
    }
    if (length > 0) {
        arrival.whole = true;
        arrival.length = std::size_t(length);
        arrival.continueWanted = false;
        return arrival;
    }
    // Larger than what is looked at: handed over, the rest read under the clock.
    arrival.whole = moreUnseen;
    return arrival;
}

} // namespace

HttpListener::HttpListener(Poco::Net::HTTPRequestHandlerFactory::Ptr factory_, const Limits& limits_)
    : factory(std::move(factory_))
    , params(new Poco::Net::HTTPServerParams)
    , limits(limits_)
{
    params->setKeepAlive(true);
    params->setTimeout(Poco::Timespan(limits.ioTime.count() * 1000));
    params->setKeepAliveTimeout(Poco::Timespan(limits.keepAlive.count() * 1000));
}

HttpListener::~HttpListener()
{
    Stop();
}

bool HttpListener::Listen(std::uint16_t wanted, std::string& reason)
{
    const auto fail = [&](const char* what) {
        reason = "HTTP port " + std::to_string(wanted) + " cannot be bound on 127.0.0.1: " + what + " ("
                 + std::strerror(errno) + ")";
        for (int* descriptor : {&listening, &events, &wake[0], &wake[1]}) {
            if (*descriptor >= 0)
                ::close(*descriptor);
            *descriptor = -1;
        }
        return false;
    };
    listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening < 0)
        return fail("socket");
    const int on = 1;
    ::setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(wanted);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail("bind");
    if (::listen(listening, 128) != 0)
        return fail("listen");
    socklen_t length = sizeof address;
    if (::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return fail("getsockname");
    port = ntohs(address.sin_port);
    look.resize(kLookLimit + 1);
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("pipe");
    events = ::epoll_create1(EPOLL_CLOEXEC);
    if (events < 0)
        return fail("epoll");
    for (const int descriptor : {listening, wake[0]}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = descriptor;
        if (::epoll_ctl(events, EPOLL_CTL_ADD, descriptor, &event) != 0)
            return fail("epoll");
    }
    threads.emplace_back([this] { Watch(); });
    for (int i = 0; i < limits.threads; ++i)
        threads.emplace_back([this] { Work(); });
    return true;
}

void HttpListener::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping)
            return;
        stopping = true;
        // Reads and waits of the served connections end at once.
        for (const auto& entry : served)
            ::shutdown(entry.first, SHUT_RDWR);
    }
    changed.notify_all();
    if (wake[1] >= 0) {
        const char byte = 0;
        while (::write(wake[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    for (const auto& entry : waiting)
        ::close(entry.first);
    waiting.clear();
    for (const Ready& entry : ready)
        ::close(entry.descriptor);
    ready.clear();
    for (int* descriptor : {&listening, &events, &wake[0], &wake[1]}) {
        if (*descriptor >= 0)
            ::close(*descriptor);
        *descriptor = -1;
    }
}

void HttpListener::RequestReceived()
{
    if (!currentConnection || !currentMutex)
        return;
    std::lock_guard<std::mutex> lock(*currentMutex);
    currentConnection->armed = false;
}

void HttpListener::Watch()
{
    epoll_event happened[64];
    for (;;) {
        Clock::time_point now = Clock::now();
        int sleep = kWatchTickMs;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto& entry : waiting) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(entry.second.deadline - now);
                sleep = std::max(0, std::min<int>(sleep, static_cast<int>(left.count()) + 1));
            }
        }
        const int count = ::epoll_wait(events, happened, 64, sleep);
        if (count < 0 && errno != EINTR)
            return;
        now = Clock::now();
        for (int i = 0; i < count; ++i) {
            const int descriptor = happened[i].data.fd;
            if (descriptor == wake[0])
                return;
            if (descriptor == listening)
                AcceptAll(now);
            else
                Look(descriptor, (happened[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0, now);
        }
        Expire(now);
    }
}

void HttpListener::AcceptAll(Clock::time_point now)
{
    for (;;) {
        const int descriptor = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors: the listener stays readable; a short pause
            // keeps the watch from spinning on it.
            if (errno == EMFILE || errno == ENFILE) {
                pollfd stop{wake[0], POLLIN, 0};
                ::poll(&stop, 1, 50);
            }
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (waiting.size() + ready.size() + served.size() >= limits.connections) {
            // The connection nearest its deadline gives its place; with none waiting, the newcomer goes.
            const auto oldest = std::min_element(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
                return a.second.deadline < b.second.deadline;
            });
            if (oldest == waiting.end()) {
                ::close(descriptor);
                if (crowded.Admit(now))
                    SYS_LOG_WARN(GetLogger(), "HttpBackEnd", "http connection limit reached (%zu): connection refused",
                                 limits.connections);
                continue;
            }
            if (!oldest->second.idle && crowded.Admit(now))
                SYS_LOG_WARN(GetLogger(), "HttpBackEnd",
                             "http connection limit reached (%zu): the connection waiting longest for its request "
                             "closed",
                             limits.connections);
            CloseWaiting(oldest->first);
        }
        Waiting& entry = waiting[descriptor];
        entry.deadline = now + limits.requestTime;
        epoll_event event{};
        // Edge-triggered: bytes looked at stay in the socket, and only new ones wake the watch.
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.fd = descriptor;
        if (::epoll_ctl(events, EPOLL_CTL_ADD, descriptor, &event) != 0)
            CloseWaiting(descriptor);
    }
}

void HttpListener::CloseWaiting(int descriptor)
{
    ::epoll_ctl(events, EPOLL_CTL_DEL, descriptor, nullptr);
    waiting.erase(descriptor);
    ::close(descriptor);
}

void HttpListener::Look(int descriptor, bool peerDone, Clock::time_point now)
{
    const ssize_t got = ::recv(descriptor, look.data(), look.size(), MSG_PEEK | MSG_DONTWAIT);
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = waiting.find(descriptor);
    if (found == waiting.end())
        return;
    Waiting& entry = found->second;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (got <= 0) {
        // Gone before a whole request: nothing to answer.
        CloseWaiting(descriptor);
        return;
    }
    if (entry.idle) {
        entry.idle = false;
        entry.deadline = now + limits.requestTime;
    }
    const std::size_t size = std::min<std::size_t>(std::size_t(got), kLookLimit);
    const Arrival arrival = Examine(look.data(), size, std::size_t(got) > kLookLimit);
    if (!arrival.whole && peerDone) {
        // Half a request and the peer will send no more.
        CloseWaiting(descriptor);
        return;
    }
    if (arrival.continueWanted && !entry.continued) {
        // The session's handlers never send it: the client would wait its own time before the body.
        entry.continued = true;
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        ::send(descriptor, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    if (!arrival.whole)
        return;
    ::epoll_ctl(events, EPOLL_CTL_DEL, descriptor, nullptr);
    ready.push_back(Ready{descriptor, entry.deadline, arrival.length});
    waiting.erase(found);
    changed.notify_one();
}

void HttpListener::WarnNotReceived(Clock::time_point now)
{
    if (notReceived.Admit(now))
        SYS_LOG_WARN(GetLogger(), "HttpBackEnd", "http request not received within %lld ms: connection closed",
                     static_cast<long long>(limits.requestTime.count()));
}

void HttpListener::Expire(Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto entry = waiting.begin(); entry != waiting.end();) {
        const int descriptor = entry->first;
        const Waiting state = entry->second;
        ++entry;
        if (now < state.deadline)
            continue;
        if (!state.idle)
            WarnNotReceived(now);
        CloseWaiting(descriptor);
    }
    for (const auto& entry : served) {
        Connection& connection = *entry.second;
        if (!connection.armed || connection.expired || now < connection.deadline)
            continue;
        connection.expired = true;
        ::shutdown(connection.descriptor, SHUT_RDWR);
        WarnNotReceived(now);
    }
    if (const unsigned held = notReceived.TakeHeldBack(now))
        SYS_LOG_WARN(GetLogger(), "HttpBackEnd",
                     "http request not received within %lld ms: %u more connections closed since the last line",
                     static_cast<long long>(limits.requestTime.count()), held);
    if (const unsigned held = crowded.TakeHeldBack(now))
        SYS_LOG_WARN(GetLogger(), "HttpBackEnd",
                     "http connection limit reached (%zu): %u more connections closed since the last line",
                     limits.connections, held);
}

void HttpListener::Work()
{
    for (;;) {
        Ready next;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return stopping || !ready.empty(); });
            if (stopping)
                return;
            next = ready.front();
            ready.pop_front();
        }
        Serve(next);
    }
}

void HttpListener::Arm(Connection& connection, Clock::time_point deadline)
{
    std::lock_guard<std::mutex> lock(mutex);
    connection.armed = true;
    connection.deadline = deadline;
}

void HttpListener::KeepAlive(int descriptor)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping) {
        ::close(descriptor);
        return;
    }
    Waiting& entry = waiting[descriptor];
    entry.idle = true;
    entry.deadline = Clock::now() + limits.keepAlive;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    event.data.fd = descriptor;
    // Added while readable (the next request already came), the watch hears of it at once.
    if (::epoll_ctl(events, EPOLL_CTL_ADD, descriptor, &event) != 0)
        CloseWaiting(descriptor);
}

void HttpListener::Serve(const Ready& next)
{
    const int descriptor = next.descriptor;
    Connection connection;
    connection.descriptor = descriptor;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) {
            ::close(descriptor);
            return;
        }
        served[descriptor] = &connection;
    }
    int kept = -1;
    {
        // The socket owns the descriptor from here; it closes it when it goes.
        auto* const impl = new RequestSocketImpl(descriptor, next.length);
        Poco::Net::StreamSocket socket(impl);
        try {
            socket.setNoDelay(true);
            // A peer that stops reading an answer holds a thread one write's time at most.
            socket.setReceiveTimeout(Poco::Timespan(limits.ioTime.count() * 1000));
            socket.setSendTimeout(Poco::Timespan(limits.ioTime.count() * 1000));
            ListenerSession session(socket, params);
            Arm(connection, next.deadline);
            bool reusable = false;
            try {
                Poco::Net::HTTPServerResponseImpl response(session);
                Poco::Net::HTTPServerRequestImpl request(response, session, params.get());
                response.setDate(Poco::Timestamp());
                response.setVersion(request.getVersion());
                response.setKeepAlive(params->getKeepAlive() && request.getKeepAlive());
                bool cut = false;
                {
                    // Cut off by the watch: the headers read are not the request's.
                    std::lock_guard<std::mutex> lock(mutex);
                    cut = connection.expired || stopping;
                }
                const std::unique_ptr<Poco::Net::HTTPRequestHandler> handler(
                    cut ? nullptr : factory->createRequestHandler(request));
                if (!cut && !handler)
                    SendStatus(session, Poco::Net::HTTPResponse::HTTP_NOT_IMPLEMENTED);
                if (handler) {
                    currentConnection = &connection;
                    currentMutex = &mutex;
                    handler->handleRequest(request, response);
                    currentConnection = nullptr;
                    currentMutex = nullptr;
                    reusable = params->getKeepAlive() && response.getKeepAlive();
                }
            } catch (const Poco::Net::NoMessageException&) {
            } catch (const Poco::Net::MessageException&) {
                SendStatus(session, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
            }
            std::lock_guard<std::mutex> lock(mutex);
            // Only a request read to its last byte, and nothing more, leaves the connection
            // ready for the next one.
            if (reusable && !stopping && !connection.expired && impl->ReadWhole() && !session.HasBuffered())
                kept = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        } catch (const Poco::Exception&) {
            // A reset, a time-out or a shut-down connection: it just ends.
        } catch (const std::exception&) {
        }
        currentConnection = nullptr;
        currentMutex = nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        served.erase(descriptor);
    }
    if (kept >= 0)
        KeepAlive(kept);
}

} // namespace BriskServer
