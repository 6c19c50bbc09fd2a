// The engine's reader of "vfs:/" files: contents, missing files, forged paths
// and handles.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/wdx/VfsStream.h"
#include "library/dev/src/wdx/WebServices.h"

namespace {

// Each test gets a fresh directory with one ten-byte page, and a stream whose relative paths start
// from that directory.
class VfsStreamTest : public testing::Test
{
protected:
    VfsStreamTest() : inTemp(temp.Path()) { temp.WriteFile("pages/index.html", "0123456789"); }

    // Declaration order matters: inTemp is built from temp.Path(), and since members are destroyed
    // in reverse, it ends before the directory it was given.
    TST::TempDir temp;
    TST::ScopedCurrentDir inTemp;
    WDX::VfsStream stream;
};

TEST_F(VfsStreamTest, ReadsTheWholeFileInPieces)
{
    const int64_t handle = stream.Open(u"pages/index.html");
    ASSERT_GT(handle, 0);
    // The count is static and not tied to one stream object, so a handle left open in one test
    // would upset the counts in another.
    EXPECT_EQ(WDX::VfsStream::GetOpenFileCount(), 1u);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(handle, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Ten bytes less the four already read leave six, so a request for eight gives a short count,
    // not an error; the read after that gives 0.
    EXPECT_EQ(stream.Read(handle, buffer, 8), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(stream.Read(handle, buffer, 8), 0);
    stream.Close(handle);
    EXPECT_EQ(WDX::VfsStream::GetOpenFileCount(), 0u);
    EXPECT_EQ(stream.Read(handle, buffer, 8), 0) << "a closed handle reads nothing";
    // Closing a handle twice, or closing 0 or -1, must do nothing; the test only needs these calls
    // to return.
    stream.Close(handle);
    stream.Close(0);
    stream.Close(-1);
}

TEST_F(VfsStreamTest, MissingAndForgedPathsFailTheOpen)
{
    // This file exists, so the two rows that climb out of "pages" with ".." would find it if the
    // path were followed; their failure shows that such a path is refused.
    temp.WriteFile("secret.txt", "x");
    const struct {
        std::u16string path;
        const char* logged;
    } rows[] = {
        {u"pages/missing.html", "Can't open file : pages/missing.html"},
        {u"/etc/passwd", "Can't open file : /etc/passwd"},
        {u"\\etc\\passwd", "Can't open file : \\etc\\passwd"},
        {u"C:/Windows/win.ini", "Can't open file : C:/Windows/win.ini"},
        {u"pages/../secret.txt", "Can't open file : pages/../secret.txt"},
        {u"pages\\..\\secret.txt", "Can't open file : pages\\..\\secret.txt"},
        {u"..", "Can't open file : .."},
        {u"", "Can't open file : "},
        // A unit whose low byte reads "pages/index.html".
        {std::u16string(u"pages/index") + char16_t(0x012E) + u"html", "Can't open file : pages/index.html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.logged);
        TST::LogCapture log;
        // Cleared for each row so that a 2 (ENOENT) left by the row before cannot satisfy the
        // check.
        errno = 0;
        EXPECT_EQ(stream.Open(row.path), -1);
        EXPECT_EQ(errno, 2);
        EXPECT_TRUE(log.Contains(row.logged, "ERROR", "Quarrow.WDX")) << log.Dump();
    }
    EXPECT_EQ(WDX::VfsStream::GetOpenFileCount(), 0u);
}

TEST_F(VfsStreamTest, DataRootNameBeforeABackslashIsReplaced)
{
    temp.WriteFile("external/Browser/index.html", "root page");
    GAFTest::EngineInitializer initializer;
    // ExternalRoot now stands for the "external" directory, so the path below leads to
    // external/Browser/index.html and its nine bytes.
    initializer.SetDirectory("ExternalRoot", temp.Join("external"));
    WDX::SetGameInitializer(&initializer);
    const int64_t handle = stream.Open(u"ExternalRoot\\Browser\\index.html");
    // Detached before the ASSERT, which leaves the function on failure and would leave the global
    // pointer aimed at a destroyed local.
    WDX::SetGameInitializer(nullptr);
    ASSERT_GT(handle, 0);
    char buffer[16] = {};
    EXPECT_EQ(stream.Read(handle, buffer, sizeof buffer), 9);
    stream.Close(handle);

    TST::LogCapture log;
    // No initializer is set here, so the first name stays as it is; the logged path still shows
    // the backslashes turned into slashes.
    EXPECT_EQ(stream.Open(u"UnknownRoot\\Browser\\index.html"), -1);
    EXPECT_TRUE(log.Contains("Can't open file : UnknownRoot/Browser/index.html")) << log.Dump();
}

} // namespace
