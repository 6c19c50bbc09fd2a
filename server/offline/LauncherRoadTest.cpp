// The built launcher against the stand-in: a program folder whose brisk.cfg
// includes the launcher-offline.cfg that brisk-server writes, a user
// environment of its own, the stand-in game; the launcher runs without a
// window, as it does with no display.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cryptopp/files.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include "platform/nsis/tests/support/ArchiveWriter.h"
#include "server/testing/ServerProcess.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so a check that looks for a string in it fails
// rather than throws.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the missing parent folders first, since an output stream does not. Existing content is
// replaced.
void WriteWhole(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Makes one shell word of any text. A single quote cannot be escaped inside single quotes, so the
// word is closed, the quote added and the word opened again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A publisher key made for this run, and its signatures.
struct Publisher
{
    // Each Publisher has a new key, so a signature verifies only with the public key written by
    // the same object.
    Publisher() { key.GenerateRandomWithKeySize(random, 3072); }
    std::string Sign(const std::string& bytes)
    {
        CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA256>::Signer signer(key);
        // The buffer starts at the longest possible signature and is then cut to the length the
        // signer reports; for this key size that is 384 bytes.
        std::string signature(signer.MaxSignatureLength(), '\0');
        signature.resize(signer.SignMessage(random, reinterpret_cast<const CryptoPP::byte*>(bytes.data()),
                                            bytes.size(), reinterpret_cast<CryptoPP::byte*>(&signature[0])));
        return signature;
    }
    void WritePublicKey(const std::string& path)
    {
        // The public half is derived from the private key and saved in DER form. The file is
        // complete once the sink goes out of scope, and its folder must already exist.
        CryptoPP::RSA::PublicKey publicKey(key);
        CryptoPP::FileSink sink(path.c_str(), true);
        publicKey.Save(sink);
    }
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::RSA::PrivateKey key;
};

// Runs the real launcher against a real server process. A test calls StartServer first, which
// fills the program folder and the user's settings, then RunLauncher, and afterwards compares the
// launcher's log, the server's lines and the files left behind.
class LauncherRoadTest : public ::testing::Test
{
protected:
    // Starts the stand-in on `dataDir` and lays the launcher's program folder
    // into its client folder.
    void StartServer(const std::string& dataDir)
    {
        server = std::make_unique<BriskServer::ServerProcess>(std::vector<std::string>{}, dataDir);
        ASSERT_TRUE(server->Start()) << server->GetStandardError();
        program = server->GetClientDir();
        // The server writes this file when it starts, and the brisk.cfg laid down below includes
        // it by name.
        ASSERT_TRUE(fs::exists(program + "/launcher-offline.cfg"));
        fs::copy_file(LUMEN_LAUNCHER_PATH, program + "/Launcher");
        fs::copy_file(LUMEN_FAKE_GAME_PATH, program + "/LumenfieldPark");
        // The version comes back in the launcher's requests: 1,228 is sent as cur=1228 and
        // a1=1228.
        WriteWhole(program + "/LumenfieldPark.version", "1,228,0,0\n");
        // These values show up in the requests as well: Theme as brand=T, Reference as ref=R and
        // Timestamp as a5=20261228.
        WriteWhole(program + "/Version.txt", "[Personalization]\nTheme=T\nReference=R\nTimestamp=20261228\n");
        WriteWhole(program + "/brisk.cfg", "[#Game]\nexepath=LumenfieldPark\n[Include]\noffline=launcher-offline.cfg\n");
        // Nothing else creates this folder: WriteWhole makes only the parents of the settings
        // file, and WritePublicKey needs the folder to be there.
        fs::create_directories(user.Join("keys"));
        WriteWhole(SettingsPath(), "[Settings]\nLauncherLog=1\nInstallerProgram=" + std::string(LUMEN_SETUP_PATH)
                                       + "\nPublisherKeys=" + user.Join("keys") + "\n");
    }

    // This path and DataFolder lie under the XDG_CONFIG_HOME and XDG_DATA_HOME that RunLauncher
    // sets, so the three must change together.
    std::string SettingsPath() const { return user.Join("config/Brisk/Lumenfield Park/Launcher.ini"); }
    // Ends in a slash, because callers append the file name directly.
    std::string DataFolder() const { return user.Join("data/Brisk/Launcher/"); }

    // One launcher session; its standard error (the verbose log) is kept.
    int RunLauncher()
    {
        const std::string runtime = TST::MakePrivateRuntimeFolder();
        // env -i drops the caller's environment, so a developer's own settings cannot change the
        // outcome, and the folders named here keep the launcher out of the real home. The cd makes
        // ./Launcher resolve in the program folder. A launcher that hangs is killed after 120
        // seconds. The log is overwritten on each run.
        const std::string command = "cd " + Quoted(program) + " && timeout -s KILL 120 env -i PATH=/usr/bin:/bin"
                                    + " HOME=" + Quoted(user.Path()) + " XDG_CONFIG_HOME=" + Quoted(user.Join("config"))
                                    + " XDG_DATA_HOME=" + Quoted(user.Join("data")) + " XDG_RUNTIME_DIR="
                                    + Quoted(runtime) + " TMPDIR=" + Quoted(user.Path()) + " LANG=C"
                                    + " no_proxy=127.0.0.1 SDL_VIDEODRIVER=dummy ./Launcher 2>"
                                    + Quoted(user.Join("launcher.log"));
        return TST::RunCommand(command).status;
    }
    std::string LauncherLog() const { return ReadWhole(user.Join("launcher.log")); }

    TST::TempDir user;
    std::unique_ptr<BriskServer::ServerProcess> server;
    std::string program;
};

TEST_F(LauncherRoadTest, TheLauncherStartsTheGameWithTheOfflineServer)
{
    StartServer(BRISK_SERVER_DATA_DIR);
    EXPECT_EQ(RunLauncher(), 0) << LauncherLog();
    const std::string log = LauncherLog();
    // The query is built from Version.txt and the version file, so this line also shows that both
    // were read.
    EXPECT_TRUE(server->WaitForLine("http 200 /launcher/launcher.php?cur=1228&lang=en-US&brand=T&ref=R"))
        << server->GetStandardError();
    EXPECT_TRUE(server->WaitForLine("http 200 /launcher/images/skin.png"));
    EXPECT_TRUE(server->WaitForLine("http 200 /launcher/images/skin-alpha.png"));
    EXPECT_TRUE(server->WaitForLine("http 200 /update/Server.xml?cur=1228&lang=en-US"));
    // The feed's template of the event replaces the server element's.
    EXPECT_TRUE(server->WaitForLine("notify game_started a1=1228&a2=en-US&a3=T&a4=R&a5=20261228"))
        << server->GetStandardError();
    // The sample feed lists nothing: only the start area is offered.
    EXPECT_NE(log.find("Update Buttons: Start \n"), std::string::npos) << log;
    // A second button would follow Start on the same line, which is why the check above includes
    // the line end.
    EXPECT_EQ(log.find("Update Buttons: Start Update"), std::string::npos) << log;
    EXPECT_EQ(log.find("Queuing "), std::string::npos) << log;
    // The launcher writes its choice back into the settings file that StartServer laid down.
    EXPECT_NE(ReadWhole(SettingsPath()).find("LastServer=offline"), std::string::npos) << ReadWhole(SettingsPath());

    // launcher.cfg carries the server element: offline.cfg's values.
    const std::string config = ReadWhole(DataFolder() + "launcher.cfg");
    // The port is compared with the one the running server reports, as it is not fixed. The same
    // number must stand in both files, in the notation of each.
    EXPECT_NE(config.find("Port=\"" + std::to_string(server->GetPort()) + "\"\n"), std::string::npos) << config;
    EXPECT_NE(ReadWhole(program + "/offline.cfg").find("Port = " + std::to_string(server->GetPort()) + "\n"),
              std::string::npos);
    EXPECT_NE(config.find("BaseUrl=\"http://127.0.0.1:" + std::to_string(server->GetHttpPort()) + "/services\"\n"),
              std::string::npos)
        << config;
    // The game is a process of its own and may write its marker after the launcher has ended, so
    // the test waits for the file before reading it.
    ASSERT_TRUE(TST::WaitUntil([&] { return fs::exists(program + "/LumenfieldPark.started"); }));
    const std::string started = ReadWhole(program + "/LumenfieldPark.started");
    // The game must be started with the launcher.cfg checked above, otherwise the values in it
    // would not reach it.
    EXPECT_NE(started.find("--overridecfg=" + DataFolder() + "launcher.cfg"), std::string::npos) << started;
}

TEST_F(LauncherRoadTest, ASignedPackageOfTheFeedIsFetchedWithItsSignatureAndInstalled)
{
    TST::TempDir data;
    // The test adds a package and replaces the feed, so it works on a copy and leaves the shipped
    // data folder as it is.
    fs::copy(BRISK_SERVER_DATA_DIR, data.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string package = data.Join("update/packages/patch_1229.zip");
    // The modes are octal: 040755 marks the first entry as a directory, which holds the second.
    ASSERT_TRUE(SetupTest::WriteArchive(package, {{"Data/", "", 040755}, {"Data/Patch1229.txt", "inert data\n"}}));
    Publisher publisher;
    // Signs the bytes as they lie on disk, so this has to follow WriteArchive; a change to the
    // archive afterwards would make the signature wrong.
    WriteWhole(package + ".sig", publisher.Sign(ReadWhole(package)));
    WriteWhole(data.Join("update/feed.json"), R"({"packages": [{"file": "patch_1229.zip", "to": 1229}]})");
    // Package, signature and feed are in place before the server starts on the folder.
    StartServer(data.Path());
    // Has to come after StartServer, which creates the keys folder, and before the launcher runs.
    publisher.WritePublicKey(user.Join("keys/publisher.der"));

    RunLauncher();
    const std::string log = LauncherLog();
    const std::string url = "http://127.0.0.1:" + std::to_string(server->GetHttpPort()) + "/update/packages/patch_1229.zip";
    // The feed's number 1229 is shown as v1.229, and the byte count must equal the size of the
    // archive on disk.
    EXPECT_NE(log.find("Queuing v1.229 update " + url + " : " + std::to_string(fs::file_size(package)) + " bytes"),
              std::string::npos)
        << log;
    EXPECT_TRUE(server->WaitForLine("http 200 /update/packages/patch_1229.zip")) << server->GetStandardError();
    EXPECT_TRUE(server->WaitForLine("http 200 /update/packages/patch_1229.zip.sig"));
    // a1 is the installed version, while a2 and a3 repeat the file and to values of the feed
    // entry.
    EXPECT_TRUE(server->WaitForLine("notify download_finished a1=1228&a2=patch_1229.zip&a3=1229"));
    EXPECT_TRUE(server->WaitForLine("notify update_finished a1=1228&a2=patch_1229.zip&a3=1229"));
    // The text exists only inside the archive, so finding it here shows that the package was
    // really unpacked into the program folder.
    EXPECT_EQ(ReadWhole(program + "/Data/Patch1229.txt"), "inert data\n");
}

} // namespace
