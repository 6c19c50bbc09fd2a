// HTTPS downloads against a loopback server whose certificates come from an
// authority made for the test: the name is checked inside the handshake, also
// when signals interrupt the download thread's reads and writes.
#include "gaf/FileDownloader.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include "support/DownloadTestSupport.h"
#include "testsupport/TempDir.h"
#include "testsupport/ToolRun.h"

namespace {

using GAFTest::MakeRequest;
using GAFTest::Outcome;

// An authority and two server certificates it signed: one for this machine
// (localhost and 127.0.0.1), one for another name.
class TestAuthority
{
public:
    explicit TestAuthority(const TST::TempDir& folder) : folder(folder)
    {
        made = Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                   "-subj /CN=Test-Authority -addext basicConstraints=critical,CA:TRUE "
                   "-addext keyUsage=critical,keyCertSign,cRLSign -keyout '" +
                   Path("ca.key") + "' -out '" + Path("ca.pem") + "'") &&
               Issue("right", "localhost", "DNS:localhost,IP:127.0.0.1") &&
               Issue("wrong", "other.example", "DNS:other.example");
    }

    bool IsMade() const { return made; }
    std::string Path(const std::string& name) const { return folder.Join(name); }

private:
    bool Run(const std::string& command) { return TST::RunCommand(command + " >/dev/null 2>&1").status == 0; }

    bool Issue(const std::string& name, const std::string& commonName, const std::string& names)
    {
        {
            std::ofstream extensions(Path(name + ".ext"));
            extensions << "subjectAltName=" << names << "\n";
        }
        return Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=" + commonName +
                   " -keyout '" + Path(name + ".key") + "' -out '" + Path(name + ".csr") + "'") &&
               Run("openssl x509 -req -days 2 -in '" + Path(name + ".csr") + "' -CA '" + Path("ca.pem") +
                   "' -CAkey '" + Path("ca.key") + "' -CAcreateserial -extfile '" + Path(name + ".ext") +
                   "' -out '" + Path(name + ".pem") + "'");
    }

    const TST::TempDir& folder;
    bool made = false;
};

// Sends a harmless signal, again and again, to every download thread; the
// handler is installed without SA_RESTART, so blocked reads end with EINTR.
class ThreadSignaller
{
public:
    ThreadSignaller()
    {
        struct sigaction action = {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        sigaction(kSignal, &action, &previous);
        worker = std::thread([this] { Loop(); });
    }
    ~ThreadSignaller()
    {
        running = false;
        worker.join();
        sigaction(kSignal, &previous, nullptr);
    }

    int Sent() const { return sent; }

private:
    static constexpr int kSignal = SIGURG;

    void Loop()
    {
        while (running) {
            for (const pid_t thread : DownloadThreads()) {
                if (syscall(SYS_tgkill, getpid(), thread, kSignal) == 0)
                    ++sent;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    static std::vector<pid_t> DownloadThreads()
    {
        std::vector<pid_t> threads;
        DIR* const tasks = opendir("/proc/self/task");
        if (!tasks)
            return threads;
        while (const dirent* const entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name.rfind("GAF::FileDown", 0) == 0)
                threads.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
        }
        closedir(tasks);
        return threads;
    }

    struct sigaction previous = {};
    std::atomic<bool> running{true};
    std::atomic<int> sent{0};
    std::thread worker;
};

// A TLS server on 127.0.0.1 answering one request a connection. It starts
// each handshake only after the download threads have had a few signals, so
// that they arrive while the client waits for the server's first answer.
class SlowHandshakeServer
{
public:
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
            TST::WaitUntil([&] { return signaller.Sent() >= before + 5 || !running; });
            try {
                plain.setReceiveTimeout(Poco::Timespan(10, 0));
                Poco::Net::SecureStreamSocket secure = Poco::Net::SecureStreamSocket::attach(plain, context);
                ++handshakes;
                std::string request;
                char buffer[1024];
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

class FileDownloaderTlsTest : public ::testing::Test
{
protected:
    void SetUp() override { downloader = &GAFTest::FreshDownloader(); }
    void TearDown() override { GAFTest::ReleaseDownloader(); }

    std::shared_ptr<Outcome> Fetch(const std::string& url)
    {
        auto outcome = std::make_shared<Outcome>();
        GAF::UrlToDownload* const request = MakeRequest(url, outcome);
        request->SetTimeOut(30);
        downloader->AddDownload(request, request->GetPriority());
        EXPECT_TRUE(outcome->WaitDone(60000)) << url;
        return outcome;
    }

    GAF::FileDownloader* downloader = nullptr;
};

TEST_F(FileDownloaderTlsTest, AWrongNameIsRefusedEveryTimeEvenWhenSignalsInterruptTheHandshake)
{
    TST::TempDir folder;
    TestAuthority authority(folder);
    ASSERT_TRUE(authority.IsMade());
    const TST::ScopedEnv trusted("SSL_CERT_FILE", authority.Path("ca.pem").c_str());
    ThreadSignaller signaller;
    SlowHandshakeServer wrong(authority.Path("wrong.key"), authority.Path("wrong.pem"), signaller);
    const std::string port = std::to_string(wrong.Port());
    int refused = 0;
    for (int i = 0; i < 50; ++i) {
        // Loopback is checked like any host, by name and by address.
        const std::string url = (i % 2 ? "https://localhost:" : "https://127.0.0.1:") + port + "/page";
        const auto outcome = Fetch(url);
        EXPECT_EQ(outcome->successes, 0) << url;
        if (outcome->failures == 1 && outcome->successes == 0)
            ++refused;
    }
    EXPECT_EQ(refused, 50);
    EXPECT_GT(signaller.Sent(), 250);
}

TEST_F(FileDownloaderTlsTest, TheRightNameIsAcceptedEvenWhenSignalsInterruptTheHandshake)
{
    TST::TempDir folder;
    TestAuthority authority(folder);
    ASSERT_TRUE(authority.IsMade());
    const TST::ScopedEnv trusted("SSL_CERT_FILE", authority.Path("ca.pem").c_str());
    ThreadSignaller signaller;
    SlowHandshakeServer right(authority.Path("right.key"), authority.Path("right.pem"), signaller);
    const std::string port = std::to_string(right.Port());
    for (int i = 0; i < 20; ++i) {
        const std::string url = (i % 2 ? "https://localhost:" : "https://127.0.0.1:") + port + "/page";
        const auto outcome = Fetch(url);
        EXPECT_EQ(outcome->successes, 1) << url;
        EXPECT_EQ(outcome->content, "ok") << url;
    }
    EXPECT_EQ(right.Handshakes(), 20);
}

} // namespace
