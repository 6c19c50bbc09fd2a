// Two soccer clients, the built program run headless from deliverable/, play
// the sample's loopback match against the match server stand-in and the
// loopback clock server of this process: entry, start-load, ready, start,
// client A's master event replayed by its ghost on client B at the event's
// trigger date, an in-game status, the end of the game.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "golara/src/common/GolaraStartLoadingMessage.h"
#include "golara/src/common/IngameStatus.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/LoopbackClockServer.h"
#include "library/dev/src/nfw/testing/MatchServerStub.h"
#include "library/dev/src/testsupport/TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kAvatarA = 101;
constexpr std::uint32_t kAvatarB = 102;
// How far ahead of the server's clock the match starts: both clients are
// synchronised and loaded by then.
constexpr std::uint64_t kStartLeadMs = 1500;

// One client program with its own home, runtime folder and output pipe.
class ClientProcess
{
public:
    ClientProcess(const std::string& name, const TST::TempDir& root, const std::string& configuration,
                  const std::string& startScript)
    {
        home = root.MakeDir(name);
        const std::string config = root.WriteFile(name + "/override.cfg", configuration);
        const std::string script = root.WriteFile(name + "/start.lua", startScript);
        std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                        "Brisk_START_GAME=Golara", "HOME=" + home, "XDG_RUNTIME_DIR=" + home,
                                        "XDG_DATA_HOME=" + home};
        if (const char* path = std::getenv("PATH"))
            env.push_back(std::string("PATH=") + path);
        std::vector<std::string> args = {GOLARA_CLIENT_PATH, std::string("--passphrase=") + GOLARA_LAUNCH_PASSPHRASE,
                                         "--nomenu", "--overridecfg=" + config, "--run-script-at-start=" + script};
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addchdir_np(&actions, GOLARA_DELIVERABLE_DIR);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);
        if (posix_spawn(&pid, GOLARA_CLIENT_PATH, &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        output = fds[0];
        fcntl(output, F_SETFL, O_NONBLOCK);
    }

    ~ClientProcess()
    {
        if (pid > 0 && status < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }

    bool Started() const { return pid > 0; }

    // Reads what is there without waiting; notes the exit once it came.
    void Poll()
    {
        char buffer[4096];
        for (ssize_t n; output >= 0 && (n = read(output, buffer, sizeof buffer)) > 0;)
            log.append(buffer, static_cast<std::size_t>(n));
        int raw = 0;
        if (pid > 0 && status < 0 && waitpid(pid, &raw, WNOHANG) == pid)
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }

    bool Has(const std::string& text) const { return log.find(text) != std::string::npos; }
    // The rest of the first line holding `text`, after it; empty without one.
    std::string After(const std::string& text) const
    {
        const std::size_t at = log.find(text);
        if (at == std::string::npos)
            return std::string();
        const std::size_t from = at + text.size();
        return log.substr(from, log.find('\n', from) - from);
    }
    bool Exited() const { return status >= 0; }
    int Status() const { return status; }
    const std::string& Log() const { return log; }

private:
    std::string home;
    pid_t pid = -1;
    int output = -1;
    int status = -1;
    std::string log;
};

std::string StartLoadBody()
{
    Golara::StartLoadingMessage record;
    record.AddHumanPosition(kAvatarA, 0);
    record.AddHumanPosition(kAvatarB, 1);
    record.nbrPlayer = 2;
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    record.serialize(ar, 0);
    const NET::Data data = NET::Serializer::GetData(ar);
    return std::string(data.GetBytes(), data.GetSize());
}

// A running match of the two avatars: 2-1, not paused.
std::string StatusBody()
{
    Golara::IngameStatus status;
    status.state = 1;
    status.isGamePaused = false;
    status.SetMainScore(2, 1);
    status.AddAvatar(kAvatarA);
    status.AddAvatar(kAvatarB);
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    status.serialize(ar, 0);
    const NET::Data data = NET::Serializer::GetData(ar);
    return std::string(data.GetBytes(), data.GetSize());
}

// The network layer's protocols come before the stub's listening socket.
struct NetworkFirst
{
    NetworkFirst() { NET::Initialize(); }
};

class LoopbackMatchTest : public ::testing::Test, private NetworkFirst
{
protected:
    std::string Configuration(std::uint32_t avatarId) const
    {
        return "[Server]\nName = 127.0.0.1\nPort = " + std::to_string(stub.GetAddress().get_port_number()) +
               "\nTimeServerName = 127.0.0.1\nTimeServerPort = " +
               std::to_string(clockServer.GetAddress().get_port_number()) +
               "\nAvatarId = " + std::to_string(avatarId) + "\n";
    }

    // `options`: more fields of the sample's SampleLoopback table.
    static std::string StartScript(const char* role, const std::string& options = "")
    {
        return std::string("SampleLoopback = {role = \"") + role + "\"" + options + "}\n";
    }

    // Runs the stub and reads both clients until `done` or the time-out.
    bool PumpUntil(const std::function<bool()>& done, int seconds)
    {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (Clock::now() > end)
                return false;
            ACE_Time_Value wait(0, 5000);
            reactor.handle_events(&wait);
            stub.HandleQueuedMessages();
            for (ClientProcess* client : {a.get(), b.get()})
                client->Poll();
        }
        return true;
    }

    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NFWTEST::MatchServerStub stub{&reactor};
    NETTEST::LoopbackClockServer clockServer{true};
    TST::TempDir root;
    std::unique_ptr<ClientProcess> a;
    std::unique_ptr<ClientProcess> b;

    // The whole match, every check included.
    void PlayMatch(const std::string& bOptions);
};

// `bOptions`: client B's part of the sample's options.
void LoopbackMatchTest::PlayMatch(const std::string& bOptions)
{
    stub.StartBallMatch(2, StartLoadBody());
    stub.SetClock(&NETTEST::LoopbackClockServer::GetTime, kStartLeadMs);
    a = std::make_unique<ClientProcess>("a", root, Configuration(kAvatarA), StartScript("A"));
    b = std::make_unique<ClientProcess>("b", root, Configuration(kAvatarB), StartScript("B", bOptions));
    ASSERT_TRUE(a->Started() && b->Started());

    const std::string replayed = "sample: ghost replayed remote master event at ";
    const bool played = PumpUntil([&] { return b->Has(replayed) || a->Exited() || b->Exited(); }, 150);
    ASSERT_TRUE(played && b->Has(replayed)) << "A:\n" << a->Log() << "\nB:\n" << b->Log();

    stub.SendIngameStatus(StatusBody());
    stub.SendGameFinished();
    EXPECT_TRUE(PumpUntil([&] { return a->Exited() && b->Exited(); }, 60));

    for (auto* client : {a.get(), b.get()}) {
        const std::uint32_t id = client == a.get() ? kAvatarA : kAvatarB;
        const std::string& log = client->Log();
        SCOPED_TRACE(log);
        EXPECT_TRUE(client->Has("[Network] Start received for avatar: " + std::to_string(id)));
        EXPECT_TRUE(client->Has("sample: ingame status paused false score 2 1"));
        EXPECT_TRUE(client->Has("sample: match end"));
        EXPECT_EQ(client->Status(), 0);
    }

    // B's frame that replays the event is the first whose end of loop is past
    // A's trigger date.
    double trigger = 0, replayAt = 0, frame = 0;
    ASSERT_EQ(std::sscanf(a->After("sample: master event sent _triggerDate ").c_str(), "%lf", &trigger), 1);
    ASSERT_EQ(std::sscanf(b->After(replayed).c_str(), "%lf frame %lf", &replayAt, &frame), 2);
    RecordProperty("trigger", std::to_string(trigger));
    RecordProperty("replay", std::to_string(replayAt));
    RecordProperty("frame", std::to_string(frame));
    // Printed with three decimals.
    EXPECT_GE(replayAt, trigger - 0.001);
    EXPECT_LE(replayAt - trigger, frame + 0.001) << "trigger " << trigger << " replay " << replayAt;
}

TEST_F(LoopbackMatchTest, TwoClientsPlayOneMatchAndTheGhostReplaysTheMasterEventOnTime)
{
    PlayMatch("");
    EXPECT_FALSE(b->Has("sample: avatar event waits for its ghost"));
}

// A kicks 500 ms after the start; B makes its ghost only 800 ms after it, the
// event waits for it and is still replayed at its date (1000 ms after the kick).
TEST_F(LoopbackMatchTest, AnEventBeforeTheGhostWaitsForItAndKeepsItsDate)
{
    PlayMatch(", agentsAfter = 800");
    EXPECT_TRUE(b->Has("sample: avatar event waits for its ghost")) << b->Log();
}

} // namespace
