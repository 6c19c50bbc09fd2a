// online-hub-demo [--frames N] [--refuse]
// The online start of a game module against fakes on 127.0.0.1: a real-time
// server and a back end at ephemeral ports, a temporary brisk.cfg pointing at
// them and a CityZone.cfg of two zones. Runs the online framework's start-up
// component, the hub's Initialize and Connect, one GetQuest(7) through the
// hub's quest client and N frames 20 ms apart (100 by default), and prints
// what each step gave. Log lines of INFO and above are echoed as "log: ...".
// With --refuse nothing listens for the real-time connection. Exit 0 when
// connected and the quest came back, 1 otherwise, 2 for a usage error.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <ace/INET_Addr.h>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/ServerConfigComponent.h"
#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "library/dev/src/onlineframework/Initializer.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

// INFO and above, as "log: " and the message.
class EchoAppender : public log4cxx::AppenderSkeleton
{
public:
    void close() override {}
    // The append method builds the whole line itself, so no layout is needed.
    bool requiresLayout() const override { return false; }

protected:
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override
    {
        if (!event->getLevel()->isGreaterOrEqual(log4cxx::Level::getInfo()))
            return;
        std::string text;
        log4cxx::helpers::Transcoder::encode(event->getMessage(), text);
        // Keeps log lines from different threads apart. The program's own prints do not take this
        // lock.
        std::lock_guard<std::mutex> lock(mutex);
        std::cout << "log: " << text << std::endl;
    }

private:
    std::mutex mutex;
};

// Serves only as the holder of the options and the server configuration that the hub reads; there
// is no game engine behind it.
class DemoInitializer : public GAF::GameInitializer
{
public:
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
};

bool WriteText(const std::string& path, const std::string& text)
{
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed first, whether or not the write was complete. Buffered data may fail to
    // reach the disk only at this point, so the result of the close counts too.
    return std::fclose(file) == 0 && written;
}

// A folder of its own, gone with the object.
class DemoFolder
{
public:
    DemoFolder()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array. On failure
        // the path stays empty, which Run checks.
        char pattern[] = "/tmp/online-hub-demo-XXXXXX";
        if (::mkdtemp(pattern))
            path = pattern;
    }
    ~DemoFolder()
    {
        if (path.empty())
            return;
        // rmdir removes only an empty folder, so each file the demo writes must be named here.
        for (const char* name : {"brisk.cfg", "CityZone.cfg"})
            std::remove((path + "/" + name).c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
};

int Run(int frames, bool refuse)
{
    JavaNET::Testing::FakeBackEnd backEnd("/demo/net/perform");
    // The explicit length of 12 keeps the zero bytes; built from the literal alone, the string
    // would end at the first one.
    backEnd.SetAnswer("QLB", 1, JavaNET::Testing::BackEndAnswer::Reply(std::string("\0\0\0\0\x07\0\0\0\0\0\0\0", 12)));
    // Left empty with --refuse, so no server object is created at all.
    std::optional<OnlineFramework::Testing::FakeRealTimeServer> server;
    unsigned short serverPort = 0;
    if (refuse) {
        serverPort = OnlineFramework::Testing::ClosedLoopbackPort();
    } else {
        server.emplace();
        serverPort = server->GetPort();
    }

    DemoFolder folder;
    // Written only now because the ports are known once the fakes are running.
    const std::string config = "[Server]\nName=127.0.0.1\nPort=" + std::to_string(serverPort) +
                               "\nBaseUrl=\"http://127.0.0.1:" + std::to_string(backEnd.GetPort()) + "/demo\"\n";
    // The checks stop at the first failure, so an empty folder path never leads to a write at the
    // root. The change of directory matters for CityZone.cfg, whose path is not handed to anyone,
    // unlike that of brisk.cfg.
    if (folder.path.empty() || !WriteText(folder.path + "/brisk.cfg", config) ||
        !WriteText(folder.path + "/CityZone.cfg", "[Zone]\n1=Park\n2=Beach\n") || ::chdir(folder.path.c_str()) != 0) {
        std::cerr << "online-hub-demo: cannot write its configuration\n";
        return 1;
    }
    DemoInitializer gameInitializer;
    // The options are loaded first, since the server configuration is initialised from the object
    // that holds them.
    if (!gameInitializer.GetOptions().Load(folder.path + "/brisk.cfg") ||
        !gameInitializer.GetServerConfig().Initialize(gameInitializer)) {
        std::cerr << "online-hub-demo: cannot read its configuration\n";
        return 1;
    }

    OnlineFramework::Initializer component;
    if (!component.Initialize(gameInitializer))
        return 1;
    std::cout << "initializer: " << component.GetName() << std::endl;
    // The pointer is used straight away, so the hub must exist by now; the component's Initialize
    // therefore comes first.
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    // Set before Initialize and Connect, so that both work with the temporary configuration.
    hub->SetConfiguration(&gameInitializer);
    hub->Initialize();
    std::cout << "zones: " << hub->GetZoneNames().size() << std::endl;

    // Stays 1 unless the quest arrives, so a refused connection needs no assignment of its own.
    int status = 1;
    if (!hub->Connect()) {
        std::cout << "connect: false" << std::endl;
    } else {
        std::cout << "connect: true 127.0.0.1:" << hub->GetChosenServerAddress().get_port_number() << std::endl;
        std::cout << "back end: direct host " << hub->GetJavaHost() << " port " << hub->GetJavaPort() << " path "
                  << hub->GetJavaPath() << std::endl;
        // Empty means that no callback has run yet, which the waiting loop and the final print
        // rely on. Each callback writes a text with a different start, and the exit status is read
        // from that start.
        std::string quest;
        hub->GetQuestClient().GetQuest(
            7,
            [&](const JavaNET::QuestService::Quest& q) {
                quest = "quest " + std::to_string(q.id) + ", " + std::to_string(q.details.size()) + " details";
            },
            [&](int category, int code, const std::string& text) {
                quest = "error " + std::to_string(category) + " " + std::to_string(code) + " " + text;
            },
            [&] { quest = "time-out"; });
        // The default of 100 frames takes about two seconds; all frames run even if the answer
        // comes early.
        for (int frame = 0; frame < frames; ++frame) {
            hub->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::cout << "frames: " << frames << std::endl;
        // A short run may end before the answer: the hub goes on a little.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Skipped when the answer is already there, otherwise limited to ten more seconds.
        while (quest.empty() && std::chrono::steady_clock::now() < end) {
            hub->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::vector<JavaNET::Testing::BackEndRequest> requests = backEnd.GetRequests();
        // Prints the first request alone. The cast makes the command print as a number even if its
        // type is a character type.
        if (!requests.empty())
            std::cout << "back end saw: " << requests[0].requestLine << " " << requests[0].serviceCode << " "
                      << unsigned(requests[0].command) << " correlator " << requests[0].correlator << std::endl;
        std::cout << "quest: GetQuest(7) -> " << (quest.empty() ? "no answer" : quest) << std::endl;
        // Tests whether the text starts with "quest ": "quest 7, 0 details" gives 0, while
        // "time-out", an error text or no answer gives 1.
        status = quest.rfind("quest ", 0) == 0 ? 0 : 1;
    }
    // The component and the hub are released here, while the fakes, the folder and the initializer
    // still exist; those go when the function returns.
    component.Release();
    OnlineFramework::OnlineClient::ReleaseInstance();
    return status;
}

} // namespace

const char* const kUsage = "usage: online-hub-demo [--frames N] [--refuse]\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    int frames = 100;
    bool refuse = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--refuse") {
            refuse = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            // Text after the digits, as in "12x", is refused. A number too large for long comes
            // back as the largest long and fails the upper limit, so the cast to int below cannot
            // overflow.
            if (!end || *end != '\0' || value < 0 || value > 100000) {
                std::cerr << "online-hub-demo: --frames takes a number from 0 to 100000\n";
                return 2;
            }
            frames = static_cast<int>(value);
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    SYS::Initialize();
    const log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    // Done after SYS::Initialize, so the echo replaces whatever appenders the root logger has by
    // then and each line is printed by it alone.
    root->removeAllAppenders();
    root->addAppender(std::make_shared<EchoAppender>());
    root->setLevel(log4cxx::Level::getInfo());
    // An exception from the run becomes a message and exit code 1.
    try {
        return Run(frames, refuse);
    } catch (const std::exception& error) {
        std::cerr << "online-hub-demo: " << error.what() << "\n";
        return 1;
    }
}
