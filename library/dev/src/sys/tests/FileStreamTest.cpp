/*
 * Checks that the file streams read, write, append and fail the way the standard ones do, and that
 * files opened by the program do not leak into child processes. Content is written through one
 * stream, closed, and then read back through another or straight from the disk. The inheritance
 * test opens the same kind of file through each opener in turn and starts a child that lists the
 * descriptors it received.
 */
#include "library/dev/src/sys/FileStream.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/sys/Archive.h"
#include "library/dev/src/sys/File.h"
#include "library/dev/src/testsupport/Descriptors.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// As /proc names the file.
std::string Canonical(const std::string& path)
{
    // With a null buffer realpath allocates the result, which the caller has to free. It returns
    // null on failure; the path is then used as given, and free accepts the null.
    char* const resolved = ::realpath(path.c_str(), nullptr);
    const std::string result = resolved ? resolved : path;
    std::free(resolved);
    return result;
}

TEST(FileStreamTest, ReadsAndWritesLikeTheStandardStreams)
{
    const TST::TempDir dir;
    const std::string path = dir.Join("data.bin");
    {
        // The mode leaves out std::ios::out; as with std::ofstream, the class implies it.
        SYS::OutputFileStream out(path, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(out.is_open());
        out << "first line\n" << 42;
        out.close();
        EXPECT_TRUE(out.good());
        EXPECT_FALSE(out.is_open());
    }
    {
        SYS::OutputFileStream out(path, std::ios::app);
        out << "\nappended";
    }
    EXPECT_EQ(dir.ReadFile("data.bin"), "first line\n42\nappended");

    SYS::InputFileStream in(path, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "first line");
    int number = 0;
    in >> number;
    EXPECT_EQ(number, 42);

    SYS::InputFileStream atEnd(path, std::ios::binary | std::ios::ate);
    // Opening at the end puts the position at the file size: 11 bytes for the first line with its
    // line feed, 2 for the number and 9 for the appended part make 22.
    EXPECT_EQ(atEnd.tellg(), std::streampos(22));
}

TEST(FileStreamTest, FailedOpensLeaveAFailedStream)
{
    const TST::TempDir dir;
    SYS::InputFileStream missing(dir.Join("missing"));
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.fail());
    std::string word;
    EXPECT_FALSE(missing >> word);

    SYS::OutputFileStream unwritable(dir.Join("no/such/folder/file"));
    EXPECT_FALSE(unwritable.is_open());
    unwritable << "lost";
    EXPECT_TRUE(unwritable.fail());
    unwritable.close();
    // Closing a stream that never opened does not clear the failure, so a caller who checks only
    // after close still sees it.
    EXPECT_TRUE(unwritable.fail());

    // std::filebuf refuses these modes too.
    EXPECT_EQ(SYS::OpenFileBuffer(dir.Join("x"), std::ios::trunc), nullptr);
    EXPECT_EQ(SYS::OpenFileBuffer(dir.Join("x"), std::ios::in | std::ios::app | std::ios::trunc), nullptr);
}

// Every way the program opens a file keeps it from child processes; a
// standard stream, which does not, shows that the check sees inheritance.
TEST(FileStreamTest, ChildProcessesInheritNoFile)
{
    const TST::TempDir dir;
    struct Row
    {
        const char* opener;
        // shared_ptr<void> remembers how to destroy the real type, so unrelated classes fit in one
        // table and each file stays open until its loop pass ends.
        std::function<std::shared_ptr<void>(const std::string&)> open;
        bool inherited;
    };
    const Row rows[] = {
        {"InputFileStream", [](const std::string& p) { return std::make_shared<SYS::InputFileStream>(p); }, false},
        {"OutputFileStream", [](const std::string& p) { return std::make_shared<SYS::OutputFileStream>(p); },
         false},
        {"OpenFileBuffer",
         [](const std::string& p) { return std::shared_ptr<void>(SYS::OpenFileBuffer(p, std::ios::out)); }, false},
        {"Win32File",
         [](const std::string& p) {
             return std::shared_ptr<void>(SYS::Win32File::New(p, SYS_File::eWrite), [](SYS::Win32File* f) { delete f; });
         },
         false},
        {"ArchiveWriter", [](const std::string& p) { return std::make_shared<SYS::ArchiveWriter>(p); }, false},
        {"std::ofstream", [](const std::string& p) { return std::make_shared<std::ofstream>(p); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opener);
        const std::string path = Canonical(dir.WriteFile(row.opener, "content"));
        const std::shared_ptr<void> open = row.open(path);
        ASSERT_NE(open, nullptr);
        // Proves that this process holds the file open under that name; without it, a missing
        // entry in the child would prove nothing.
        ASSERT_EQ(TST::OwnDescriptorTargets().count(path), 1u);
        const std::string listing = dir.Join(std::string(row.opener) + ".listing");
        ASSERT_EQ(std::system(TST::ListInheritedDescriptorsCommand(listing).c_str()), 0);
        const std::set<std::string> inherited = TST::ReadDescriptorListing(listing);
        // An empty listing would satisfy the rows that expect no inheritance, so a child that
        // failed to list anything has to stop the test.
        ASSERT_FALSE(inherited.empty());
        EXPECT_EQ(inherited.count(path), row.inherited ? 1u : 0u);
    }
}

} // namespace
