#pragma once

// A line client of the remote script console for tests, on 127.0.0.1.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace LUATEST {

// A base port of this test process: parallel test processes each get their
// own range of 80 ports.
inline uint16_t TestBasePort()
{
    return static_cast<uint16_t>(20000 + (static_cast<unsigned>(getpid()) % 560u) * 80u);
}

// A socket listening on the port of `address`; -1 when the port is taken.
inline int TakePort(uint16_t port, const char* address = "127.0.0.1")
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    inet_pton(AF_INET, address, &where.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Takes `count` consecutive free ports from this process's base port on (the
// first run found); the base port of the run, 0 when none was found.
inline uint16_t TakeFreePorts(int count, std::vector<int>& taken)
{
    for (unsigned base = TestBasePort(); base + count < 65536; base += 7) {
        taken.clear();
        for (int i = 0; i < count; ++i) {
            const int fd = TakePort(static_cast<uint16_t>(base + i));
            if (fd < 0)
                break;
            taken.push_back(fd);
        }
        if (static_cast<int>(taken.size()) == count)
            return static_cast<uint16_t>(base);
        for (int fd : taken)
            close(fd);
    }
    taken.clear();
    return 0;
}

class ConsoleClient
{
public:
    using Pump = std::function<void()>;

    // `pump` drives the server while the client waits (the console has no thread).
    explicit ConsoleClient(Pump pump = [] {}) : pump(std::move(pump)) {}
    ~ConsoleClient() { Close(); }
    ConsoleClient(const ConsoleClient&) = delete;
    ConsoleClient& operator=(const ConsoleClient&) = delete;

    bool Connect(uint16_t port)
    {
        Close();
        // Close-on-exec: tests look for the server's sockets in child processes.
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
        return fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    }

    // Writes everything, driving the server while the socket is full.
    bool Send(const std::string& text)
    {
        std::size_t done = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (done < text.size()) {
            const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            if (Clock::now() > deadline)
                return false;
            Step();
        }
        return true;
    }

    // Collects what arrives until the received text ends with `end`, the
    // peer closes, or time runs out; the text received so far.
    const std::string& ReadUntilEnd(const std::string& end, int timeoutMs = 10000)
    {
        WaitFor([&] { return EndsWith(end); }, timeoutMs);
        return received;
    }

    // Collects for a while without expecting anything.
    const std::string& ReadFor(int milliseconds)
    {
        WaitFor([] { return false; }, milliseconds);
        return received;
    }

    // True when the peer closed the connection.
    bool WaitClosed(int timeoutMs = 10000)
    {
        WaitFor([] { return false; }, timeoutMs);
        return closedByPeer;
    }

    std::string Take()
    {
        std::string text;
        text.swap(received);
        return text;
    }
    const std::string& Received() const { return received; }
    bool ClosedByPeer() const { return closedByPeer; }

    // Closes with a reset instead of an orderly end.
    void Reset()
    {
        linger option{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        Close();
    }

    void Close()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }

private:
    using Clock = std::chrono::steady_clock;

    bool EndsWith(const std::string& end) const
    {
        return received.size() >= end.size() && received.compare(received.size() - end.size(), end.size(), end) == 0;
    }

    template <class Done>
    void WaitFor(Done done, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done() && !closedByPeer && Clock::now() < deadline)
            Step();
    }

    void Step()
    {
        pump();
        char buffer[65536];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                received.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                closedByPeer = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    Pump pump;
    int fd = -1;
    std::string received;
    bool closedByPeer = false;
};

// What a console client of another user of the machine gets.
enum class ForeignClientResult
{
    ClosedUnanswered, // the server closed without sending anything
    Answered,         // the server sent something (a prompt, an answer)
    NotConnected,
    TimedOut,
    NoSuchUser,
};

// Connects from a child process running as `uid`, sends `text` and reads
// until the server closes or 20 s pass, `connections` times in turn; `pump`
// drives the server meanwhile. Only a process run by root can become another user.
inline ForeignClientResult ConnectAsUser(uid_t uid, uint16_t port, const std::string& text,
                                         const std::function<void()>& pump, int connections = 1)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
            _exit(4);
        for (int i = 0; i < connections; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in where{};
            where.sin_family = AF_INET;
            where.sin_port = htons(port);
            inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
            if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0)
                _exit(2);
            if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
                _exit(2);
            pollfd readable{fd, POLLIN, 0};
            if (poll(&readable, 1, 20000) <= 0)
                _exit(3);
            char byte;
            if (recv(fd, &byte, 1, 0) > 0)
                _exit(1);
            close(fd);
        }
        _exit(0);
    }
    if (child < 0)
        return ForeignClientResult::NotConnected;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
    case 0:
        return ForeignClientResult::ClosedUnanswered;
    case 1:
        return ForeignClientResult::Answered;
    case 3:
        return ForeignClientResult::TimedOut;
    case 4:
        return ForeignClientResult::NoSuchUser;
    default:
        return ForeignClientResult::NotConnected;
    }
}

} // namespace LUATEST
