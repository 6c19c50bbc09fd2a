#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "escalon/src/Escalon.h"
#include "escalon/src/EscalonLog.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"
#include "library/dev/src/testsupport/WaitUntil.h"
#include "platform/window/CommandChannel.h"

namespace {

class EscalonTest : public ::testing::Test
{
protected:
    EscalonTest()
        : runtime("XDG_RUNTIME_DIR", TST::MakePrivateRuntimeFolder().c_str()), temporary("TMPDIR", root.MakeDir("tmp").c_str()),
          lua("BRISK_ENABLE_LUA", nullptr),
          uninstall(std::make_unique<TST::ScopedEnv>("BRISK_UNINSTALL_FOLDER", root.Join("uninstall").c_str()))
    {
        Escalon::SetLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        });
    }
    ~EscalonTest() override { Escalon::SetLogSink(nullptr); }

    // No administrator rights: the uninstall folder cannot be made.
    void DropRights()
    {
        uninstall.reset();
        uninstall = std::make_unique<TST::ScopedEnv>("BRISK_UNINSTALL_FOLDER", "/proc/no-uninstall-here");
    }
    std::string Script(const std::string& name, const std::string& body) const
    {
        const std::string path = root.WriteFile(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    bool Logged(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::string AllLines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string all;
        for (const std::string& l : lines)
            all += l;
        return all;
    }
    static uint16_t Send(const std::string& command)
    {
        uint16_t status = 0;
        EXPECT_EQ(WND::CommandResult::Acknowledged,
                  WND::SendCommand(Escalon::kServiceName, Escalon::kTopic, command, 10000, status));
        return status;
    }

    TST::TempDir root;
    TST::ScopedEnv runtime;
    TST::ScopedEnv temporary;
    TST::ScopedEnv lua;
    std::unique_ptr<TST::ScopedEnv> uninstall;
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST_F(EscalonTest, ReadsCommandsOptionsAndSecrets)
{
    bool hide = false;
    std::string directory;
    EXPECT_EQ("setup /S", Escalon::ParseOptions("/hide /DIR \"/opt/my games\" setup /S", hide, directory));
    EXPECT_TRUE(hide);
    EXPECT_EQ("/opt/my games", directory);
    hide = false;
    directory.clear();
    EXPECT_EQ("/HIDEx", Escalon::ParseOptions("/HIDEx", hide, directory));
    EXPECT_FALSE(hide);
    EXPECT_EQ(std::string(260, 'd'), (Escalon::ParseOptions("/DIR " + std::string(300, 'd') + " x", hide, directory), directory));

    Escalon::Command command;
    ASSERT_TRUE(Escalon::ParseCommand("/nsis \"/my dir\" inst /S", command));
    EXPECT_TRUE(command.nsis);
    EXPECT_EQ("/my dir/inst", command.program);
    EXPECT_EQ(" /NCRC /S", command.parameters);
    ASSERT_TRUE(Escalon::ParseCommand("\"/a b/Launcher\" /ADMIN 12", command));
    EXPECT_EQ("/a b/Launcher", command.program);
    EXPECT_EQ("/ADMIN 12", command.parameters);
    EXPECT_FALSE(Escalon::ParseCommand("/NSIS onlyfolder", command));

    EXPECT_EQ(Escalon::ServiceCommand::kUserExecWait, Escalon::ParseServiceCommand("userexecwait x").kind);
    EXPECT_EQ(Escalon::ServiceCommand::kUserExec, Escalon::ParseServiceCommand("UserExec x").kind);
    EXPECT_EQ(Escalon::ServiceCommand::kUnknown, Escalon::ParseServiceCommand("UserExecWaitx").kind);

    EXPECT_EQ("UserExec \"g\" --passphrase=\"********\" --passphrase=******** x",
              Escalon::MaskSecrets("UserExec \"g\" --passphrase=\"top secret\" --passphrase=s2 x"));

    const std::vector<std::string> arguments = {"/a b/c", "", "q\"uote", "back\\slash\\", "plain"};
    EXPECT_EQ(arguments, SYS::SplitWindowsCommandLine(Escalon::JoinCommandLine(arguments)));
    EXPECT_EQ("<message ID 7 not found>", Escalon::LoadMessage(7));
}

TEST_F(EscalonTest, TheProgramEndsAtOnceWithoutCommandAndWhenRightsCannotBeHad)
{
    const std::string program = LUMEN_ESCALON_PATH;
    TST::CommandRun run = TST::RunCommand("'" + program + "' 2>&1");
    EXPECT_EQ(255, run.status);
    DropRights();
    TST::ScopedEnv off("BRISK_ENABLE_LUA", "0");
    run = TST::RunCommand("LANG=C '" + program + "' anything 2>&1");
    EXPECT_EQ(253, run.status);
    EXPECT_NE(std::string::npos, run.output.find("but User Account Control has been disabled on this computer !"));
}

TEST_F(EscalonTest, ServesCommandsWhileItsCommandRuns)
{
    const std::string done = root.Join("done");
    const std::string waiter = Script("waiter", "while [ ! -e '" + done + "' ]; do sleep 0.02; done");
    // Every program this test runs is written before the first instance
    // starts: a fork on its thread while a file is still open for writing
    // here makes that file's exec fail ("Text file busy").
    const std::string work = root.MakeDir("work dir");
    Script("work dir/exit7", "pwd > where; exit 7");
    const std::string game = root.Join("game/LumenfieldPark");
    std::filesystem::create_directories(root.Join("game"));
    std::filesystem::copy_file(LUMEN_FAKE_GAME_PATH, game);
    const std::string marker = root.Join("second-ran");
    const std::string second = Script("second", "touch '" + marker + "'");
    int exitCode = -100;
    std::thread first([&] { exitCode = Escalon::Main("\"" + waiter + "\""); });
    ASSERT_TRUE(TST::WaitUntil([&] { return Logged("Execute (open)"); }));
    ASSERT_TRUE(TST::WaitUntil([] { return std::filesystem::exists(WND::GetCommandSocketPath(Escalon::kServiceName)); }));

    EXPECT_EQ(0x8007, Send("UserExecWait /HIDE /DIR \"" + work + "\" ./exit7"));
    EXPECT_EQ(work + "\n", root.ReadFile("work dir/where"));
    EXPECT_TRUE(Logged("/HIDE"));

    EXPECT_EQ(0x80FE, Send("UserExec \"" + root.Join("missing") + "\""));
    EXPECT_EQ(0x80FF, Send("Foo"));
    EXPECT_TRUE(Logged("Box \"Foo\": Escalon invalid DDE command"));
    // Longer than the buffer: refused whole, never cut.
    EXPECT_EQ(255, Escalon::Execute("UserExecWait " + std::string(Escalon::kCommandBufferBytes, 'x')));
    EXPECT_TRUE(Logged("is longer than 4095: not run"));

    // The elevated launcher's start of the game.
    EXPECT_EQ(0x8000, Send("UserExec \"" + game + "\" --overridecfg=\"" + root.Join("launcher.cfg") +
                           "\" --passphrase=\"open sesame\""));
    ASSERT_TRUE(TST::WaitUntil([&] { return std::filesystem::exists(game + ".started"); }));
    const std::string started = root.ReadFile("game/LumenfieldPark.started");
    EXPECT_NE(std::string::npos, started.find("cwd=" + root.Join("game") + "\n"));
    EXPECT_NE(std::string::npos, started.find("--passphrase=open sesame\n"));
    EXPECT_TRUE(Logged("--passphrase=\"********\""));
    EXPECT_EQ(std::string::npos, AllLines().find("open sesame"));

    // A second instance runs its command but serves nothing.
    EXPECT_EQ(0, Escalon::Main("\"" + second + "\""));
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_TRUE(Logged("serves none"));
    EXPECT_EQ(0x8007, Send("UserExecWait \"" + root.Join("work dir/exit7") + "\""));

    root.WriteFile("done", "");
    first.join();
    EXPECT_EQ(0, exitCode);
    EXPECT_EQ(WND::CommandResult::NoServer, WND::SendCommand(Escalon::kServiceName, Escalon::kTopic, "Foo", 1000));
}

TEST_F(EscalonTest, TheInstallerFormNeedsTheStubWhenRightsAreMissing)
{
    const std::string dir = root.MakeDir("setup");
    EXPECT_EQ(Escalon::kAlreadyElevated, Escalon::Main("/NSIS " + dir + " inst /S"));

    DropRights();
    EXPECT_EQ(-1, Escalon::Main("/NSIS " + dir + " inst /S"));
    const std::string all = AllLines();
    const std::size_t open = all.find("Execute (open): \"" + root.Join("tmp/Escalon"));
    ASSERT_NE(std::string::npos, open) << all;
    EXPECT_NE(std::string::npos, all.find("/Install\" \"" + dir + "/inst\"  /NCRC /S\n", open));
    EXPECT_NE(std::string::npos, all.find("Execute (runas)", open));
    EXPECT_TRUE(Logged("The verb \"runas\" is not available"));
    // The stub's private folder went with the run.
    EXPECT_TRUE(std::filesystem::is_empty(root.Join("tmp")));
}

TEST_F(EscalonTest, TheStubRunsItsCommandWithRights)
{
    // A command named like the stub runs directly: here the stub itself,
    // written where a test can start it with rights.
    const std::string stub = root.Join("bin/Install");
    std::filesystem::create_directories(root.Join("bin"));
    {
        std::ofstream out(stub, std::ios::binary);
        out.write(reinterpret_cast<const char*>(Escalon::kInstallStub), static_cast<std::streamsize>(Escalon::kInstallStubSize));
    }
    ::chmod(stub.c_str(), 0700);
    const std::string exit5 = Script("exit5", "exit 5");
    EXPECT_EQ(5, Escalon::Main("\"" + stub + "\" \"" + exit5 + "\""));
    EXPECT_EQ(-1, Escalon::Main("\"" + stub + "\" \"" + root.Join("missing") + "\""));
}

} // namespace
