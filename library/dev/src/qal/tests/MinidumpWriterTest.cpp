/*
 * Exercises the crash writer: where it puts dumps and its marker file, how it reads the marker
 * back, and what one crash leaves on disk and in the log. Each test builds the parameters and the
 * writer afresh with TMPDIR pointing into a private folder, so the default paths can be predicted.
 * Most tests call HandleCrash in the test process itself; the last one overflows a real thread's
 * stack in a child process and reads the dump from the parent. A test that crashes calls
 * ResetFirstCrash first, because the handler acts on one crash per reset.
 */
#include "library/dev/src/qal/MinidumpWriter.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/qal/ApplicationParameters.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

int QalLines(const TST::LogCapture& log)
{
    int count = 0;
    // The comparison yields a bool, which adds 1 for a match and 0 otherwise.
    for (const TST::LogEntry& entry : log.Entries())
        count += entry.logger == "Quarrow.QAL";
    return count;
}

class MinidumpWriterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parameters = QAL::ApplicationParameters::GetInstance();
        writer = QAL::MinidumpWriter::GetInstance();
    }
    void TearDown() override
    {
        // Releases in the reverse order of SetUp. The writer goes first because its marker path
        // depends on the application name held by the parameters.
        QAL::MinidumpWriter::ReleaseInstance();
        QAL::ApplicationParameters::ReleaseInstance();
    }

    std::string DefaultDirectory() const { return temp.Path() + "/Brisk/CrashDumps"; }

    TST::TempDir temp;
    // Declared after temp, whose path it needs. Both exist before SetUp runs, so the writer
    // created there already sees the private TMPDIR.
    TST::ScopedEnv tmpdir{"TMPDIR", temp.Path().c_str()};
    QAL::ApplicationParameters* parameters = nullptr;
    QAL::MinidumpWriter* writer = nullptr;
};

TEST_F(MinidumpWriterTest, DumpsGoToTheChosenDirectoryAndTheMarkerStaysInTheDefaultOne)
{
    EXPECT_EQ(writer->GetDefaultDumpDirectory(), DefaultDirectory());
    EXPECT_TRUE(boost::filesystem::is_directory(DefaultDirectory()));
    const std::string name = boost::filesystem::path(writer->GetDumpFilePath()).filename().string();
    // regex_match must cover the whole name, so extra text before or after the time stamp fails
    // the test.
    EXPECT_TRUE(std::regex_match(name, std::regex("crash_[0-9]{8}T[0-9]{6}\\.dmp"))) << name;
    // Only the folder part is compared, since the digits in the file name vary with the time.
    EXPECT_EQ(writer->GetDumpFilePath().substr(0, DefaultDirectory().size()), DefaultDirectory());

    writer->SetDumpDirectory(temp.Join("chosen/dumps"));
    EXPECT_EQ(writer->GetDumpDirectory(), temp.Join("chosen/dumps"));
    // Neither "chosen" nor "dumps" existed before: setting the directory creates both levels.
    EXPECT_TRUE(boost::filesystem::is_directory(temp.Join("chosen/dumps")));
    EXPECT_EQ(writer->GetMarkerFilePath(), DefaultDirectory() + "/lastCrash.xml");

    // The writer is the same one as before, so the marker path is worked out again after the name
    // changes: /Brisk/CrashDumps becomes /Brisk/Quillon/CrashDumps.
    parameters->SetApplicationName("Quillon");
    EXPECT_EQ(writer->GetMarkerFilePath(), temp.Path() + "/Brisk/Quillon/CrashDumps/lastCrash.xml");
}

TEST_F(MinidumpWriterTest, MarkerReading)
{
    struct Case
    {
        const char* text;
        bool parsed;
        const char* path;
    };
    // The flag tells only whether the text is well-formed XML. A wrong root or a missing minidump
    // element still counts as parsed, while a truncated document does not. The second case also
    // shows that a sibling element is skipped and that a&amp;b is decoded to a&b.
    const Case cases[] = {
        {"<crash><minidump>/tmp/x/crash_1.dmp</minidump></crash>", true, "/tmp/x/crash_1.dmp"},
        {"<?xml version=\"1.0\"?>\n<crash><other/><minidump>a&amp;b</minidump></crash>", true, "a&b"},
        {"<dump><minidump>/tmp/x</minidump></dump>", true, ""},
        {"<crash><dump>/tmp/x</dump></crash>", true, ""},
        {"<crash><minidump>/tmp/x", false, ""},
        {"not xml at all", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // Starts from a leftover value, so a ReadMarker that did not touch path would fail the
        // comparison below.
        std::string path = "stale";
        EXPECT_EQ(QAL::MinidumpWriter::ReadMarker(c.text, std::strlen(c.text), path), c.parsed) << c.text;
        EXPECT_EQ(path, c.path) << c.text;
    }
}

TEST_F(MinidumpWriterTest, CrashHandlerApiOverTheMarker)
{
    TST::LogCapture log;
    EXPECT_FALSE(writer->HasCrashed());
    EXPECT_EQ(writer->GetCrashFilename(), "");
    EXPECT_TRUE(log.Contains("GetCrashFilename failed on file " + writer->GetMarkerFilePath(), "ERROR",
                             "Quarrow.QAL"));

    log.Clear();
    TST::TempDir other;
    other.WriteFile("lastCrash.xml", "<other><minidump>x</minidump></other>");
    // copy_file throws when the target exists, so the second copy further down depends on
    // DeleteCrashFile having removed this one.
    boost::filesystem::copy_file(other.Join("lastCrash.xml"), writer->GetMarkerFilePath());
    EXPECT_TRUE(writer->HasCrashed());
    EXPECT_EQ(writer->GetCrashFilename(), "");
    // A well-formed marker with another root is not an error and logs nothing, unlike the
    // truncated one below.
    EXPECT_EQ(QalLines(log), 0) << log.Dump();

    writer->DeleteCrashFile();
    EXPECT_FALSE(writer->HasCrashed());
    other.WriteFile("bad.xml", "<crash><minidump>trunc");
    boost::filesystem::copy_file(other.Join("bad.xml"), writer->GetMarkerFilePath());
    EXPECT_EQ(writer->GetCrashFilename(), "");
    EXPECT_TRUE(log.Contains("GetCrashFilename failed on file " + writer->GetMarkerFilePath()));
}

TEST_F(MinidumpWriterTest, OnlyTheFirstCrashIsHandled)
{
    TST::LogCapture log;
    int beforeCrash = 0;
    // The connection is declared after the counter it captures, so it is cut before the counter
    // goes out of scope.
    boost::signals2::scoped_connection connection = writer->ConnectBeforeCrash([&] { ++beforeCrash; });
    writer->SetDumpDirectory(temp.Join("dumps"));
    // The first-crash state is reset by a static call, not through the instance. Without it, a
    // crash handled earlier in this process could make the first HandleCrash below return
    // kContinueSearch.
    QAL::MinidumpWriter::ResetFirstCrash();

    QAL::ExceptionInformation information;
    information.signalNumber = SIGSEGV;
    EXPECT_EQ(writer->HandleCrash(information), QAL::kHandled);
    EXPECT_EQ(beforeCrash, 1);
    EXPECT_TRUE(log.Contains("-- Crash call stack:", "FATAL", "Quarrow.QAL"));
    EXPECT_TRUE(log.Contains("Exiting", "FATAL"));

    // The marker names the dump, which holds the signal and the stack.
    const std::string dump = writer->GetCrashFilename();
    // Stops the test here on failure, because the rest opens the file the marker names.
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump.substr(0, temp.Join("dumps").size()), temp.Join("dumps"));
    EXPECT_TRUE(log.Contains("Saved dump file to " + dump + ".\nPlease contact the support team and join this file.",
                             "FATAL"));
    std::ifstream in(dump);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Signal 11 (SEGV)"), std::string::npos) << text;
    EXPECT_NE(text.find("Call stack:"), std::string::npos);

    // Removes both the dump folder and the marker, so that anything the second HandleCrash wrote
    // would show up in the checks below.
    boost::filesystem::remove_all(temp.Join("dumps"));
    writer->DeleteCrashFile();
    log.Clear();
    EXPECT_EQ(writer->HandleCrash(information), QAL::kContinueSearch);
    EXPECT_EQ(beforeCrash, 1);
    EXPECT_EQ(QalLines(log), 0);
    EXPECT_FALSE(boost::filesystem::exists(temp.Join("dumps")));
    EXPECT_FALSE(writer->HasCrashed());
}

TEST_F(MinidumpWriterTest, AnUnwritableDumpDirectoryIsReported)
{
    TST::LogCapture log;
    temp.WriteFile("file", "x");
    // "file" is a regular file, so no directory can be created below it and the dump cannot be
    // opened.
    writer->SetDumpDirectory(temp.Join("file/below"));
    QAL::MinidumpWriter::ResetFirstCrash();
    QAL::ExceptionInformation information;
    information.signalNumber = SIGBUS;
    // A dump that cannot be written makes the handler decline the crash, and no marker is left to
    // point at a missing file.
    EXPECT_EQ(writer->HandleCrash(information), QAL::kContinueSearch);
    bool found = false;
    // rfind from position 0 tests for a prefix; the time stamp that follows "crash_" is not known
    // here.
    for (const TST::LogEntry& entry : log.Entries())
        found = found || entry.message.rfind("Cannot create dump file " + temp.Join("file/below/crash_"), 0) == 0;
    EXPECT_TRUE(found) << log.Dump();
    EXPECT_FALSE(writer->HasCrashed());
}

} // namespace

namespace {

class Overflowing : public SYS::Thread
{
public:
    Overflowing() : SYS::Thread("Overflowing") {}
    // Joins before this object is torn down, since the running thread calls its virtual MainLoop.
    ~Overflowing() override { Join(); }

protected:
    void MainLoop() override { Recurse(1); }

private:
    // Each frame keeps a page alive: the thread's stack runs out quickly.
    static int Recurse(int depth)
    {
        // Being volatile, the page is really written in each frame. At 4096 bytes a frame, a stack
        // of 8 MiB would be used up in fewer than 2048 calls.
        volatile char page[4096];
        page[0] = static_cast<char>(depth);
        if (depth == 0x7FFFFFFF)
            return page[0];
        // The addition after the call keeps this from being a plain tail call, which could be
        // turned into a loop that uses no stack.
        return Recurse(depth + 1) + page[0];
    }
};

// A stack overflow on a thread the process started is handled like any
// crash: that thread has an alternate stack for the handler to run on.
TEST_F(MinidumpWriterTest, AStackOverflowOnAnotherThreadIsHandled)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child re-runs this test: it writes where the parent will look.
    if (!std::getenv("LUMEN_OVERFLOW_DUMPS"))
        setenv("LUMEN_OVERFLOW_DUMPS", temp.Join("dumps").c_str(), 1);
    // The parent sets the variable and the child inherits it. The child has its own temp folder
    // from SetUp, but finds the variable set and so keeps the parent's path.
    const std::string dumps = std::getenv("LUMEN_OVERFLOW_DUMPS");
    // A death test accepts any abnormal end, so the proof that the handler ran is the dump text
    // checked below.
    EXPECT_DEATH(
        {
            writer->SetDumpDirectory(dumps);
            QAL::MinidumpWriter::ResetFirstCrash();
            Overflowing thread;
            thread.Start();
            thread.Join();
        },
        "");
    std::string text;
    // Iterating a missing folder would throw; with this check a child that wrote nothing leaves
    // text empty and the last expectation fails instead.
    if (boost::filesystem::is_directory(dumps))
        for (boost::filesystem::directory_iterator it(dumps), end; it != end; ++it) {
            std::ifstream in(it->path().string());
            text += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    // Cleared so that a repeated run in this process does not pick up a folder that has been
    // deleted.
    unsetenv("LUMEN_OVERFLOW_DUMPS");
    EXPECT_NE(text.find("Signal 11 (SEGV)"), std::string::npos) << text;
}

} // namespace
