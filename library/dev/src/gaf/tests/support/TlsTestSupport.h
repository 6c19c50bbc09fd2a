/*
 * Makes throwaway certificates with the openssl tool, serves TLS with a given key and certificate
 * from a worker thread, and interrupts chosen threads while they wait. The server reads the
 * signaller's count, so the signaller must be built before it and destroyed after it; the folder
 * must likewise outlive the authority that writes into it. Both worker threads start at the end of
 * construction and are joined in the destructor. Atomic flags and counters carry the state that
 * changes while they run.
 */
#pragma once

// HTTPS test servers on the loopback interface with certificates from an
// authority made for the test, and a signaller that interrupts the reads of
// the threads that download from them.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <Poco/Net/Context.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace GAFTest {

// An authority and two server certificates it signed: one for this machine
// (localhost and 127.0.0.1), one for another name.
class TestAuthority
{
public:
    explicit TestAuthority(const TST::TempDir& folder) : folder(folder)
    {
        // The chain stops at the first command that fails. The authority comes first because Sign
        // reads its ca.key and ca.pem.
        made = Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                   "-subj /CN=Test-Authority -addext basicConstraints=critical,CA:TRUE "
                   "-addext keyUsage=critical,keyCertSign,cRLSign -keyout '" +
                   Path("ca.key") + "' -out '" + Path("ca.pem") + "'") &&
               Sign("right", "localhost", "DNS:localhost,IP:127.0.0.1") &&
               Sign("wrong", "other.example", "DNS:other.example");
    }

    bool IsMade() const { return made; }
    std::string Path(const std::string& name) const { return folder.Join(name); }

private:
    // Output is discarded, so the exit status alone tells whether the command worked.
    bool Run(const std::string& command) { return TST::RunCommand(command + " >/dev/null 2>&1").status == 0; }

    // Leaves four files for a name: "right" gives right.ext, right.key, right.csr and right.pem.
    bool Sign(const std::string& name, const std::string& commonName, const std::string& names)
    {
        {
            // The inner block closes the stream, so the text is on disk before openssl reads the
            // file.
            std::ofstream extensions(Path(name + ".ext"));
            extensions << "subjectAltName=" << names << "\n";
        }
        // The request carries just the common name; the alternative names are added at signing,
        // through the extension file.
        return Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=" + commonName +
                   " -keyout '" + Path(name + ".key") + "' -out '" + Path(name + ".csr") + "'") &&
               Run("openssl x509 -req -days 2 -in '" + Path(name + ".csr") + "' -CA '" + Path("ca.pem") +
                   "' -CAkey '" + Path("ca.key") + "' -CAcreateserial -extfile '" + Path(name + ".ext") +
                   "' -out '" + Path(name + ".pem") + "'");
    }

    const TST::TempDir& folder;
    bool made = false;
};

// Sends a harmless signal, again and again, to every thread whose name
// starts with a prefix, or to one thread; the handler is installed without
// SA_RESTART, so blocked reads end with EINTR.
class ThreadSignaller
{
public:
    // The thread id stays 0, which makes Targets search by name.
    explicit ThreadSignaller(std::string namePrefix) : namePrefix(std::move(namePrefix)) { Begin(); }
    explicit ThreadSignaller(pid_t thread) : thread(thread) { Begin(); }
    // The worker is joined before the old action returns, so no signal is sent after the handler
    // is gone.
    ~ThreadSignaller()
    {
        running = false;
        worker.join();
        sigaction(kSignal, &previous, nullptr);
    }

    // Counts the signals the kernel accepted, not the runs of the handler.
    int Sent() const { return sent; }

private:
    static constexpr int kSignal = SIGURG;

    void Begin()
    {
        // The empty braces leave sa_flags at 0. The handler does nothing but must exist: an
        // ignored signal would not interrupt a blocked call.
        struct sigaction action = {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        sigaction(kSignal, &action, &previous);
        // Started last, when the handler is in place and the members the loop reads are
        // initialized.
        worker = std::thread([this] { Loop(); });
    }

    void Loop()
    {
        while (running) {
            // The list is rebuilt each round, so threads that start later are found and ended ones
            // drop out.
            for (const pid_t target : Targets()) {
                if (syscall(SYS_tgkill, getpid(), target, kSignal) == 0)
                    ++sent;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::vector<pid_t> Targets() const
    {
        std::vector<pid_t> threads;
        if (thread != 0) {
            threads.push_back(thread);
            return threads;
        }
        DIR* const tasks = opendir("/proc/self/task");
        if (!tasks)
            return threads;
        while (const dirent* const entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            // The name stays empty if the thread ended after it was listed. Linux keeps at most 15
            // characters of a thread name, so a longer prefix matches nothing.
            std::string name;
            std::getline(comm, name);
            if (name.rfind(namePrefix, 0) == 0)
                threads.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
        }
        closedir(tasks);
        return threads;
    }

    const std::string namePrefix;
    const pid_t thread = 0;
    struct sigaction previous = {};
    std::atomic<bool> running{true};
    std::atomic<int> sent{0};
    std::thread worker;
};

// A TLS server on 127.0.0.1 answering one request a connection. It starts
// each handshake only after the signaller has sent a few signals, so that
// they arrive while the client waits for the server's first answer.
class SlowHandshakeServer
{
public:
    // Port 0 lets the system pick a free port, which Port() then reports. VERIFY_NONE means that
    // clients need no certificate.
    SlowHandshakeServer(const std::string& key, const std::string& certificate, const ThreadSignaller& signaller)
        : context(new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, key, certificate, "",
                                         Poco::Net::Context::VERIFY_NONE))
        , listener(Poco::Net::SocketAddress("127.0.0.1", 0), 64)
        , signaller(signaller)
    {
        listener.setReceiveTimeout(Poco::Timespan(0, 100000));
        worker = std::thread([this] { Loop(); });
    }
    ~SlowHandshakeServer()
    {
        // An idle loop sees the flag within its 100 ms poll; a connection being read can delay the
        // join until its 10 s receive timeout.
        running = false;
        worker.join();
    }

    uint16_t Port() const { return listener.address().port(); }
    int Handshakes() const { return handshakes; }

private:
    void Loop()
    {
        while (running) {
            Poco::Net::StreamSocket plain;
            try {
                if (!listener.poll(Poco::Timespan(0, 100000), Poco::Net::Socket::SELECT_READ))
                    continue;
                plain = listener.acceptConnection();
            } catch (const Poco::Exception&) {
                continue;
            }
            const int before = signaller.Sent();
            // The count is relative: with 40 signals sent so far, it waits for 45. Testing the
            // flag too lets the destructor end the wait.
            TST::WaitUntil([&] { return signaller.Sent() >= before + 5 || !running; });
            try {
                // Connections are served one after another, so a silent client must not hold the
                // loop for good.
                plain.setReceiveTimeout(Poco::Timespan(10, 0));
                Poco::Net::SecureStreamSocket secure = Poco::Net::SecureStreamSocket::attach(plain, context);
                ++handshakes;
                std::string request;
                char buffer[1024];
                // A request may arrive in pieces; searching all the text so far finds a blank line
                // split between two reads.
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const int n = secure.receiveBytes(buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    request.append(buffer, static_cast<std::size_t>(n));
                }
                const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                secure.sendBytes(answer.data(), static_cast<int>(answer.size()));
                secure.shutdown();
            } catch (const Poco::Exception&) {
                // The client refused the certificate.
            }
        }
    }

    Poco::Net::Context::Ptr context;
    Poco::Net::ServerSocket listener;
    const ThreadSignaller& signaller;
    std::atomic<bool> running{true};
    std::atomic<int> handshakes{0};
    std::thread worker;
};

} // namespace GAFTest
