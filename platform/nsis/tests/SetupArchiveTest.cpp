/*
 * Runs the setup program at LUMEN_SETUP_PATH through the shell on ZIP packages written for each
 * test, and judges it by its exit code, the files in the destination, the progress file and the
 * log beside the package. The fixture gives each test its own temporary folder, which holds
 * packages, logs and the destination. The last test calls ValidateEntry directly, without a
 * process or an archive.
 */
#include "platform/nsis/SetupArchive.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/nsis/tests/support/ArchiveWriter.h"

namespace {

using SetupTest::Entry;

void MakeZip(const std::string& path, const std::vector<Entry>& entries)
{
    ASSERT_TRUE(SetupTest::WriteArchive(path, entries)) << path;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SetupArchiveTest : public testing::Test
{
protected:
    SetupArchiveTest()
    {
        // mkdtemp writes the chosen name over the six X in place, so this must be a writable
        // array.
        char pattern[] = "/tmp/lumen-setup-XXXXXX";
        root = ::mkdtemp(pattern);
        destination = root + "/game";
        std::filesystem::create_directories(destination);
    }
    ~SetupArchiveTest() override { std::filesystem::remove_all(root); }

    int RunSetup(const std::string& package, const std::string& progressFile = "")
    {
        std::string command = std::string("'") + LUMEN_SETUP_PATH + "' '" + package + "' /SHOWPROGRESS /D='" + destination + "'";
        // The shell opens the file as descriptor 7, which the program inherits, and the variable
        // tells it that number.
        if (!progressFile.empty())
            command = "SETUP_PROGRESS_FD=7 " + command + " 7>'" + progressFile + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string root;
    std::string destination;
};

TEST_F(SetupArchiveTest, InstallsEveryEntryAndReportsProgress)
{
    // The old file has no execute bits, so the 0755 checked below can only come from the package.
    std::ofstream(destination + "/LumenfieldPark") << "old game";
    const std::string package = root + "/patch_1229.zip";
    MakeZip(package, {{"LumenfieldPark", "new game", 0100755}, {"Data/", "", 040755}, {"Data/Level/city.lvl", "city"},
                      {"readme.txt", "r"}});
    EXPECT_EQ(RunSetup(package, root + "/progress.txt"), 0);
    EXPECT_EQ(Read(destination + "/LumenfieldPark"), "new game");
    EXPECT_EQ(Read(destination + "/Data/Level/city.lvl"), "city");
    struct stat st;
    ASSERT_EQ(::stat((destination + "/LumenfieldPark").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((destination + "/readme.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Four entries, the folder included, make steps of 25 after the opening 0.
    EXPECT_EQ(Read(root + "/progress.txt"), "0\n25\n50\n75\n100\n");
    EXPECT_FALSE(std::filesystem::exists(root + "/patch_1229.log"));
    // The dot counts: the test folder's own path contains "-setup-" and must not match.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(destination))
        EXPECT_EQ(entry.path().string().find(".setup-"), std::string::npos) << entry.path();

    // Replacing the launcher's own program asks for its restart (3011).
    const std::string launcherUpdate = root + "/patch_1230.zip";
    MakeZip(launcherUpdate, {{"Launcher", "new launcher", 0100755}});
    // An exit status keeps eight bits: 3011 is 11 * 256 + 195, so 195 arrives.
    EXPECT_EQ(RunSetup(launcherUpdate), 3011 & 0xFF);
}

// Each package puts a good ok.txt ahead of the bad entry: its absence afterwards shows that
// validation ended before the first write.
TEST_F(SetupArchiveTest, RefusedEntriesWriteNothingAndLeaveALog)
{
    const std::vector<std::vector<Entry>> refused = {
        {{"ok.txt", "x"}, {"../x", "escape"}},
        {{"ok.txt", "x"}, {"/etc/x", "absolute"}},
        {{"ok.txt", "x"}, {"a/./b", "dot"}},
        {{"ok.txt", "x"}, {"link", "/etc/passwd", 0120777}},
        {{"ok.txt", "x"}, {"device", "", 020644}},
        {{"ok.txt", "x"}, {"a\\..\\b", "backslash"}},
    };
    for (const auto& entries : refused) {
        const std::string package = root + "/setup.zip";
        MakeZip(package, entries);
        EXPECT_EQ(RunSetup(package), 3) << entries[1].name;
        EXPECT_FALSE(std::filesystem::exists(destination + "/ok.txt")) << entries[1].name;
        // "../x", counted from root/game, would land here.
        EXPECT_FALSE(std::filesystem::exists(root + "/x"));
        EXPECT_NE(Read(root + "/setup.log").find("Refused entry"), std::string::npos) << entries[1].name;
        // Each round uses the same log name, so a log left here would satisfy the next round's
        // check.
        std::filesystem::remove(root + "/setup.log");
    }

    std::ofstream(root + "/broken.zip") << "PK\x03\x04 not really";
    EXPECT_EQ(RunSetup(root + "/broken.zip"), 2);
    EXPECT_TRUE(std::filesystem::exists(root + "/broken.log"));

    // A folder of the destination that is a link to elsewhere.
    std::filesystem::create_directories(root + "/elsewhere");
    // Data/file passes the name rules; the refusal must come from the folder on disk, which leads
    // out of the destination.
    std::filesystem::create_directory_symlink(root + "/elsewhere", destination + "/Data");
    MakeZip(root + "/linked.zip", {{"Data/file", "x"}});
    EXPECT_EQ(RunSetup(root + "/linked.zip"), 3);
    EXPECT_FALSE(std::filesystem::exists(root + "/elsewhere/file"));
}

TEST_F(SetupArchiveTest, EntryNameRules)
{
    struct Case
    {
        const char* name;
        uint32_t mode;
        bool accepted;
    };
    // With mode 0 the name alone decides. A given mode must agree with the name: 040755 passes for
    // "Game/" but not for "dir", which lacks the final slash.
    const Case cases[] = {
        {"Game/file.bin", 0100644, true}, {"Game/", 040755, true},   {"file", 0, true},
        {"Game/../x", 0100644, false},    {"..", 0, false},          {"", 0, false},
        {"a//b", 0, false},               {"a/\x01", 0, false},      {"dir", 040755, false},
        {"fifo", 010644, false},          {"sock", 0140644, false},  {"./a", 0, false},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(Setup::ValidateEntry(c.name, c.mode, reason), c.accepted) << c.name;
        EXPECT_EQ(reason.empty(), c.accepted) << c.name;
    }
}

} // namespace
