/*
 * Checks the reader of INI-like settings files, from the parsing of one text to lookups that
 * follow its [Include] section into other files. ProfileFile holds one parsed text;
 * ReadProfileString looks in a file first and then in its includes, in their order, until it finds
 * a value that is not empty. The tests use real folders for relative paths and an in-memory map
 * for cycles and deep chains.
 */
#include "launcher/src/ProfileFile.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "launcher/src/tests/support/LauncherFixture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using Launcher::ProfileFile;
using Launcher::ReadProfileString;

TEST(ProfileFileTest, ReadsLikeTheSystemProfileFunctions)
{
    ProfileFile file;
    // Gathers the odd cases in one text: blanks around key and value, quotes of both kinds, a
    // quote without its partner, a line without '=', a section that comes twice in different case,
    // and CR LF endings.
    file.Parse("; comment\n[#Game]\n  exepath =  Game.bin  \n[server]\nLauncherURL=\"http://a/b\"\nName='x'\n"
               "Half=\"open\nNoEqualSign\n[SERVER]\nLauncherURL=second\r\nPort=4000\r\n");
    std::string value;
    ASSERT_TRUE(file.Get("#game", "EXEPATH", value));
    EXPECT_EQ(value, "Game.bin");
    ASSERT_TRUE(file.Get("Server", "launcherurl", value));
    EXPECT_EQ(value, "http://a/b"); // the first key of a name wins, quotes removed
    ASSERT_TRUE(file.Get("Server", "Name", value));
    EXPECT_EQ(value, "x");
    // Quotes are removed only as a pair, so a lone opening quote stays part of the value.
    ASSERT_TRUE(file.Get("Server", "Half", value));
    EXPECT_EQ(value, "\"open");
    ASSERT_TRUE(file.Get("Server", "Port", value)); // a repeated section continues the first
    EXPECT_EQ(value, "4000");
    EXPECT_FALSE(file.Get("Server", "NoEqualSign", value));
    EXPECT_FALSE(file.Get("Missing", "Port", value));

    // Replaces the value in place for a key that exists and creates section and key for one that
    // does not. Writing the text and parsing it again shows that both survive.
    file.Set("Server", "Port", "5000");
    file.Set("New", "Key", "v");
    ProfileFile again;
    again.Parse(file.ToText());
    ASSERT_TRUE(again.Get("server", "port", value));
    EXPECT_EQ(value, "5000");
    ASSERT_TRUE(again.Get("New", "Key", value));
    EXPECT_EQ(value, "v");
}

TEST(ProfileFileTest, IncludesAreSearchedInOrderFromTheIncludingFolder)
{
    TST::TempDir dir;
    // The empty LauncherURL here counts as not found, and none.cfg does not exist, so the search
    // goes on to extra/more.cfg. That include stands before last.cfg, so its address wins.
    const std::string main = dir.WriteFile("brisk.cfg", "[Server]\nLauncherURL=\n[Include]\nfirst=none.cfg\n"
                                                        "inc=extra/more.cfg\nlast=last.cfg\n");
    dir.WriteFile("extra/more.cfg", "[Server]\nLauncherURL=http://included/launcher.php\n[Include]\ndeeper=deep/x.cfg\n");
    dir.WriteFile("extra/deep/x.cfg", "[Game]\nDeep=yes\n");
    dir.WriteFile("last.cfg", "[Server]\nLauncherURL=http://last/\n");

    EXPECT_EQ(ReadProfileString("Server", "LauncherURL", main), "http://included/launcher.php");
    // Relative to the including file's own folder, two levels down.
    EXPECT_EQ(ReadProfileString("Game", "Deep", main), "yes");
    EXPECT_EQ(ReadProfileString("Server", "Missing", main), "");
    EXPECT_EQ(ReadProfileString("Server", "LauncherURL", dir.Join("absent.cfg")), "");

    // Values are cut at 259 characters, so 400 come back as 259.
    const std::string longValue(400, 'v');
    const std::string longFile = dir.WriteFile("long.cfg", "[S]\nK=" + longValue + "\n");
    EXPECT_EQ(ReadProfileString("S", "K", longFile), std::string(259, 'v'));
}

TEST(ProfileFileTest, CyclesAreSkippedWithAWarningAndDepthIsBounded)
{
    LauncherTest::LogRecorder log;
    std::map<std::string, std::string> files = {
        {"/p/brisk.cfg", "[Include]\na=a.cfg\nlast=found.cfg\n"},
        {"/p/a.cfg", "[Include]\nback=./brisk.cfg\nself=a.cfg\n"},
        {"/p/found.cfg", "[Server]\nLauncherURL=http://after/\n"},
    };
    // 20 files deep, the value in the last one.
    for (int i = 0; i < 20; ++i)
        files["/d/" + std::to_string(i) + ".cfg"] = "[Include]\nnext=" + std::to_string(i + 1) + ".cfg\n";
    files["/d/20.cfg"] = "[Server]\nLauncherURL=http://deep/\n";
    // Files 0 to 15 are the 16 that may be searched. The value in 14 is within reach, while those
    // in 16 and 20 lie beyond the bound.
    files["/d/14.cfg"] = "[Include]\nnext=15.cfg\n[Server]\nDepth=14\n";
    files["/d/16.cfg"] = "[Include]\nnext=17.cfg\n[Server]\nDepth=16\n";
    // The reader looks into this map and not into a copy: the change to 14.cfg below takes effect
    // without a new reader, so the map must outlive it.
    const Launcher::ProfileReader reader = Launcher::MemoryProfileReader(files);

    EXPECT_EQ(ReadProfileString("Server", "LauncherURL", "/p/brisk.cfg", reader), "http://after/");
    // The path is logged as it was joined, with "./" in it, yet is still recognised as the file
    // the search began with. The search then goes on to found.cfg.
    EXPECT_TRUE(log.Has("WARN: [Include] \"/p/./brisk.cfg\" leads back to a file being searched"));
    EXPECT_EQ(ReadProfileString("Server", "Depth", "/d/0.cfg", reader), "14");
    files["/d/14.cfg"] = "[Include]\nnext=15.cfg\n";
    // With the value in 14 gone, the one in 16 must not be found instead.
    EXPECT_EQ(ReadProfileString("Server", "Depth", "/d/0.cfg", reader), "");
    EXPECT_EQ(ReadProfileString("Server", "LauncherURL", "/d/0.cfg", reader), "");
    EXPECT_TRUE(log.Contains("more than 16 files deep"));
}

} // namespace
