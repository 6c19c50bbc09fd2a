/*
 * Runs launcher sessions against a local HTTP server and judges them from outside: by the messages
 * the view recorded, the log, the requests the server received and the lines the started game left
 * behind. A test first arranges the surroundings, such as the version record, brisk.cfg, the
 * settings, the server's answers or environment variables, and then calls Run. Messages and
 * request counts add up over several runs in one test, so indexes and totals below follow the
 * order of the runs. Two launchers at once are tested by running the first on another thread, and
 * the download figures by driving the dialog directly.
 */
#include "launcher/src/LauncherApp.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/tests/support/TlsTestSupport.h"
#include "platform/shell/Shell.h"
#include "launcher/src/Download.h"
#include "launcher/src/LauncherDlg.h"
#include "launcher/src/Texts.h"
#include "launcher/src/tests/support/LauncherSession.h"

namespace {

using Launcher::CLauncherApp;
using LauncherTest::WaitUntil;

using LauncherAppTest = LauncherTest::SessionTest;

TEST_F(LauncherAppTest, StartsTheGameWithTheChosenServer)
{
    Run();
    EXPECT_TRUE(view.Messages().empty());
    EXPECT_EQ(log.Find("Version of "), "Version of \"" + GamePath() + "\" is 1.5\n");
    EXPECT_TRUE(log.Has("brisk.cfg or LauncherURL not found!"));
    const auto launches = server.RequestsFor("/launcher/launcher.php");
    ASSERT_EQ(launches.size(), 1u);
    // The installed version 1.5 travels as 1005, that is 1 * 1000 + 5. The language, brand and
    // reference fill the remaining parameters of the built-in address.
    EXPECT_EQ(launches[0].uri, "/launcher/launcher.php?cur=1005&lang=en-US&brand=T&ref=R");

    const std::string config = user.DataFolder() + "launcher.cfg";
    std::ifstream in(config);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.compare(0, 9, "[Server]\n"), 0) << text;
    EXPECT_NE(text.find("\nName=\"Main\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPort=\"4000\"\n"), std::string::npos) << text;

    const std::vector<std::string> started = StartedLines();
    // The game's record has three lines: its working folder, then its two arguments in the order
    // given. Later tests check just the count of 3 to tell that the game ran.
    EXPECT_EQ(started, (std::vector<std::string>{"cwd=" + program.Path(),
                                                  std::string("--passphrase=") + LUMEN_LAUNCH_PASSPHRASE,
                                                  "--overridecfg=" + config}));
    const std::string execute = log.Find("Execute: ");
    // The game gets the real passphrase, but the log line carries asterisks in its place. The
    // check after this one searches the log for the real text, so a new log line that prints the
    // command unmasked makes the test fail.
    EXPECT_EQ(execute, "Execute: \"" + GamePath() + "\" --passphrase=\"********\" --overridecfg=\"" + config + "\"\n");
    EXPECT_FALSE(log.Contains(LUMEN_LAUNCH_PASSPHRASE));

    const auto notified = server.RequestsFor("/game_started");
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].uri, "/game_started?v=1005&l=en-US&t=T&r=R&ts=20261228");
    EXPECT_TRUE(log.Has("Notify: " + server.Url("/game_started?v=1005")));
    // The chosen server is remembered.
    std::ifstream settings(user.SettingsFile());
    std::string saved((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("LastServer=main"), std::string::npos) << saved;
}

TEST_F(LauncherAppTest, WithoutAVersionRecordNothingIsRequested)
{
    // Four records that yield no usable version: nothing at all, words, a first part too large for
    // 16 bits, and all zeros. With the removed file below that makes five runs, and each must add
    // exactly one message.
    for (const char* record : {"", "one,two", "70000,1,0,0", "0,0,0,0"}) {
        WriteVersion(record);
        Run();
    }
    std::filesystem::remove(GamePath() + ".version");
    Run();
    const auto messages = view.Messages();
    ASSERT_EQ(messages.size(), 5u);
    for (const std::string& m : messages)
        EXPECT_EQ(m, "Game seems not properly installed.\r\nPlease try to reinstall it.");
    // The version is checked before anything goes over the network, so a bad installation leaves
    // no trace on the server.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));
}

TEST_F(LauncherAppTest, TheFirstArgumentIsADemoNumberOrTheModulePath)
{
    // Without a version record a run stops early with a message, which leaves the argument
    // handling as the part under test and starts no game.
    std::filesystem::remove(GamePath() + ".version");
    // An argument that is a demo number leaves the module path at its default, the Launcher in the
    // program folder.
    Run({"/DEMO3"});
    EXPECT_EQ(demoNumber, 3);
    EXPECT_EQ(modulePath, program.Join("Launcher"));
    // The file must really exist to be taken as the module path. The path tried afterwards names
    // nothing, so it is logged and the default comes back.
    const std::string other = program.WriteFile("sub/OtherLauncher", "x");
    Run({other});
    EXPECT_EQ(modulePath, other);
    EXPECT_EQ(demoNumber, 0);
    Run({"/nonexistent/Launcher"});
    EXPECT_EQ(modulePath, program.Join("Launcher"));
    EXPECT_TRUE(log.Has("Argument \"/nonexistent/Launcher\" names no program: ignored"));
    // The demo number is set by a free function and not on an app object, so it is put back to 0
    // for the tests that follow.
    Launcher::SetDemoNumber(0);
}

TEST_F(LauncherAppTest, TheLaunchAddressComesThroughIncludes)
{
    // The [Server] section is there but has no LauncherURL, so the search has to go on into the
    // included file instead of ending at the first section found.
    program.WriteFile("brisk.cfg", "[Server]\n[Include]\ninc=extra/more.cfg\n");
    // This address uses %1, %2 and %5 and leaves out %3 and %4. Insertions go by number and not by
    // position, so x receives the fifth value, 20261228.
    program.WriteFile("extra/more.cfg",
                      "[Server]\nLauncherURL=" + server.Url("/included/launcher.php?cur=%1&lang=%2&x=%5") + "\n");
    server.Serve("/included/launcher.php", LauncherXml());
    Run();
    const auto launches = server.RequestsFor("/included/launcher.php");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].uri, "/included/launcher.php?cur=1005&lang=en-US&x=20261228");
    EXPECT_FALSE(log.Has("brisk.cfg or LauncherURL not found!"));

    // A cyclic pair: the built-in address.
    program.WriteFile("brisk.cfg", "[Include]\ninc=extra/more.cfg\n");
    // The path is taken from the folder of the including file: ../brisk.cfg seen from extra/ is
    // the brisk.cfg that started the search, which closes the circle.
    program.WriteFile("extra/more.cfg", "[Include]\nback=../brisk.cfg\n");
    Run();
    EXPECT_TRUE(log.Has("brisk.cfg or LauncherURL not found!"));
    EXPECT_TRUE(log.Contains("leads back to a file being searched"));
    // The one request comes from the second run, since the first went to the included address.
    EXPECT_EQ(server.CountFor("/launcher/launcher.php"), 1u);
}

TEST_F(LauncherAppTest, ASecondLauncherActivatesTheFirstAndEnds)
{
    // The slow answer keeps the first launcher busy long enough for the second to start while it
    // still runs.
    server.ServeSlowly("/launcher/launcher.php", LauncherXml(), 10, 100);
    auto first = std::async(std::launch::async, [&] { Run(); });
    // Once the request has arrived, the first launcher is well into its session. Starting the
    // second one sooner could let it become the first instance itself.
    ASSERT_TRUE(WaitUntil([&] { return server.CountFor("/launcher/launcher.php") == 1; }));

    // The second launcher gets a view of its own, so that its messages and the first one's
    // activations are counted apart.
    LauncherTest::RecordingView secondView;
    {
        CLauncherApp second(program.Join("Launcher"), {});
        second.SetView(&secondView);
        EXPECT_EQ(second.InitInstance(), 0);
    }
    EXPECT_TRUE(log.Has("Previous instance of Launcher already running!"));
    // The first one's worker brings its window to the front.
    EXPECT_TRUE(WaitUntil([&] { return view.Activations() == 1; }));
    // The first session has to end before the final count is read, or a late request could be
    // missed. get() also passes on an exception thrown on the other thread.
    first.get();
    EXPECT_EQ(server.CountFor("/launcher/launcher.php"), 1u) << "the second one asked nothing";
    EXPECT_TRUE(secondView.Messages().empty());
}

// Another local user made the runtime folder first: it is refused with an
// ERROR naming it, and the channel moves to a private folder of the user's
// own, so that a second launcher still finds the first instead of running
// as another first one.
TEST_F(LauncherAppTest, ARuntimeFolderOfAnotherOwnerDoesNotDenyTheSingleInstance)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to make a folder of another owner";
    // XDG_RUNTIME_DIR must be set by now, as a std::string cannot be built from a null pointer.
    // The path is worked out before the variable is redirected to it below.
    const std::string foreign = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/foreign";
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    // The mode 0700 is what a private folder should have, so the owner alone is the ground for the
    // refusal.
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    const TST::ScopedEnv runtime("XDG_RUNTIME_DIR", foreign.c_str());
    // The cache folder is redirected into the program folder of the test as well, so that what is
    // written below it stays out of the real user's home.
    const TST::ScopedEnv cache("XDG_CACHE_HOME", program.Join("cache").c_str());

    server.ServeSlowly("/launcher/launcher.php", LauncherXml(), 10, 100);
    auto first = std::async(std::launch::async, [&] { Run(); });
    ASSERT_TRUE(WaitUntil([&] { return server.CountFor("/launcher/launcher.php") == 1; }));
    LauncherTest::RecordingView secondView;
    {
        CLauncherApp second(program.Join("Launcher"), {});
        second.SetView(&secondView);
        EXPECT_EQ(second.InitInstance(), 0);
    }
    EXPECT_TRUE(log.Has("Previous instance of Launcher already running!"));
    // The text can name user 0 because the test is skipped for any other user.
    EXPECT_TRUE(log.Has("ERROR: Runtime folder " + foreign + " is not private to user 0 (owner 65534, mode 0700): "
                        "refused"))
        << log.Find("ERROR");
    EXPECT_FALSE(log.Has("No single-instance channel"));
    EXPECT_TRUE(WaitUntil([&] { return view.Activations() == 1; }));
    first.get();
    EXPECT_EQ(server.CountFor("/launcher/launcher.php"), 1u) << "the second one asked nothing";
    std::error_code error;
    // Nothing may be left in the refused folder. With an error code, is_empty returns false on
    // failure, so a folder that has vanished fails the check too.
    EXPECT_TRUE(std::filesystem::is_empty(foreign, error));
}

TEST_F(LauncherAppTest, AnInterfaceFileWithEntitiesIsRefusedAsInvalid)
{
    // Entities nested ten levels deep: e0 is 10 characters and each further level repeats the one
    // below ten times, so e1 stands for 100 and e9 for 10,000,000,000. The document must be turned
    // down at its type declaration, before a reference is expanded.
    std::string nested = "<!DOCTYPE launcher [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int level = 1; level < 10; ++level) {
        nested += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            nested += "&e" + std::to_string(level - 1) + ";";
        nested += "\">";
    }
    nested += "]><launcher><interface>&e9;</interface><serverlist/></launcher>";
    program.WriteFile("brisk.cfg", "[Server]\nLauncherURL=" + server.Url("/bomb.php") + "\n");
    server.Serve("/bomb.php", nested);
    Run();
    const auto messages = view.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The user sees the same text as for malformed XML; the log alone tells the refused
    // declaration apart.
    EXPECT_EQ(messages[0], "Error while connecting to Game Launch server.\r\nThe server is experiencing some "
                           "technical problem.\r\nWe are sorry for the inconvenience.\r\nPlease try again later...");
    EXPECT_TRUE(log.Has("Launcher.xml: document type declaration refused"));
    EXPECT_FALSE(std::filesystem::exists(user.DataFolder() + "Launcher.xml")) << "a refused file stays on disk";
    EXPECT_TRUE(log.Has("Refused file \"" + user.DataFolder() + "Launcher.xml\" removed"));
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));
}

// A launch server whose certificate is refused is not "a misconfigured
// connection": the message and the log name the host and the reason.
TEST_F(LauncherAppTest, ARefusedCertificateIsNamedAsSuch)
{
    TST::TempDir certificates;
    GAFTest::TestAuthority authority(certificates);
    ASSERT_TRUE(authority.IsMade());
    // The trust store is pointed at none.pem and not at the authority that signed the server's
    // certificate, so its issuer is unknown to the client. It must be in place before the launcher
    // connects.
    const TST::ScopedEnv untrusted("SSL_CERT_FILE", certificates.Join("none.pem").c_str());
    // The raw system call gives the kernel's thread id even where the C library has no gettid
    // wrapper.
    GAFTest::ThreadSignaller signaller(static_cast<pid_t>(syscall(SYS_gettid)));
    GAFTest::SlowHandshakeServer secure(authority.Path("right.key"), authority.Path("right.pem"), signaller);
    const std::string peer = "127.0.0.1:" + std::to_string(secure.Port());
    program.WriteFile("brisk.cfg", "[Server]\nLauncherURL=https://" + peer + "/launcher.php\n");
    Run();
    const auto messages = view.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error while connecting to Game Launch server.\r\nThe secure server '127.0.0.1' could not "
                           "be trusted: unable to get local issuer certificate (certificate of localhost).\r\nMake "
                           "sure your computer's date and time are right and that no program intercepts secure "
                           "connections.");
    EXPECT_TRUE(log.Has("Certificate of " + peer +
                        " refused: unable to get local issuer certificate (certificate of localhost)"));
    EXPECT_TRUE(log.Has("Error fetching Launcher.xml!"));
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));
}

// A launch server that sends a byte now and then holds the launcher on its
// splash until the deadline of its settings, not for ever.
TEST_F(LauncherAppTest, ATricklingLaunchServerEndsAtTheDeadline)
{
    GAFTest::TrickleHttpServer trickle(50);
    // The reference site answers here, so the failure is put down to the launch server. With a
    // dead reference site the message would be text 105, as the next test shows.
    user.WriteSettings("UpdateHost=127.0.0.1:" + Port() + "\nReferenceSite=" + server.Url("/reference") +
                       "\nDownloadDeadline=1\n");
    program.WriteFile("brisk.cfg", "[Server]\nLauncherURL=" + trickle.Url("/launcher.php") + "\n");
    const auto start = std::chrono::steady_clock::now();
    Run();
    // The deadline is 1 s; the wide limit leaves room for a slow machine, and the log line checked
    // below proves that the deadline was what ended the download.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    const auto messages = view.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error while connecting to Game Launch server.\r\nThe server might be temporarily down for "
                           "maintenance.\r\nWe are sorry for the inconvenience.");
    EXPECT_TRUE(log.Has("Download of " + trickle.Url("/launcher.php") + " stopped: download from 127.0.0.1:" +
                        std::to_string(trickle.Port()) + " stopped at its deadline of 1 s"));
}

TEST_F(LauncherAppTest, UnreachableOrBrokenLaunchServers)
{
    // Four runs give messages 0 to 3: launch server dead, reference site dead as well, cut-off
    // XML, and XML without servers. The reference site stays dead for the last two, which makes no
    // difference because their download succeeds.
    const std::string dead = LauncherTest::DeadUrl("/launcher.php");
    program.WriteFile("brisk.cfg", "[Server]\nLauncherURL=" + dead + "\n");
    Run();
    user.WriteSettings("ReferenceSite=" + LauncherTest::DeadUrl("/") + "\n");
    Run();
    program.WriteFile("brisk.cfg", "[Server]\nLauncherURL=" + server.Url("/broken.php") + "\n");
    server.Serve("/broken.php", "<launcher><interface/></launch");
    Run();
    // This one is well-formed, so the parser accepts it, yet it lists no server and counts as
    // invalid all the same.
    server.Serve("/broken.php", "<launcher><interface/></launcher>");
    Run();
    const auto messages = view.Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Error while connecting to Game Launch server.\r\nThe server might be temporarily down for "
                           "maintenance.\r\nWe are sorry for the inconvenience.");
    EXPECT_EQ(messages[1], Launcher::LoadText(105));
    const std::string invalid = "Error while connecting to Game Launch server.\r\nThe server is experiencing some "
                                "technical problem.\r\nWe are sorry for the inconvenience.\r\nPlease try again later...";
    EXPECT_EQ(messages[2], invalid);
    EXPECT_EQ(messages[3], invalid);
    EXPECT_TRUE(log.Has("Error fetching Launcher.xml!"));
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));
}

TEST_F(LauncherAppTest, AnElevatedLauncherAsksEscalonFirst)
{
    // The handler may be called on another thread than the test's, so the list is guarded both
    // where it is filled and where it is read.
    std::mutex commandsMutex;
    std::vector<std::string> commands;
    WND::CommandServer escalon;
    ASSERT_TRUE(escalon.Start(CLauncherApp::kEscalonName, "system", [&](const std::string& command) -> uint16_t {
        std::lock_guard<std::mutex> lock(commandsMutex);
        commands.push_back(command);
        // With this answer no direct start follows. The answer 0, given by the second server
        // below, makes the launcher start the game itself.
        return 0x8000;
    }));
    pid_t userProcess = 0;
    // A short-lived child plays the user process. Being a child of the test, it can be checked and
    // reaped with waitpid afterwards.
    ASSERT_TRUE(Shell::StartProgram("/bin/sleep", {"0.2"}, "", &userProcess));
    Run({program.Join("Launcher"), "/ADMIN", std::to_string(userProcess)});
    EXPECT_TRUE(log.Has("Waiting for user process (" + std::to_string(userProcess) + ") to terminate"));
    int status = 0;
    // WNOHANG returns the process id if the child has already ended and 0 if it still runs, so
    // equality proves that the launcher did not go on before.
    EXPECT_EQ(waitpid(userProcess, &status, WNOHANG), userProcess) << "the launcher waited for it to end";
    const std::string config = this->user.DataFolder() + "launcher.cfg";
    EXPECT_EQ(log.Find("Escalon: "), "Escalon: UserExec \"" + GamePath() + "\" --overridecfg=\"" + config +
                                         "\" --passphrase=\"********\"\n");
    {
        std::lock_guard<std::mutex> lock(commandsMutex);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0], "UserExec \"" + GamePath() + "\" --overridecfg=\"" + config + "\" --passphrase=\"" +
                                   LUMEN_LAUNCH_PASSPHRASE + "\"");
    }
    EXPECT_FALSE(log.Has("Execute: "));
    EXPECT_EQ(server.CountFor("/game_started"), 1u);
    // A game started by mistake would need a moment to write its file, so its absence is checked
    // after a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));

    // Escalon refuses, then is gone: the direct start.
    escalon.Stop();
    ASSERT_TRUE(escalon.Start(CLauncherApp::kEscalonName, "system", [](const std::string&) -> uint16_t { return 0; }));
    Run({program.Join("Launcher"), "/ADMIN", "0"});
    EXPECT_EQ(StartedLines().size(), 3u);
    // The old record must go, or the last run would pass on the lines of the one before.
    std::filesystem::remove(StartedFile());
    escalon.Stop();
    Run({program.Join("Launcher"), "/ADMIN", "0"});
    EXPECT_EQ(StartedLines().size(), 3u);
}

} // namespace

namespace {

using ServerChoiceTest = LauncherTest::SessionTest;

TEST_F(ServerChoiceTest, WithoutATreeTheFirstServerIsChosenAndChecked)
{
    std::string xml = LauncherXml();
    const std::size_t tree = xml.find("<servertree");
    // Cuts from the start of the tag through its closing "/>", hence the + 2. The element has to
    // be present and self-closing: if it is not found, erase throws out_of_range.
    xml.erase(tree, xml.find("/>", tree) + 2 - tree);
    server.Serve("/launcher/launcher.php", xml);
    Run();
    std::ifstream in(user.DataFolder() + "launcher.cfg");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The server list alone decides here, and its first entry has neither a port nor an update
    // address. The game is still started.
    EXPECT_EQ(text, "[Server]\nName=\"Test\"\n") << "the first server, whatever the default";
    EXPECT_TRUE(log.Has("No update address: not checked"));
    EXPECT_TRUE(log.Has("Update Buttons: Start "));
    EXPECT_EQ(StartedLines().size(), 3u);
}

TEST_F(LauncherAppTest, DownloadReportsTimeTheirRoundAndMeasureTheSpeed)
{
    CLauncherApp app(program.Join("Launcher"), {});
    Launcher::CLauncherDlg dialog(app, view, server.Url("/launcher/launcher.php"), false);
    dialog.OnDownloadProgress(0, 1000);
    Launcher::SkinState state = dialog.GetSkinState();
    EXPECT_EQ(state.elapsedMs, -1);
    EXPECT_EQ(state.speed, -1) << "no speed before the first bytes";
    // The expected figures come from the clock read around each report: a
    // loaded machine may wake the test late.
    using Clock = std::chrono::steady_clock;
    const auto msBetween = [](Clock::time_point from, Clock::time_point to) {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
    };
    // The dialog reads the clock somewhere between the two readings around a report. The longest
    // possible round therefore runs from firstBefore to lastAfter, the shortest from firstAfter to
    // lastBefore.
    const Clock::time_point firstBefore = Clock::now();
    dialog.OnDownloadProgress(100, 1000);
    const Clock::time_point firstAfter = Clock::now();
    state = dialog.GetSkinState();
    EXPECT_GE(state.elapsedMs, 0) << "the first report starts the round";
    EXPECT_EQ(state.roundBytes, 0);
    EXPECT_EQ(state.speed, -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    dialog.OnDownloadProgress(300, 1000);
    // Known to be inside the first speed window only when the report came
    // less than 501 ms after the round's start.
    const bool oneWindow = msBetween(firstBefore, Clock::now()) < 501;
    if (oneWindow)
        EXPECT_EQ(dialog.GetSkinState().speed, -1) << "the speed window is shorter than 501 ms";
    // Waits until the speed window has surely passed, and makes the lower limit of 600 ms for the
    // elapsed time hold.
    while (Clock::now() - firstAfter < std::chrono::milliseconds(600))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const Clock::time_point lastBefore = Clock::now();
    dialog.OnDownloadProgress(600, 1000);
    const Clock::time_point lastAfter = Clock::now();
    state = dialog.GetSkinState();
    // The 100 bytes of the first report are the baseline and are not counted: 600 - 100 = 500.
    EXPECT_EQ(state.roundBytes, 500);
    EXPECT_GE(state.elapsedMs, 600);
    EXPECT_LE(state.elapsedMs, msBetween(firstBefore, lastAfter));
    EXPECT_GT(state.speed, 0);
    // If the report of 300 bytes came late, it may have closed a speed window of its own, and the
    // limits would not apply. Otherwise the longest time gives the lower limit and the shortest
    // the upper: 605 ms gives 826 and 600 ms gives 833 bytes per second.
    if (oneWindow) {
        // 500 bytes over the time from the first report to the last.
        EXPECT_GE(state.speed, 500 * 1000 / msBetween(firstBefore, lastAfter));
        EXPECT_LE(state.speed, 500 * 1000 / msBetween(firstAfter, lastBefore));
    }
    EXPECT_FALSE(Launcher::GetVariableText("download remaining time", state, 200).empty());
    EXPECT_NE(Launcher::GetVariableText("download instant speed", state, 200).find("/sec"), std::string::npos);
    // A new round forgets it all.
    dialog.OnDownloadProgress(0, 2000);
    state = dialog.GetSkinState();
    EXPECT_EQ(state.speed, -1);
    EXPECT_EQ(state.roundBytes, 0);
    EXPECT_TRUE(Launcher::GetVariableText("download remaining time", state, 200).empty());
    dialog.Close();
}

} // namespace

namespace {

// A game program that cannot be executed is not announced as started.
TEST_F(LauncherAppTest, AGameThatCannotStartIsNotAnnounced)
{
    // The file stays readable but loses its execute bits, so the version check passes and the
    // start itself fails. Even root cannot execute a file without such a bit.
    ASSERT_EQ(chmod(GamePath().c_str(), 0644), 0);
    Run();
    EXPECT_TRUE(log.Contains("Cannot start \"" + GamePath() + "\": Permission denied")) << log.Find("Cannot start");
    EXPECT_EQ(server.CountFor("/game_started"), 0u);
    EXPECT_FALSE(log.Contains("Notify: " + server.Url("/game_started")));
}

// A runtime folder too deep for a socket address: the single-instance
// channel moves to the short private folder with a warning, not skipped.
TEST_F(LauncherAppTest, ADeepRuntimeFolderKeepsTheSingleInstanceChannel)
{
    // 100 characters are allowed for one folder name, but with the parent path and the socket's
    // name they exceed the 108 bytes Linux has for a socket address.
    const std::string deep = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + std::string(100, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    const TST::ScopedEnv runtime("XDG_RUNTIME_DIR", deep.c_str());
    Run();
    // Just the folder part of the path is compared, so the test does not depend on the socket's
    // file name.
    EXPECT_TRUE(log.Has("WARN: Command socket path " + deep + "/")) << log.Find("WARN");
    EXPECT_FALSE(log.Has("No single-instance channel"));
    EXPECT_EQ(server.CountFor("/game_started"), 1u);
}

} // namespace
