#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "server/BackEnd.h"

namespace BriskServer {

class HttpListener;
class LaunchSite;

// The back end over HTTP on 127.0.0.1: POST on the perform path, one
// request message in, one reply out. The HTTP threads only decode and
// encode; every call is answered by the dispatcher on the loop thread
// (ServeQueued).
class HttpBackEnd
{
public:
    static constexpr std::size_t kBodyLimit = 1 << 20;
    static constexpr std::size_t kQueueLimit = 256;
    static constexpr int kAnswerWaitMs = 5000;

    HttpBackEnd(BackEndDispatcher& dispatcher, std::string performPath);
    ~HttpBackEnd();
    HttpBackEnd(const HttpBackEnd&) = delete;
    HttpBackEnd& operator=(const HttpBackEnd&) = delete;

    // 0: the system chooses; false and the reason when it cannot be bound.
    bool Listen(std::uint16_t port, std::string& reason);
    std::uint16_t GetPort() const { return port; }
    const std::string& GetPerformPath() const { return performPath; }

    // The launch, update and notification paths go to the site once it is
    // set (after Listen, when the site knows the bound port); the site is not
    // changed after.
    void SetSite(const LaunchSite* site_) { site.store(site_); }

    // The loop thread: answers every queued call.
    void ServeQueued();
    // Stops listening; waiting and silent requests end without an answer.
    void Stop();

    struct Pending;
    class Handler;
    class Factory;

private:
    // False when the queue is full.
    bool Enqueue(const std::shared_ptr<Pending>& pending);
    bool WaitForAnswer(const std::shared_ptr<Pending>& pending);
    void HoldUntilStop();
    void WarnQueueFull();

    BackEndDispatcher& dispatcher;
    std::string performPath;
    std::atomic<const LaunchSite*> site{nullptr};
    std::unique_ptr<HttpListener> server;
    std::uint16_t port = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Pending>> queue;
    bool stopping = false;
    std::chrono::steady_clock::time_point lastFullWarning;
    bool warnedFull = false;
};

} // namespace BriskServer
