/*
 * Provides three loopback servers that let download tests control exactly what a client receives.
 * LoopbackHttpServer answers through Poco's HTTP server, logging each request before looking up
 * its route; RawHttpServer writes fixed bytes to the socket, and TrickleHttpServer sends an answer
 * byte by byte. Each listens on a port chosen by the system and starts serving in its constructor,
 * so tests build their addresses with Url. Each destructor sets a stop flag and waits for the
 * serving threads before the members they use are destroyed.
 */
#pragma once

// Header only: the downloader's benchmark uses it too.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Net/HTTPCookie.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/ThreadPool.h>
#include <Poco/URI.h>

#include "library/dev/src/sys/Thread.h"

namespace GAFTest {

struct RecordedRequest
{
    std::string method;
    std::string uri;
    std::string path;
    // The first value of each header.
    std::map<std::string, std::string> headers;
    std::map<std::string, std::string> cookies;

    // The lookup is case-sensitive, so the name must be spelled as the client sent it. A missing
    // header and an empty one both give an empty string; HasHeader tells them apart.
    std::string Header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
    bool HasHeader(const std::string& name) const { return headers.count(name) != 0; }
};

// An HTTP server on 127.0.0.1 and a free port, answering by path (the query
// is not part of the route); unknown paths answer 404.
class LoopbackHttpServer
{
public:
    using Handler = std::function<void(const RecordedRequest&, Poco::Net::HTTPServerResponse&)>;

    // Port 0 lets the system pick a free port. Up to 32 pool threads serve requests, so a handler
    // that blocks does not hold up the others.
    LoopbackHttpServer()
        : socket(Poco::Net::SocketAddress("127.0.0.1", 0)), pool(2, 32)
    {
        Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
        params->setMaxThreads(32);
        params->setMaxQueued(256);
        server.reset(new Poco::Net::HTTPServer(new Factory(*this), pool, socket, params));
        // Started in the constructor body, when the mutex, the routes and the request log used by
        // the handlers are already built.
        server->start();
    }

    ~LoopbackHttpServer()
    {
        {
            // The flag changes under the mutex so that a handler about to wait in Sleep cannot
            // miss the wake-up.
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        // The server must be stopped and its threads joined here: the mutex, routes and log are
        // declared after it and would otherwise be destroyed first, while handlers could still use
        // them.
        server->stopAll(true);
        pool.joinAll();
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // A second call for the same path replaces its handler; a request that has already copied the
    // old one finishes with it.
    void Route(const std::string& path, Handler handler)
    {
        std::lock_guard<std::mutex> lock(mutex);
        routes[path] = std::move(handler);
    }

    uint16_t Port() const { return socket.address().port(); }
    std::string Url(const std::string& pathAndQuery) const
    {
        return "http://127.0.0.1:" + std::to_string(Port()) + pathAndQuery;
    }

    // Returns a copy, so the caller can walk it while new requests are being logged.
    std::vector<RecordedRequest> Requests() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
    // Compares paths without the query, so "/a?x=1" and "/a?x=2" both count for "/a". Requests
    // still being answered and those that got a 404 count too.
    std::size_t CountFor(const std::string& path) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::size_t count = 0;
        for (const RecordedRequest& request : requests)
            count += request.path == path;
        return count;
    }
    void ClearRequests()
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.clear();
    }

    // For slow handlers: false when the server stops first.
    bool Sleep(unsigned milliseconds)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait gives up the mutex while sleeping, so other requests are still served. wait_for
        // returns the predicate's value, hence the negation: a full sleep gives true.
        return !wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping; });
    }

    // The usual answer: status 200 and the body.
    static Handler Body(const std::string& body, const std::string& contentType = "text/plain",
                        const std::map<std::string, std::string>& headers = {})
    {
        // Everything is captured by value, because the handler is stored in the routes and runs
        // long after the arguments are gone.
        return [body, contentType, headers](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
            response.setContentType(contentType);
            // Set after the content type, so a Content-Type entry in headers replaces the
            // contentType argument.
            for (const auto& header : headers)
                response.set(header.first, header.second);
            response.sendBuffer(body.data(), body.size());
        };
    }
    static Handler Status(int status, const std::map<std::string, std::string>& headers = {})
    {
        return [status, headers](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
            response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
            for (const auto& header : headers)
                response.set(header.first, header.second);
            // An explicit length of 0 tells the client that no body follows, so it does not wait
            // for one.
            response.setContentLength(0);
            response.send();
        };
    }

private:
    class RequestHandler : public Poco::Net::HTTPRequestHandler
    {
    public:
        explicit RequestHandler(LoopbackHttpServer& owner) : owner(owner) {}
        void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
        {
            RecordedRequest recorded;
            recorded.method = request.getMethod();
            recorded.uri = request.getURI();
            recorded.path = Poco::URI(request.getURI()).getPath();
            // emplace leaves an existing key alone, which is why the first value wins when a
            // header is repeated.
            for (const auto& header : request)
                recorded.headers.emplace(header.first, header.second);
            Poco::Net::NameValueCollection cookies;
            request.getCookies(cookies);
            for (const auto& cookie : cookies)
                recorded.cookies.emplace(cookie.first, cookie.second);
            // The handler is copied under the lock but called after it is released. Sleep, Route
            // and CountFor lock the same non-recursive mutex, so a handler calling them with the
            // lock held would deadlock, and a slow one would block all other requests.
            Handler handler;
            {
                std::lock_guard<std::mutex> lock(owner.mutex);
                owner.requests.push_back(recorded);
                const auto found = owner.routes.find(recorded.path);
                if (found != owner.routes.end())
                    handler = found->second;
            }
            if (handler) {
                handler(recorded, response);
            } else {
                response.setStatus(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
                response.setContentLength(0);
                response.send();
            }
        }

    private:
        LoopbackHttpServer& owner;
    };

    class Factory : public Poco::Net::HTTPRequestHandlerFactory
    {
    public:
        explicit Factory(LoopbackHttpServer& owner) : owner(owner) {}
        Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
        {
            // Poco takes ownership of the handler and deletes it once the request is served.
            return new RequestHandler(owner);
        }

    private:
        LoopbackHttpServer& owner;
    };

    Poco::Net::ServerSocket socket;
    Poco::ThreadPool pool;
    std::unique_ptr<Poco::Net::HTTPServer> server;
    // Guards stopping, routes and requests; mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::map<std::string, Handler> routes;
    std::vector<RecordedRequest> requests;
};

// Answers every connection with the same bytes, as they are: for answers an
// HTTP server library would not send (bodies longer or shorter than their
// length, connections dropped halfway).
class RawHttpServer : public SYS::Thread
{
public:
    explicit RawHttpServer(const std::string& answer)
        : SYS::Thread("RawHttpServer"), socket(Poco::Net::SocketAddress("127.0.0.1", 0)), answer(answer)
    {
        // The thread may enter MainLoop at once, so it starts only after the socket, the answer
        // and the flag are initialised.
        Start();
    }
    ~RawHttpServer() override
    {
        // The loop sees the flag after at most one 50 ms poll when idle; Join then keeps the
        // members alive until the thread has left them.
        stopping = true;
        Join();
    }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(socket.address().port()) + path;
    }

protected:
    void MainLoop() override
    {
        while (!stopping) {
            if (!socket.poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ))
                continue;
            try {
                Poco::Net::StreamSocket connection = socket.acceptConnection();
                // A client that stalls for 2 s raises a timeout exception, which drops the
                // connection instead of blocking the loop and the destructor.
                connection.setReceiveTimeout(Poco::Timespan(2, 0));
                std::string received;
                char buffer[1024];
                // Reads up to the blank line that ends the request headers. The search covers
                // everything received so far, so a terminator split between two reads is still
                // found.
                while (received.find("\r\n\r\n") == std::string::npos) {
                    const int n = connection.receiveBytes(buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    received.append(buffer, static_cast<std::size_t>(n));
                }
                connection.sendBytes(answer.data(), static_cast<int>(answer.size()));
                // Closing the sending side marks the end of the answer, even when its headers
                // announced more bytes.
                connection.shutdownSend();
                connection.close();
            } catch (const Poco::Exception&) {
                // The client went away: the next connection is served.
            }
        }
    }

private:
    Poco::Net::ServerSocket socket;
    std::string answer;
    std::atomic<bool> stopping{false};
};


// Answers every connection with a status line and headers, then sends the
// body one byte every interval, for as long as the client reads: the server
// that never ends a download. Connections are served side by side; each ends
// after 20 s all the same, so that a client without bounds fails its test
// instead of hanging it.
class TrickleHttpServer : public SYS::Thread
{
public:
    enum Mode
    {
        kBody,         // the headers at once, announcing a length
        kHeaders,      // the headers too, byte by byte
        kUnframedBody, // no length: the body ends with the connection
    };

    explicit TrickleHttpServer(unsigned intervalMs, Mode mode = kBody)
        : SYS::Thread("TrickleHttpServer"), socket(Poco::Net::SocketAddress("127.0.0.1", 0), 64),
          intervalMs(intervalMs), mode(mode)
    {
        Start();
    }
    ~TrickleHttpServer() override
    {
        // The accept loop is joined first, so no connection thread can be added after the list is
        // taken. The threads are then joined outside the lock; destroying a joinable std::thread
        // would end the process.
        stopping = true;
        Join();
        std::vector<std::thread> ended;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended.swap(connections);
        }
        for (std::thread& connection : ended)
            connection.join();
    }

    uint16_t Port() const { return socket.address().port(); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port()) + path; }
    int Accepted() const { return accepted; }

protected:
    void MainLoop() override
    {
        while (!stopping) {
            if (!socket.poll(Poco::Timespan(0, 20000), Poco::Net::Socket::SELECT_READ))
                continue;
            try {
                Poco::Net::StreamSocket connection = socket.acceptConnection();
                ++accepted;
                std::lock_guard<std::mutex> lock(mutex);
                // The lambda holds its own copy of the socket handle, which keeps the connection
                // open after this scope ends; mutable lets Serve take it by non-const reference.
                connections.emplace_back([this, connection]() mutable { Serve(connection); });
            } catch (const Poco::Exception&) {
            }
        }
    }

private:
    void Serve(Poco::Net::StreamSocket& connection)
    {
        try {
            connection.setReceiveTimeout(Poco::Timespan(2, 0));
            std::string received;
            char buffer[1024];
            while (received.find("\r\n\r\n") == std::string::npos) {
                const int n = connection.receiveBytes(buffer, sizeof buffer);
                if (n <= 0)
                    return;
                received.append(buffer, static_cast<std::size_t>(n));
            }
            // The announced 100000 bytes are out of reach at ordinary intervals: at 5 ms a byte,
            // the 20 s lifetime allows about 4000.
            const std::string head = std::string("HTTP/1.1 200 OK\r\n") +
                                     (mode == kUnframedBody ? "" : "Content-Length: 100000\r\n") +
                                     "Connection: close\r\n\r\n";
            std::size_t sent = 0;
            // sent counts head and body bytes together. In kHeaders mode it stays 0, so the loop
            // below sends the head byte by byte first; in the other modes it starts past the head,
            // and only body bytes follow.
            if (mode != kHeaders) {
                connection.sendBytes(head.data(), static_cast<int>(head.size()));
                sent = head.size();
            }
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kLifetimeSeconds);
            while (!stopping && std::chrono::steady_clock::now() < end) {
                const char byte = sent < head.size() ? head[sent] : 't';
                if (connection.sendBytes(&byte, 1) != 1)
                    return;
                ++sent;
                // Sleeping in 5 ms slices lets the destructor interrupt a long interval. The
                // interval is rounded up to whole slices: 12 ms takes three, or 15 ms, and 0 means
                // no pause.
                for (unsigned waited = 0; waited < intervalMs && !stopping; waited += 5)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        } catch (const Poco::Exception&) {
            // The client gave up.
        }
    }

    static constexpr int kLifetimeSeconds = 20;

    Poco::Net::ServerSocket socket;
    const unsigned intervalMs;
    const Mode mode;
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    // Guards only connections; the flag and the counter are atomic, and the interval and mode
    // never change after construction.
    std::mutex mutex;
    std::vector<std::thread> connections;
};

} // namespace GAFTest
