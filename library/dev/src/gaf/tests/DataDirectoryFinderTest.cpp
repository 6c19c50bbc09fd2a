/*
 * Runs GAF::DataDirFinder against real directories and checks both its found flag and the
 * process's current directory, which Find changes as a side effect. A test plants marker files
 * under a temporary directory, makes a starting directory current, queues candidates and then
 * calls Find. Candidates have to be queued before that call, and the starting directory set before
 * it, because relative candidates depend on it.
 */
#include "library/dev/src/gaf/DataDirectoryFinder.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace fs = boost::filesystem;

namespace {

// Both sides of a comparison need one spelling: canonical resolves symbolic links and
// generic_string uses forward slashes. The path must exist, or canonical throws.
std::string Canonical(const std::string& path)
{
    return fs::canonical(path).generic_string();
}

class DataDirFinderTest : public testing::Test
{
protected:
    TST::TempDir dir;
};

} // namespace

TEST_F(DataDirFinderTest, MarkerInTheCurrentDirectoryKeepsIt)
{
    dir.WriteFile("starter.cfg", "");
    TST::ScopedCurrentDir inside(dir.Path());
    TST::LogCapture capture;
    GAF::DataDirFinder finder("starter.cfg");
    finder.PushDirToTryFirst(".");
    finder.Find();
    EXPECT_TRUE(finder.IsFound());
    EXPECT_EQ(SYS::GetCurrentPath(), Canonical(dir.Path()));
    EXPECT_TRUE(capture.Contains("Current path is now " + Canonical(dir.Path()), "INFO", "Quarrow.SYS")) << capture.Dump();
}

TEST_F(DataDirFinderTest, DeliverableBelowTheStartingDirectory)
{
    dir.WriteFile("deliverable/starter.cfg", "");
    // A second marker in a late candidate makes the order visible: deliverable has to win although
    // other would match too.
    dir.WriteFile("other/starter.cfg", "");
    TST::ScopedCurrentDir inside(dir.Path());
    GAF::DataDirFinder finder("starter.cfg");
    finder.PushDirToTryInTheLate("other");
    finder.Find();
    EXPECT_TRUE(finder.IsFound());
    EXPECT_EQ(SYS::GetCurrentPath(), Canonical(dir.Join("deliverable")));
}

TEST_F(DataDirFinderTest, DeliverableBesideTheStartingDirectory)
{
    dir.WriteFile("deliverable/brisk.cfg", "");
    dir.MakeDir("build");
    TST::ScopedCurrentDir inside(dir.Join("build"));
    GAF::DataDirFinder finder("brisk.cfg");
    // This candidate does not exist, and the search has to go on past it to the deliverable
    // directory beside build.
    finder.PushDirToTryFirst("missing\\dir");
    finder.Find();
    EXPECT_TRUE(finder.IsFound());
    EXPECT_EQ(SYS::GetCurrentPath(), Canonical(dir.Join("deliverable")));
}

TEST_F(DataDirFinderTest, LateDirectoriesComeLast)
{
    dir.WriteFile("late/marker.txt", "");
    TST::ScopedCurrentDir inside(dir.Path());
    GAF::DataDirFinder finder("marker.txt");
    finder.PushDirToTryInTheLate("late");
    finder.Find();
    EXPECT_TRUE(finder.IsFound());
    EXPECT_EQ(SYS::GetCurrentPath(), Canonical(dir.Join("late")));
}

TEST_F(DataDirFinderTest, ExecutableDirectory)
{
    const fs::path executable(SYS::GetExecutablePath());
    TST::ScopedCurrentDir inside(dir.Path());
    // The marker is the running program's own file name and no candidate is queued, so only a
    // built-in look at the executable's directory can find it.
    GAF::DataDirFinder finder(executable.filename().string());
    finder.Find();
    EXPECT_TRUE(finder.IsFound());
    EXPECT_EQ(SYS::GetCurrentPath(), Canonical(executable.parent_path().string()));
}

TEST_F(DataDirFinderTest, NothingFoundLeavesTheCurrentDirectory)
{
    TST::ScopedCurrentDir inside(dir.Path());
    // Read after the change of directory, so the comparison is with the temporary directory.
    const std::string before = SYS::GetCurrentPath();
    GAF::DataDirFinder finder("no-such-marker.cfg");
    finder.PushDirToTryFirst(".");
    finder.Find();
    EXPECT_FALSE(finder.IsFound());
    EXPECT_EQ(SYS::GetCurrentPath(), before);
}

TEST_F(DataDirFinderTest, AbsoluteNameMakesTheFirstCandidateCurrent)
{
    const std::string marker = dir.WriteFile("somewhere/x.cfg", "");
    dir.MakeDir("first");
    TST::ScopedCurrentDir inside(dir.Path());
    GAF::DataDirFinder finder(marker);
    // The directory first is empty: an absolute marker exists whatever the candidate, so the first
    // one tried wins.
    finder.PushDirToTryFirst("first");
    finder.Find();
    EXPECT_TRUE(finder.IsFound());
    EXPECT_EQ(SYS::GetCurrentPath(), Canonical(dir.Join("first")));
}
