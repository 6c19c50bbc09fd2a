#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>

namespace BriskServer {

// HTTP on 127.0.0.1 served by a fixed set of threads. Every descriptor is
// closed on exec (the listener, the accepted connections, the waits use
// poll), and a request must arrive whole, headers and body, within the
// request time limit of the moment its connection waits for it: a peer that
// sends half a request and stalls loses its connection instead of holding a
// thread for the socket's time-out.
class HttpListener
{
public:
    struct Limits
    {
        int threads = 8;
        // Accepted connections waiting for a thread; further ones are closed.
        std::size_t queued = 64;
        std::chrono::milliseconds requestTime{5000};
        // A single read or write; the wait for a kept-alive connection's next request.
        std::chrono::milliseconds ioTime{10000};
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
    void Accept();
    void Work();
    void Watch();
    void Serve(int descriptor);
    void Arm(Connection& connection, std::chrono::milliseconds limit);

    Poco::Net::HTTPRequestHandlerFactory::Ptr factory;
    Poco::Net::HTTPServerParams::Ptr params;
    Limits limits;
    std::uint16_t port = 0;
    int listening = -1;
    int wake[2] = {-1, -1};

    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    std::deque<int> waiting;
    // The connections being served, by descriptor: the watcher shuts down
    // those past their time; each leaves the map before its descriptor closes.
    std::map<int, Connection*> served;
    std::chrono::steady_clock::time_point lastWarning;
    unsigned suppressedWarnings = 0;
    std::vector<std::thread> threads;
};

} // namespace BriskServer
