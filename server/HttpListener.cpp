#include "server/HttpListener.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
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

#include "server/ServerLog.h"

namespace BriskServer {

using Clock = std::chrono::steady_clock;

struct HttpListener::Connection
{
    int descriptor = -1;
    bool armed = false;
    bool expired = false;
    Clock::time_point deadline;
    std::chrono::milliseconds limit{0};
};

namespace {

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

// Waits for bytes (or the end) on the descriptor; false after `limit`.
bool WaitReadable(int descriptor, std::chrono::milliseconds limit)
{
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd wanted{descriptor, POLLIN, 0};
        const int result = ::poll(&wanted, 1, static_cast<int>(left));
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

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
        if (listening >= 0)
            ::close(listening);
        listening = -1;
        return false;
    };
    listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    if (::listen(listening, 64) != 0)
        return fail("listen");
    socklen_t length = sizeof address;
    if (::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return fail("getsockname");
    port = ntohs(address.sin_port);
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("pipe");
    threads.emplace_back([this] { Accept(); });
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
    for (const int descriptor : waiting)
        ::close(descriptor);
    waiting.clear();
    for (int& descriptor : {std::ref(listening), std::ref(wake[0]), std::ref(wake[1])}) {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }
}

void HttpListener::RequestReceived()
{
    if (!currentConnection || !currentMutex)
        return;
    std::lock_guard<std::mutex> lock(*currentMutex);
    currentConnection->armed = false;
}

void HttpListener::Accept()
{
    for (;;) {
        pollfd wanted[2] = {{listening, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(wanted, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (wanted[1].revents != 0)
            return;
        const int descriptor = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor < 0) {
            // Out of descriptors: the listener stays readable; wait a little.
            if (errno == EMFILE || errno == ENFILE) {
                pollfd stop{wake[0], POLLIN, 0};
                ::poll(&stop, 1, 100);
            }
            continue;
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (stopping) {
            ::close(descriptor);
            return;
        }
        if (waiting.size() >= limits.queued) {
            lock.unlock();
            ::close(descriptor);
            continue;
        }
        waiting.push_back(descriptor);
        lock.unlock();
        changed.notify_all();
    }
}

void HttpListener::Work()
{
    for (;;) {
        int descriptor = -1;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (stopping)
                return;
            descriptor = waiting.front();
            waiting.pop_front();
        }
        Serve(descriptor);
    }
}

void HttpListener::Watch()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        changed.wait_for(lock, std::chrono::milliseconds(100));
        const Clock::time_point now = Clock::now();
        for (const auto& entry : served) {
            Connection& connection = *entry.second;
            if (!connection.armed || connection.expired || now < connection.deadline)
                continue;
            connection.expired = true;
            ::shutdown(connection.descriptor, SHUT_RDWR);
            // One line a second at most, however many peers stall.
            if (now - lastWarning < std::chrono::seconds(1)) {
                ++suppressedWarnings;
                continue;
            }
            lastWarning = now;
            const std::string more = suppressedWarnings == 0
                                         ? std::string()
                                         : " (" + std::to_string(suppressedWarnings) + " more since the last line)";
            SYS_LOG_WARN(GetLogger(), "HttpBackEnd", "http request not received within %lld ms: connection closed%s",
                         static_cast<long long>(connection.limit.count()), more.c_str());
            suppressedWarnings = 0;
        }
    }
}

void HttpListener::Arm(Connection& connection, std::chrono::milliseconds limit)
{
    std::lock_guard<std::mutex> lock(mutex);
    connection.armed = true;
    connection.limit = limit;
    connection.deadline = Clock::now() + limit;
}

void HttpListener::Serve(int descriptor)
{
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
    {
        // The socket owns the descriptor from here; it closes it when it goes.
        Poco::Net::StreamSocket socket(new Poco::Net::StreamSocketImpl(descriptor));
        try {
            socket.setNoDelay(true);
            // A peer that stops reading an answer holds a thread one write's time at most.
            socket.setReceiveTimeout(Poco::Timespan(limits.ioTime.count() * 1000));
            socket.setSendTimeout(Poco::Timespan(limits.ioTime.count() * 1000));
            ListenerSession session(socket, params);
            Arm(connection, limits.requestTime);
            for (bool first = true; first || session.getKeepAlive(); first = false) {
                if (!session.HasBuffered()
                    && !WaitReadable(descriptor, first ? limits.requestTime : limits.keepAlive))
                    break;
                if (!first)
                    Arm(connection, limits.requestTime);
                try {
                    Poco::Net::HTTPServerResponseImpl response(session);
                    Poco::Net::HTTPServerRequestImpl request(response, session, params.get());
                    response.setDate(Poco::Timestamp());
                    response.setVersion(request.getVersion());
                    response.setKeepAlive(params->getKeepAlive() && request.getKeepAlive());
                    {
                        // Cut off by the watcher: the headers read are not the request's.
                        std::lock_guard<std::mutex> lock(mutex);
                        if (connection.expired || stopping)
                            break;
                    }
                    const std::unique_ptr<Poco::Net::HTTPRequestHandler> handler(
                        factory->createRequestHandler(request));
                    if (!handler) {
                        SendStatus(session, Poco::Net::HTTPResponse::HTTP_NOT_IMPLEMENTED);
                        break;
                    }
                    currentConnection = &connection;
                    currentMutex = &mutex;
                    handler->handleRequest(request, response);
                    currentConnection = nullptr;
                    currentMutex = nullptr;
                    session.setKeepAlive(params->getKeepAlive() && response.getKeepAlive());
                } catch (const Poco::Net::NoMessageException&) {
                    break;
                } catch (const Poco::Net::MessageException&) {
                    SendStatus(session, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
                    break;
                }
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping || connection.expired)
                    break;
                connection.armed = false;
            }
        } catch (const Poco::Exception&) {
            // A reset, a time-out or a shut-down connection: it just ends.
        } catch (const std::exception&) {
        }
        currentConnection = nullptr;
        currentMutex = nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        served.erase(descriptor);
    }
}

} // namespace BriskServer
