#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>

#include "server/ServerLog.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace BriskServer {

// HTTP on 127.0.0.1 served by a fixed set of threads. One thread accepts
// and watches the connections until a whole request (headers and body) has
// arrived; only then does a serving thread take it, and a kept-alive
// connection goes back to the watch between requests. A request must have
// arrived whole within the request time limit of its connection's accept
// (or, kept alive, of its first byte), however many connections wait: a
// peer that sends half a request and stalls holds no thread and loses its
// connection at that time. A request declaring a body larger than the watch
// looks at (64 KiB) is handed over with its headers, its body read under
// the same clock. Every descriptor is closed on exec.
class HttpListener
{
public:
    struct Limits
    {
        int threads = 8;
        // Connections open at once; at the limit the one waiting longest
        // for its request is closed for a newcomer, else the newcomer is.
        std::size_t connections = 512;
        std::chrono::milliseconds requestTime{5000};
        // A single read or write of a serving thread.
        std::chrono::milliseconds ioTime{10000};
        // A kept-alive connection's wait for its next request.
        std::chrono::milliseconds keepAlive{5000};
    };

    HttpListener(Poco::Net::HTTPRequestHandlerFactory::Ptr factory, const Limits& limits);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // 0: the system chooses; false and the reason when it cannot be bound.
    bool Listen(std::uint16_t port, std::string& reason);
    std::uint16_t GetPort() const { return port; }
    // Closes every connection, waits for the threads.
    void Stop();

    // Said by a handler, on its thread, once it has read the request: the
    // time limit no longer applies to it (a slow answer is the server's).
    static void RequestReceived();

    struct Connection;

private:
    struct Waiting
    {
        std::chrono::steady_clock::time_point deadline;
        // Kept alive and nothing sent yet: closed quietly at its deadline.
        bool idle = false;
        bool continued = false;
    };
    struct Ready
    {
        int descriptor = -1;
        std::chrono::steady_clock::time_point deadline;
        std::size_t length = 0;
    };

    void Watch();
    void Work();
    void AcceptAll(std::chrono::steady_clock::time_point now);
    // New bytes (or the end) on a waiting connection.
    void Look(int descriptor, bool peerDone, std::chrono::steady_clock::time_point now);
    void Expire(std::chrono::steady_clock::time_point now);
    // Under the lock: forgets and closes a waiting connection.
    void CloseWaiting(int descriptor);
    void Serve(const Ready& ready);
    // Back to the watch, kept alive (the descriptor is a copy the serving thread made).
    void KeepAlive(int descriptor);
    void Arm(Connection& connection, std::chrono::steady_clock::time_point deadline);
    void WarnNotReceived(std::chrono::steady_clock::time_point now);

    Poco::Net::HTTPRequestHandlerFactory::Ptr factory;
    Poco::Net::HTTPServerParams::Ptr params;
    Limits limits;
    std::uint16_t port = 0;
    int listening = -1;
    int events = -1;
    int wake[2] = {-1, -1};

    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    // Connections whose request has not arrived whole, watched for bytes.
    std::map<int, Waiting> waiting;
    // Whole requests for a thread.
    std::deque<Ready> ready;
    // The connections being served, by descriptor: the watch shuts down
    // those past their time; each leaves the map before its descriptor closes.
    std::map<int, Connection*> served;
    // What the watch looks at of a connection's bytes, left in its socket.
    SYS::PointerFreeVector<char> look;
    WarningLimit notReceived;
    WarningLimit crowded;
    std::vector<std::thread> threads;
};

} // namespace BriskServer
