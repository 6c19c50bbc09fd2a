#include "launcher/src/WorkerThread.h"

#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <cryptopp/files.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <gtest/gtest.h>

#include "platform/shell/Shell.h"
#include "launcher/src/LauncherDlg.h"
#include "launcher/src/PackageSignature.h"
#include "platform/nsis/tests/support/ArchiveWriter.h"
#include "launcher/src/tests/support/LauncherSession.h"

namespace {

using LauncherTest::WaitUntil;

// One publisher key for the whole program: generating takes a while.
struct Publisher
{
    Publisher()
    {
        key.GenerateRandomWithKeySize(random, 3072);
        other.GenerateRandomWithKeySize(random, 3072);
    }
    std::string Sign(const std::string& bytes, bool byOther = false)
    {
        CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA256>::Signer signer(byOther ? other : key);
        std::string signature(signer.MaxSignatureLength(), '\0');
        const std::size_t length =
            signer.SignMessage(random, reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size(),
                               reinterpret_cast<CryptoPP::byte*>(&signature[0]));
        signature.resize(length);
        return signature;
    }
    void WritePublicKey(const std::string& path)
    {
        CryptoPP::RSA::PublicKey publicKey(key);
        CryptoPP::FileSink sink(path.c_str(), true);
        publicKey.Save(sink);
    }

    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::RSA::PrivateKey key;
    CryptoPP::RSA::PrivateKey other;
};

Publisher& ThePublisher()
{
    static Publisher publisher;
    return publisher;
}

class RecordingSessionTest : public LauncherTest::SessionTest
{
protected:
    RecordingSessionTest()
    {
        const std::string keys = program.MakeDir("keys");
        ThePublisher().WritePublicKey(keys + "/publisher.der");
        user.WriteSettings("UpdateHost=127.0.0.1:" + Port() + "\nReferenceSite=" + server.Url("/reference") +
                           "\nInstallerProgram=" + LUMEN_FAKE_INSTALLER_PATH + "\nPublisherKeys=" + keys + "\n");
    }

    // A package served with its signature, listed in the feed.
    void AddPackage(const std::string& name, int to, const std::string& content, bool signedByUs = true)
    {
        server.Serve("/" + name, content);
        if (signedByUs)
            server.Serve("/" + name + ".sig", ThePublisher().Sign(content));
        items += "<item><enclosure url=\"" + server.Url("/" + name) + "\" length=\"" + std::to_string(content.size()) +
                 "\" to=\"" + std::to_string(to) + "\"/></item>";
        server.Serve("/update.php", "<rss><channel><briskupdate:notifications><update_failed>" +
                                        server.Url("/failed?name=%2&amp;code=%6") +
                                        "</update_failed><update_finished>" + server.Url("/finished?name=%2&amp;exit=%7") +
                                        "</update_finished></briskupdate:notifications>" + items + "</channel></rss>");
    }
    std::vector<std::string> Installed()
    {
        std::vector<std::string> lines;
        std::ifstream in(program.Join("installed.txt"));
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line.substr(0, line.find(' ')));
        return lines;
    }

    std::string items;
};

TEST_F(RecordingSessionTest, UpdatesAreInstalledInOrderAndTheGameStartsByItself)
{
    AddPackage("patch_1229.zip", 1229, "progress\n");
    AddPackage("patch_1230.zip", 1230, "exit=0\n");
    AddPackage("patch_1231.zip", 1231, "sleep=20\n");
    WriteVersion("1,228,0,0");
    Run();

    EXPECT_TRUE(view.Messages().empty()) << view.Messages()[0];
    EXPECT_EQ(Installed(), (std::vector<std::string>{"patch_1229.zip", "patch_1230.zip", "patch_1231.zip"}));
    std::ifstream args(program.Join("installed.txt"));
    std::string first;
    std::getline(args, first);
    EXPECT_EQ(first, "patch_1229.zip /SHOWPROGRESS /D=" + program.Path());
    EXPECT_TRUE(log.Has("Game will automatically start in 10 seconds."));
    EXPECT_TRUE(log.Has("Game starts."));
    EXPECT_TRUE(log.Has("Queuing v1.231 update "));
    EXPECT_TRUE(log.Has("Installed finished (0)"));
    EXPECT_EQ(StartedLines().size(), 3u);
    EXPECT_EQ(server.CountFor("/finished"), 3u);
    EXPECT_EQ(server.RequestsFor("/finished")[2].uri, "/finished?name=patch_1231.zip&exit=0");
    // Installed packages leave the updates folder; the feed was asked with the installed version.
    EXPECT_FALSE(std::filesystem::exists(program.Join("Updates/patch_1229.zip")));
    EXPECT_EQ(server.RequestsFor("/update.php")[0].uri, "/update.php?v=1228&l=en-US");
    EXPECT_EQ(view.Percents(), (std::vector<int>{0, 50, 100}));
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(RecordingSessionTest, AFeedWithoutItemsOnlyActivatesTheStartArea)
{
    Run();
    const std::vector<unsigned> buttons = view.Buttons();
    ASSERT_GE(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], 0u);
    EXPECT_EQ(buttons[1], 1u);
    EXPECT_TRUE(log.Has("Update Buttons: Start "));
    EXPECT_EQ(StartedLines().size(), 3u);
}

TEST_F(RecordingSessionTest, RebootAndRestartRequests)
{
    AddPackage("patch_1229.zip", 1229, "exit=194\n");
    AddPackage("patch_1230.zip", 1230, "exit=0\n");
    Run();
    EXPECT_EQ(Installed().size(), 2u);
    const std::vector<std::string> events = view.Events();
    // The buttons' update first, then the question.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "buttons 1");
    EXPECT_EQ(events.back(), "reboot");
    EXPECT_EQ(server.RequestsFor("/finished")[0].uri, "/finished?name=patch_1229.zip&exit=3010");

    // 3011: the launcher restarts (exit 2) right after its package is counted.
    EXPECT_EQ(StartedLines().size(), 3u);
    std::filesystem::remove(program.Join("installed.txt"));
    std::filesystem::remove(StartedFile());
    items.clear();
    program.WriteFile("Launcher", "#!/bin/sh\nexit 0\n");
    ::chmod(program.Join("Launcher").c_str(), 0755);
    AddPackage("patch_1231.zip", 1231, "exit=195\n");
    AddPackage("patch_1232.zip", 1232, "exit=0\n");
    Run();
    EXPECT_EQ(exitCodes, (std::vector<int>{2}));
    EXPECT_EQ(Installed(), (std::vector<std::string>{"patch_1231.zip"}));
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));
}

TEST_F(RecordingSessionTest, FailingInstallersNameTheirLogOrTheirCode)
{
    AddPackage("setup.zip", 1229, "exit=5\nlog\n");
    AddPackage("patch_1230.zip", 1230, "exit=0\n");
    Run();
    ASSERT_EQ(view.Messages().size(), 1u);
    EXPECT_EQ(view.Messages()[0], "Update 'setup.zip' could not be applied successfully !\r\nDetails can be found in file \"" +
                                      program.Join("Updates/setup.log") + "\"\r\nPlease report this problem");
    EXPECT_EQ(Installed(), (std::vector<std::string>{"setup.zip"})) << "nothing after a failure";
    EXPECT_EQ(server.CountFor("/failed"), 1u);

    std::filesystem::remove(program.Join("Updates/setup.log"));
    items.clear();
    AddPackage("patch_1229.zip", 1229, "exit=5\n");
    Run();
    ASSERT_EQ(view.Messages().size(), 2u);
    EXPECT_EQ(view.Messages()[1],
              "Update 'patch_1229.zip' could not be applied successfully !\r\nPlease report this problem (#-5)");
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));
}

TEST_F(RecordingSessionTest, APackageWithoutAnAcceptedSignatureIsNeverStarted)
{
    AddPackage("patch_1229.zip", 1229, "exit=0\n", false);
    Run();
    EXPECT_TRUE(Installed().empty());
    ASSERT_EQ(server.CountFor("/failed"), 1u);
    EXPECT_EQ(server.RequestsFor("/failed")[0].uri, "/failed?name=patch_1229.zip&code=2148204800");
    ASSERT_EQ(view.Messages().size(), 1u);
    EXPECT_EQ(view.Messages()[0].compare(0, 66, "Update 'patch_1229.zip' could not be applied successfully !\r\nPleas"), 0);
    EXPECT_NE(view.Messages()[0].find("(#-2146762496)"), std::string::npos) << view.Messages()[0];

    // Signed by a key that is not accepted, or for other bytes.
    TST::TempDir dir;
    const std::string file = dir.WriteFile("p.zip", "content");
    dir.WriteFile("other.sig", ThePublisher().Sign("content", true));
    dir.WriteFile("good.sig", ThePublisher().Sign("content"));
    dir.WriteFile("wrong.sig", ThePublisher().Sign("other content"));
    const std::string keys = program.Join("keys");
    EXPECT_EQ(Launcher::VerifyPackageSignature(file, dir.Join("good.sig"), keys), 0u);
    EXPECT_EQ(Launcher::VerifyPackageSignature(file, dir.Join("other.sig"), keys), Launcher::kTrustBadDigest);
    EXPECT_EQ(Launcher::VerifyPackageSignature(file, dir.Join("wrong.sig"), keys), Launcher::kTrustBadDigest);
    EXPECT_EQ(Launcher::VerifyPackageSignature(file, dir.Join("none.sig"), keys), Launcher::kTrustNoSignature);
    EXPECT_EQ(Launcher::VerifyPackageSignature(file, dir.Join("good.sig"), ""), Launcher::kTrustNoSignature);
}

TEST_F(RecordingSessionTest, ARunningGameKeepsTheUpdateAreaActive)
{
    std::filesystem::remove(GamePath());
    std::filesystem::copy_file("/bin/sleep", GamePath());
    pid_t game = 0;
    ASSERT_TRUE(Shell::StartProgram(GamePath(), {"10"}, "", &game));
    AddPackage("patch_1229.zip", 1229, "exit=0\n");
    Run();
    ::kill(game, SIGKILL);
    int status = 0;
    ::waitpid(game, &status, 0);
    ASSERT_EQ(view.Messages().size(), 1u);
    EXPECT_EQ(view.Messages()[0], "The game seems to be already running!\r\nPlease stop it first.\r\n\r\nIn some cases, it "
                                  "might be necessary to close the Windows session\r\nor restart the computer to fix the "
                                  "problem.");
    const std::vector<unsigned> buttons = view.Buttons();
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(buttons.back(), 2u);
    EXPECT_TRUE(Installed().empty());
}

TEST_F(RecordingSessionTest, MissingRightsRestartThroughEscalon)
{
    // Refused: the installer needs rights the user has not.
    TST::ScopedEnv uninstall("BRISK_UNINSTALL_FOLDER", "/proc/brisk-not-creatable");
    program.WriteFile("Escalon", "#!/bin/sh\nexit 0\n");
    ::chmod(program.Join("Escalon").c_str(), 0755);
    Launcher::CLauncherApp app(program.Join("Launcher"), {});
    std::vector<int> codes;
    app.SetExitHandler([&](int code) { codes.push_back(code); });
    {
        Launcher::CLauncherDlg dialog(app, view, "", false);
        Launcher::Prerequisite record = Launcher::GetPrerequisites()[2];
        record.url = server.Url("/dxwebsetup.exe");
        dialog.GetWorker().InstallDependency(record);
    }
    EXPECT_EQ(codes, (std::vector<int>{4}));
    const std::string self = program.Join("Launcher");
    EXPECT_EQ(log.Find("RestartAsAdmin: "), "RestartAsAdmin: \"" + program.Join("Escalon") + "\" \"" + self + "\" \"" + self +
                                                "\" /ADMIN " + std::to_string(::getpid()) + "\n");

    EXPECT_EQ(Launcher::InstallerExitCode(0), 0);
    EXPECT_EQ(Launcher::InstallerExitCode(194 << 8), 3010);
    EXPECT_EQ(Launcher::InstallerExitCode(195 << 8), 3011);
    EXPECT_EQ(Launcher::InstallerExitCode(5 << 8), 5);
    EXPECT_EQ(Launcher::InstallerExitCode(SIGKILL), -1);
}

} // namespace

namespace {

// The real installer stand-in over signed archives.
class SetupSessionTest : public RecordingSessionTest
{
protected:
    SetupSessionTest()
    {
        user.WriteSettings("UpdateHost=127.0.0.1:" + Port() + "\nReferenceSite=" + server.Url("/reference") +
                           "\nInstallerProgram=" + LUMEN_SETUP_PATH + "\nPublisherKeys=" + program.Join("keys") + "\n");
    }
    void AddArchive(const std::string& name, int to, const std::vector<SetupTest::Entry>& entries)
    {
        const std::string path = scratch.Join(name);
        ASSERT_TRUE(SetupTest::WriteArchive(path, entries));
        std::ifstream in(path, std::ios::binary);
        AddPackage(name, to, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }

    TST::TempDir scratch;
};

TEST_F(SetupSessionTest, SignedArchivesAreInstalledAndTheGameStarts)
{
    WriteVersion("1,228,0,0");
    AddArchive("patch_1229.zip", 1229, {{"Data/", "", 040755}, {"Data/a.txt", "one"}});
    AddArchive("patch_1230.zip", 1230, {{"Data/a.txt", "two"}, {"Data/b.txt", "b"}});
    AddArchive("patch_1231.zip", 1231, {{"Data/Level/c.lvl", "c"}});
    Run();
    EXPECT_TRUE(view.Messages().empty()) << view.Messages()[0];
    EXPECT_EQ(program.ReadFile("Data/a.txt"), "two");
    EXPECT_EQ(program.ReadFile("Data/b.txt"), "b");
    EXPECT_EQ(program.ReadFile("Data/Level/c.lvl"), "c");
    const std::vector<std::string> started = StartedLines();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[1], std::string("--passphrase=") + LUMEN_LAUNCH_PASSPHRASE);
    EXPECT_EQ(server.CountFor("/finished"), 3u);
    EXPECT_TRUE(log.Has("\"" + program.Join("Updates/patch_1229.zip") + "\" /SHOWPROGRESS /D=" + program.Path()));
}

TEST_F(SetupSessionTest, AnArchiveLeavingTheFolderIsRefusedWithItsLog)
{
    AddArchive("patch_1229.zip", 1229, {{"ok.txt", "ok"}, {"../x", "escape"}});
    Run();
    ASSERT_EQ(view.Messages().size(), 1u);
    EXPECT_EQ(view.Messages()[0], "Update 'patch_1229.zip' could not be applied successfully !\r\nDetails can be found in "
                                  "file \"" + program.Join("Updates/patch_1229.log") + "\"\r\nPlease report this problem");
    EXPECT_NE(program.ReadFile("Updates/patch_1229.log").find("Refused entry \"../x\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(program.Join("ok.txt")));
    EXPECT_FALSE(std::filesystem::exists(program.Join("../x")));
    EXPECT_EQ(server.RequestsFor("/failed")[0].uri, "/failed?name=patch_1229.zip&code=3");
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));
}

} // namespace
