/*
 * Checks version comparison and the probe that finds out whether the launcher's shared libraries
 * are present. The fixture points TMPDIR at a folder of its own and gathers the log, so a test can
 * see what a probe reported and whether it left a file behind. Queue runs the whole prerequisite
 * check with a chosen probe and returns the keys of what would be downloaded. Probes are the
 * built-in one, copies of it with one library name spoiled, and small shell scripts that end in
 * other ways.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/src/LauncherLog.h"
#include "launcher/src/Prerequisites.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using Launcher::CompareVersionStrings;

TEST(PrerequisiteVersions, ComparesFourNumbersInOrder)
{
    EXPECT_EQ(0, CompareVersionStrings("4.09.00.0904", "4.09.00.0904"));
    EXPECT_LT(CompareVersionStrings("4.09.00.0903", "4.09.00.0904"), 0);
    EXPECT_GE(CompareVersionStrings("10.0.22.87", "10.0.22.87"), 0);
    // Parts compare as numbers, not as text: 9 is below 10 although the character '9' sorts after
    // '1'.
    EXPECT_LT(CompareVersionStrings("9.0.124.0", "10.0.22.87"), 0);
    EXPECT_GT(CompareVersionStrings("10.1", "10.0.99.99"), 0);

    TST::TempDir dir;
    Launcher::FixedFileVersion version;
    // The version of "game" is read from "game.version" beside it. Two 16-bit parts share a word:
    // 1,5 gives 0x00010005 and 2,7 gives 0x00020007.
    dir.WriteFile("game.version", "1,5,2,7\n");
    ASSERT_TRUE(Launcher::GetFileFixedVersion(dir.Join("game"), version));
    EXPECT_EQ(0x10005u, version.fileVersionMS);
    EXPECT_EQ(0x20007u, version.fileVersionLS);
    EXPECT_FALSE(Launcher::GetFileFixedVersion(dir.Join("none"), version));
    // Too few parts, too many, one that does not fit 16 bits (70000 is above 65535), letters, and
    // an empty file.
    for (const char* bad : {"1,5,2", "1,5,2,7,9", "70000,0,0,0", "a,b,c,d", ""}) {
        dir.WriteFile("bad.version", bad);
        EXPECT_FALSE(Launcher::GetFileFixedVersion(dir.Join("bad"), version)) << bad;
    }
}

class RuntimeProbeTest : public ::testing::Test
{
protected:
    RuntimeProbeTest() : temporary("TMPDIR", root.MakeDir("tmp").c_str())
    {
        // The sink holds this object, so the destructor takes it out before the members are
        // destroyed. It locks because Lines may be called while another thread logs.
        Launcher::SetLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines += line;
        });
    }
    ~RuntimeProbeTest() override { Launcher::SetLogSink(nullptr); }

    std::vector<std::string> Queue(const Launcher::ProbeOptions& options)
    {
        std::vector<std::string> queued;
        Launcher::CheckPrerequisites(
            [&](const Launcher::Prerequisite& record) {
                Launcher::UpdatePackage package;
                Launcher::Prerequisite located = record;
                // MakeDependencyPackage refuses a record without an address, so each gets a local
                // one ending in its own file name. Nothing is downloaded here; only the key is
                // kept.
                located.url = "http://127.0.0.1/" + record.fileName;
                Launcher::MakeDependencyPackage(located, 1005, root.MakeDir("updates"), package);
                queued.push_back(record.key);
            },
            options);
        return queued;
    }
    static std::vector<unsigned char> Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool TemporaryFolderEmpty() const { return std::filesystem::is_empty(root.Join("tmp")); }
    std::string Lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

    // Declared before temporary, whose initializer makes the "tmp" folder in root; members are
    // built in this order and destroyed in reverse.
    TST::TempDir root;
    TST::ScopedEnv temporary;
    std::mutex mutex;
    std::string lines;
};

TEST_F(RuntimeProbeTest, WithTheLibrariesPresentNothingIsQueued)
{
    EXPECT_TRUE(Queue({}).empty());
    EXPECT_NE(std::string::npos, Lines().find("Runtime probe ended with 0\n")) << Lines();
    EXPECT_NE(std::string::npos, Lines().find("DEBUG: DirectX test skipped"));
    EXPECT_TRUE(TemporaryFolderEmpty());
}

// The shipped probe with the name of one library it needs changed in its
// dynamic section: the loader finds no such library, as on a machine
// without it. Empty when the name is not there (the probe does not need it).
std::vector<unsigned char> ProbeWithoutLibrary(const std::string& soname)
{
    std::vector<unsigned char> probe(Launcher::kRuntimeProbe, Launcher::kRuntimeProbe + Launcher::kRuntimeProbeSize);
    // Names in the string table are separated by NUL, so the leading NUL makes the match start at
    // a whole name and not inside a longer one. The end is left open, so "libgc.so" also finds a
    // name such as "libgc.so.1", which becomes "libgc.so.X".
    const std::string wanted = std::string(1, '\0') + soname;
    const auto found = std::search(probe.begin(), probe.end(), wanted.begin(), wanted.end());
    if (found == probe.end())
        return {};
    // The string's last character before its end: the name keeps its length.
    auto end = std::find(found + 1, probe.end(), '\0');
    *(end - 1) = 'X';
    return probe;
}

TEST_F(RuntimeProbeTest, TheShippedProbeFailsWithoutAnyOfItsLibraries)
{
    for (const char* soname : {"libgc.so", "liblog4cxx.so", "libSDL2-2.0.so", "libboost_thread.so",
                               "libboost_filesystem.so"}) {
        SCOPED_TRACE(soname);
        {
            // Emptied for each library, or the searches below could be satisfied by lines of an
            // earlier pass.
            std::lock_guard<std::mutex> lock(mutex);
            lines.clear();
        }
        const std::vector<unsigned char> probe = ProbeWithoutLibrary(soname);
        ASSERT_FALSE(probe.empty()) << "the shipped probe does not need " << soname;
        // Only the runtime is queued, once. The third value is the time limit in milliseconds,
        // long enough for the loader to fail by itself.
        EXPECT_EQ(std::vector<std::string>{"Runtime"}, Queue({probe.data(), probe.size(), 10000}));
        EXPECT_NE(std::string::npos, Lines().find("Runtime probe ended with 127: its shared libraries are missing"))
            << Lines();
        EXPECT_NE(std::string::npos, Lines().find("Queuing dependency "));
        EXPECT_TRUE(TemporaryFolderEmpty());
    }
}

TEST_F(RuntimeProbeTest, OtherFailuresCountAsPresent)
{
    // Ends with 127 but without the loader's complaint, and one still running.
    const std::string exit127 = "#!/bin/sh\nexit 127\n";
    // The exit code alone is not enough: a shell script can end with 127 too, so without the
    // loader's message the libraries count as present.
    EXPECT_TRUE(Queue({reinterpret_cast<const unsigned char*>(exit127.data()), exit127.size(), 2000}).empty());
    const std::string slow = "#!/bin/sh\nsleep 1\n";
    // The script sleeps 1000 ms against a limit of 100 ms, so the check gives up waiting and
    // queues nothing. The temporary folder must be empty even though the script may still be
    // running.
    EXPECT_TRUE(Queue({reinterpret_cast<const unsigned char*>(slow.data()), slow.size(), 100}).empty());
    EXPECT_NE(std::string::npos, Lines().find("still running after 100 ms: left running"));
    EXPECT_TRUE(TemporaryFolderEmpty());

    EXPECT_TRUE(Launcher::ExtractRuntimeProbe(root.Join("probe")));
    EXPECT_EQ(Launcher::kRuntimeProbeSize, std::filesystem::file_size(root.Join("probe")));
    // Extraction does not create missing folders, and a probe of no bytes is refused as well.
    EXPECT_FALSE(Launcher::ExtractRuntimeProbe(root.Join("no/such/folder/probe")));
    EXPECT_FALSE(Launcher::ExtractProbe(nullptr, 0, root.Join("empty")));
}

} // namespace
