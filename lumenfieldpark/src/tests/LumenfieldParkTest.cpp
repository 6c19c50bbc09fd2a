// Starts the built client headless in a scratch folder and ends it from
// outside, the way a user's other programs do.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "arbor/src/quillon/QuillonDdeName.h"
#include "platform/window/CommandChannel.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Owns one client process, its scratch folder and the test's ends of two pipes. If any step of the
// set-up fails, pid stays -1, so a test asserts Started() before anything else. Constructor and
// destructor also change XDG_RUNTIME_DIR of the test process, so the tests keep one client alive
// at a time.
class RunningClient
{
public:
    explicit RunningClient(const std::vector<std::string>& arguments = {"--passphrase", LUMEN_LAUNCH_PASSPHRASE},
                           const std::vector<std::string>& extraEnvironment = {},
                           const std::string& configuration = "[General]\nTitle = Brisk\nProduct = Brisk\n")
    {
        // A writable array, because mkdtemp replaces the X's in place with the name it has chosen.
        char pattern[] = "/tmp/lumen-client-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder = pattern;
        mkdir((folder + "/runtime").c_str(), 0700);
        mkdir((folder + "/data").c_str(), 0700);
        // The data directory is the one holding the client's configuration.
        if (FILE* config = std::fopen((folder + "/brisk.cfg").c_str(), "w")) {
            std::fputs(configuration.c_str(), config);
            std::fclose(config);
        }
        // The command socket lives in the runtime folder: the test's own.
        setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);

        // The whole environment of the client: nothing else is inherited from the test. The dummy
        // drivers let it run without a display or sound device. Its runtime folder equals the one
        // just set for the test process, which is how both sides find the same command socket.
        std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                        "XDG_RUNTIME_DIR=" + folder + "/runtime",
                                        "XDG_DATA_HOME=" + folder + "/data", "HOME=" + folder};
        if (const char* path = std::getenv("PATH"))
            env.push_back(std::string("PATH=") + path);
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        // These pointers lead into the strings of env, so env must not change from here until the
        // spawn. A null pointer ends the list.
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);

        int fds[2];
        int silent[2];
        // Close-on-exec keeps the four pipe ends themselves out of the client. The duplicates made
        // on 0, 1 and 2 below do not carry the flag and stay open.
        if (pipe2(fds, O_CLOEXEC) != 0 || pipe2(silent, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both streams: the usage goes to standard output, the log to standard error.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        // Standard input is a pipe that stays open and never says a word.
        posix_spawn_file_actions_adddup2(&actions, silent[0], 0);
        // The client starts in the scratch folder and so finds brisk.cfg there. The change of
        // folder comes before the program is executed, so a relative client path would be looked
        // up from the scratch folder.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        std::vector<std::string> args = {LUMEN_CLIENT_PATH};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        // posix_spawn returns an error number and may leave pid undefined on failure, hence the
        // explicit -1.
        if (posix_spawn(&pid, LUMEN_CLIENT_PATH, &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the test's copy of the write end still open, the pipe would not report its end when
        // the client exits, and ReadToEnd would run to its deadline.
        close(fds[1]);
        close(silent[0]);
        output = fds[0];
        input = silent[1];
    }

    ~RunningClient()
    {
        // A client already reaped by WaitForExit must not be signalled, as its pid may belong to
        // another process by now. One that still runs is killed and reaped before its folder is
        // removed.
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            close(output);
        if (input >= 0)
            close(input);
        if (!folder.empty())
            std::system(("rm -rf '" + folder + "'").c_str());
        unsetenv("XDG_RUNTIME_DIR");
    }

    bool Started() const { return pid > 0; }

    // Reads the client's log until a line holds `text`.
    bool WaitForLine(const std::string& text, int seconds = 30)
    {
        // Lines are used up: each one read moves to the log and is not searched again by a later
        // call. Waits for several lines must therefore follow the order in which the client prints
        // them. Other lines in between are skipped, and the text may stand anywhere in a line. The
        // result is false on time-out or when the output has ended.
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            // Goes through all complete lines already read before asking for more. An unfinished
            // last line stays in pending.
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                log += line + "\n";
                if (line.find(text) != std::string::npos)
                    return true;
            }
            if (!ReadSome(100))
                return false;
        }
        return false;
    }

    // The exit code, or -1 when the client has not ended in time.
    int WaitForExit(int seconds = 30)
    {
        // Polls without blocking, so that the deadline holds. A client ended by a signal gives 128
        // plus its number, 143 for SIGTERM, so dying from the signal cannot pass for a clean 0.
        // The process is reaped on success, so a second call would find nothing and return -1.
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // Also empties the pipe. A client that logs a lot would otherwise block on a full pipe
            // and not reach its exit. The text waits in pending, where WaitForLine can still find
            // it.
            ReadSome(20);
        }
        return -1;
    }

    // Repeats the command while no server answers, as the client may not serve its socket yet. Any
    // other result ends the loop at once, so a command that was answered is not sent twice. After
    // 20 seconds the result is still NoServer.
    WND::CommandResult SendUntilServed(const std::string& command)
    {
        WND::CommandResult result = WND::CommandResult::NoServer;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            result = WND::SendCommand(Arbor::kQuillonDdeApplicationName, "System", command);
            if (result != WND::CommandResult::NoServer)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return result;
    }

    // Everything the client wrote, once it has closed its output.
    const std::string& ReadToEnd(int seconds = 30)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline && ReadSome(100)) {
        }
        // Takes the unfinished last line as well. Nothing is left for WaitForLine afterwards, so
        // this call belongs at the end of a test.
        log += pending;
        pending.clear();
        return log;
    }

    pid_t Pid() const { return pid; }
    const std::string& Log() const { return log; }

private:
    // False once the client has closed its output.
    bool ReadSome(int timeoutMs)
    {
        pollfd p{output, POLLIN, 0};
        // A time-out counts as still open, and so does a failed poll. The callers' own deadlines
        // keep this from going on for ever.
        if (poll(&p, 1, timeoutMs) <= 0)
            return true;
        char buffer[4096];
        const ssize_t n = read(output, buffer, sizeof(buffer));
        // Once the client has exited, poll reports the hang-up and read returns 0, which is what
        // ends the callers' loops.
        if (n <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    std::string folder;
    pid_t pid = -1;
    // Set once waitpid has returned the status; from then on the pid is no longer ours to signal.
    bool exited = false;
    int output = -1;
    // The write end of the client's standard input. Closing it early would give a script that
    // reads input an end of file instead of a block.
    int input = -1;
    // Bytes read but not yet searched; complete lines move from here to the log.
    std::string pending;
    std::string log;
};

TEST(LumenfieldParkTest, QuitCommandEndsTheClientWithCodeZero)
{
    RunningClient client;
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitForLine("Created window with 1024x768 client rect")) << client.Log();
    // The window line does not promise a running command server, so the first command is repeated
    // until it is served.
    EXPECT_EQ(client.SendUntilServed("[SetForeground]"), WND::CommandResult::Acknowledged) << client.Log();
    EXPECT_EQ(client.SendUntilServed("[Quit]"), WND::CommandResult::Acknowledged) << client.Log();
    EXPECT_EQ(client.WaitForExit(), 0) << client.Log();
    // The line is still found after the exit, because the pipe keeps what was written and
    // WaitForExit has been collecting it.
    EXPECT_TRUE(client.WaitForLine("Exiting with code 0", 5)) << client.Log();
}

TEST(LumenfieldParkTest, CommandToolSendsQuit)
{
    RunningClient client;
    ASSERT_TRUE(client.Started());
    // The tool is run once, without repeats, so the server has to be up before it starts.
    ASSERT_TRUE(client.WaitForLine("Serving commands on ")) << client.Log();
    // The tool inherits the test's XDG_RUNTIME_DIR and so reaches this client. The single quotes
    // keep the shell from taking the brackets as a file pattern.
    const std::string tool = std::string(LUMEN_COMMAND_TOOL_PATH) + " '[Quit]' >/dev/null";
    EXPECT_EQ(std::system(tool.c_str()), 0);
    EXPECT_EQ(client.WaitForExit(), 0) << client.Log();
}

TEST(LumenfieldParkTest, InterruptClosesTheWindowAndEndsWithCodeZero)
{
    RunningClient client;
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitForLine("Serving commands on ")) << client.Log();
    kill(client.Pid(), SIGINT);
    // 0 shows that the interrupt was handled: a client simply killed by it would give 128 + 2 =
    // 130.
    EXPECT_EQ(client.WaitForExit(), 0) << client.Log();
}

TEST(LumenfieldParkTest, TerminationEndsTheLoopWithCodeZero)
{
    RunningClient client;
    ASSERT_TRUE(client.Started());
    // The switch is logged before the server line; asking for them the other way round would use
    // up the line looked for second.
    ASSERT_TRUE(client.WaitForLine("Switching initializer (Quillon)")) << client.Log();
    ASSERT_TRUE(client.WaitForLine("Serving commands on ")) << client.Log();
    kill(client.Pid(), SIGTERM);
    EXPECT_EQ(client.WaitForExit(), 0) << client.Log();
    EXPECT_TRUE(client.WaitForLine("Exiting with code 0", 5)) << client.Log();
}

// A script file for --run-script-at-start, removed with the object.
class StartScript
{
public:
    // Path() is empty when the file could not be made or written in full, so a test checks it
    // before passing it on.
    explicit StartScript(const std::string& text)
    {
        char pattern[] = "/tmp/lumen-script-XXXXXX.lua";
        // The 4 is the length of ".lua", which mkstemps leaves in place behind the X's.
        const int fd = mkstemps(pattern, 4);
        if (fd < 0)
            return;
        path = pattern;
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (!written)
            path.clear();
    }
    ~StartScript()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
    const std::string& Path() const { return path; }

private:
    std::string path;
};

// Scripts the stop request cannot interrupt: a blocking read, a finaliser
// (Lua runs no hooks there), a long native call. The client still ends
// within 5 s of SIGTERM with code 0, naming the script it was stuck in.
TEST(LumenfieldParkTest, TerminationEndsTheClientWhateverTheScriptDoes)
{
    const struct
    {
        const char* name;
        const char* script; // says "stuck" and gets stuck at line 2
        const char* place;  // after the script's path
    } rows[] = {
        {"blocked in io.read on a silent input", "print('stuck')\nio.read()\n", ":2 in 'read'"},
        {"looping in a finaliser",
         "getmetatable(newproxy(true)).__gc = function() print('stuck')\n while true do end end\n"
         "collectgarbage() collectgarbage()\n",
         ":2)"},
        // The stop hook's error calls the handler from inside the hook,
        // where Lua runs no further hooks.
        {"looping in an xpcall error handler", "print('stuck')\nxpcall(error, function() while true do end end)\n", ":2)"},
        {"backtracking in string.find", "print('stuck')\nstring.find(string.rep('a', 100000), string.rep('a*', 20) .. 'b')\n",
         ":2 in 'find'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the client and so removed after it: the file exists for as long as the
        // client runs.
        const StartScript script(row.script);
        ASSERT_FALSE(script.Path().empty());
        RunningClient client({"--passphrase", LUMEN_LAUNCH_PASSPHRASE, "--run-script-at-start", script.Path()});
        ASSERT_TRUE(client.Started());
        // Without this wait the signal could arrive before the script runs, and the test would
        // show an ordinary stop.
        ASSERT_TRUE(client.WaitForLine("stuck")) << client.Log();
        const auto start = Clock::now();
        kill(client.Pid(), SIGTERM);
        // Waits up to 10 seconds although 5 is the limit, so a client that is merely late still
        // shows its exit code, and the next line reports the delay by itself.
        EXPECT_EQ(client.WaitForExit(10), 0) << client.Log();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        // The line about the stuck script is among the last ones written, so the output is read to
        // its end before the search.
        client.ReadToEnd();
        EXPECT_NE(client.Log().find("Still running 3000 ms after the stop request (script at " + script.Path() +
                                    row.place),
                  std::string::npos)
            << client.Log();
    }
}

// A user who will not wait for the deadline asks again: the client ends at once.
TEST(LumenfieldParkTest, ASecondTerminationExitsAtOnce)
{
    const StartScript script("print('stuck')\nio.read()\n");
    ASSERT_FALSE(script.Path().empty());
    RunningClient client({"--passphrase", LUMEN_LAUNCH_PASSPHRASE, "--run-script-at-start", script.Path()});
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitForLine("stuck")) << client.Log();
    kill(client.Pid(), SIGTERM);
    // The first signal must have been taken up before the second is sent; otherwise the two could
    // be handled together.
    ASSERT_TRUE(client.WaitForLine("Stop requested: a second request exits at once")) << client.Log();
    // A different signal on purpose: an interrupt after a termination counts as the second request
    // too.
    kill(client.Pid(), SIGINT);
    EXPECT_EQ(client.WaitForExit(10), 0) << client.Log();
    client.ReadToEnd();
    EXPECT_NE(client.Log().find("Second stop request: exiting at once"), std::string::npos) << client.Log();
    // That line comes 3000 ms after a stop request, so its absence shows the client did not wait
    // for the deadline.
    EXPECT_EQ(client.Log().find("Still running"), std::string::npos) << client.Log();
}

TEST(LumenfieldParkTest, UnknownStartGameFallsBackToQuillon)
{
    RunningClient client({"--passphrase", LUMEN_LAUNCH_PASSPHRASE}, {"Brisk_START_GAME=Nope"});
    ASSERT_TRUE(client.Started());
    // The refused name and the fallback are logged in this order, and the client then comes up as
    // usual.
    ASSERT_TRUE(client.WaitForLine("Requesting unknown game initializer (Nope), ignoring")) << client.Log();
    ASSERT_TRUE(client.WaitForLine("Switching initializer (Quillon)")) << client.Log();
    ASSERT_TRUE(client.WaitForLine("Serving commands on ")) << client.Log();
    kill(client.Pid(), SIGINT);
    EXPECT_EQ(client.WaitForExit(), 0) << client.Log();
}

TEST(LumenfieldParkTest, CommandServerStartsOnRequest)
{
    RunningClient client({"--passphrase", LUMEN_LAUNCH_PASSPHRASE, "--startcommandserver"});
    ASSERT_TRUE(client.Started());
    // The display component opens the window before the engine starts its server.
    ASSERT_TRUE(client.WaitForLine("Serving commands on ")) << client.Log();
    ASSERT_TRUE(client.WaitForLine("Command server listening on port ")) << client.Log();
    kill(client.Pid(), SIGTERM);
    EXPECT_EQ(client.WaitForExit(), 0) << client.Log();
}

TEST(LumenfieldParkTest, StartGameExitEndsWithCodeZero)
{
    // The empty list replaces the default arguments, so no pass phrase is given. Even so the run
    // ends with 0 and not with the 69 of an ordinary start without one.
    RunningClient client({}, {"Brisk_START_GAME=Exit"});
    ASSERT_TRUE(client.Started());
    EXPECT_EQ(client.WaitForExit(), 0) << client.Log();
    EXPECT_TRUE(client.WaitForLine("Exiting with code 0", 5)) << client.Log();
}

// The script given on the command line runs once everything is up; the
// switch it asks for happens after the frame.
TEST(LumenfieldParkTest, StartGameExitFromTheStartScriptEndsWithCodeZero)
{
    char pattern[] = "/tmp/lumen-script-XXXXXX.lua";
    const int fd = mkstemps(pattern, 4);
    ASSERT_GE(fd, 0);
    const std::string script = "StartGame(\"Exit\")\n";
    ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(fd);
    RunningClient client({"--passphrase", LUMEN_LAUNCH_PASSPHRASE, "--run-script-at-start", pattern});
    ASSERT_TRUE(client.Started());
    // No signal or command is sent, so only the script's StartGame call can end the client.
    EXPECT_EQ(client.WaitForExit(), 0) << client.Log();
    EXPECT_TRUE(client.WaitForLine("Switching initializer (Exit)", 5)) << client.Log();
    unlink(pattern);
}

// Every component is dropped, so no engine exists after the first switch.
TEST(LumenfieldParkTest, FirstTimeInitEndsWithCodeOne)
{
    RunningClient client({"--firsttimeinit"});
    ASSERT_TRUE(client.Started());
    EXPECT_EQ(client.WaitForExit(), 1) << client.Log();
    EXPECT_TRUE(client.WaitForLine("Exiting with code 1", 5)) << client.Log();
}

// The launcher's pass phrase is required: without it the fatal box ends the client.
TEST(LumenfieldParkTest, MissingPassPhraseEndsWithCodeSixtyNine)
{
    // Spelled out as a vector, since bare braces could also be read as a client to copy from.
    RunningClient client(std::vector<std::string>{});
    ASSERT_TRUE(client.Started());
    // 69 sets this apart from the 74 that main returns after an exception.
    EXPECT_EQ(client.WaitForExit(), 69) << client.Log();
}

// Without a display the help goes to standard error once, whole.
TEST(LumenfieldParkTest, HelpIsPrintedOnce)
{
    RunningClient client({"-h"});
    ASSERT_TRUE(client.Started());
    EXPECT_EQ(client.WaitForExit(), 0);
    const std::string& output = client.ReadToEnd();
    // Plain lines, as any program's usage, not the logger's.
    EXPECT_NE(output.find("Allowed options:\n  -h [ --help ]"), std::string::npos) << output;
    // The logger would put its "Help: " in front, so this text would mean that the help had gone
    // through the log.
    EXPECT_EQ(output.find("Help: Allowed options:"), std::string::npos) << output;
    for (const char* option : {"--passphrase", "--nosound", "--run-script-at-start"}) {
        SCOPED_TRACE(option);
        const std::string::size_type first = output.find(option);
        // Needed before the comparison: for a missing option find and rfind both give npos and
        // would agree.
        EXPECT_NE(first, std::string::npos) << output;
        EXPECT_EQ(first, output.rfind(option)) << output;
    }
}

TEST(LumenfieldParkTest, InvalidDownloadUrlFormatIsFatalAndNamed)
{
    // This configuration replaces the default one as a whole. The pass phrase is given, so the 69
    // below comes from the download format.
    RunningClient client({"--passphrase", LUMEN_LAUNCH_PASSPHRASE}, {},
                         "[General]\nTitle = Brisk\n[Server]\nDomain = example.test\n"
                         "DownloadUrlFormat = \"http://dl.%1%/%3%/\"\n");
    ASSERT_TRUE(client.Started());
    EXPECT_EQ(client.WaitForExit(), 69);
    const std::string& output = client.ReadToEnd();
    // The message must repeat the configured value in full. The reason after the last colon is
    // left unchecked.
    EXPECT_NE(output.find("Error: Invalid [Server] DownloadUrlFormat \"http://dl.%1%/%3%/\": "), std::string::npos)
        << output;
}

} // namespace
