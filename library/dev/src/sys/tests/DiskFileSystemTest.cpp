/*
 * Runs the disk file system, the user folder lookups and the process services against a real file
 * tree, real environment variables and real signals. A test that needs files builds them in its
 * own TempDir and compares results with paths joined from that folder. Process-wide state such as
 * the current directory, PATH or HOME is changed through scoped objects; those that point into a
 * TempDir are declared after it, so they are destroyed before the folder is. Log checks need their
 * LogCapture constructed before the call that logs. Results that arrive from another thread or
 * process are polled for with WaitFor.
 */
#include "library/dev/src/sys/DiskFileSystem.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "library/dev/src/sys/MappedFile.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Sleeps 10 ms between tries and returns as soon as the condition holds. The condition runs on the
// calling thread, so whatever another thread changes for it has to be atomic or lie outside the
// process, such as a file.
bool WaitFor(const std::function<bool()>& condition)
{
    // A generous minute at most.
    for (int i = 0; i < 6000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(DiskFileSystemTest, GetFileInfoOfFilesDirectoriesAndMissingPaths)
{
    TST::TempDir dir;
    dir.WriteFile("a.txt", "12345");
    SYS_DiskFileSystem disk;
    // Both outputs start with values that are wrong for a directory, so the checks prove that the
    // call wrote them. A directory reports size 0.
    bool isDirectory = true;
    unsigned size = 99;
    EXPECT_TRUE(disk.GetFileInfo(dir.Path(), isDirectory, size));
    EXPECT_TRUE(isDirectory);
    EXPECT_EQ(0u, size);
    EXPECT_TRUE(disk.GetFileInfo(dir.Join("a.txt"), isDirectory, size));
    EXPECT_FALSE(isDirectory);
    EXPECT_EQ(5u, size);
    // Wrong values again: a failed lookup has to clear both outputs, not leave the results of the
    // previous call in place.
    isDirectory = true;
    size = 99;
    EXPECT_FALSE(disk.GetFileInfo(dir.Join("missing"), isDirectory, size));
    EXPECT_FALSE(isDirectory);
    EXPECT_EQ(0u, size);

    EXPECT_TRUE(disk.Exists(dir.Path()));
    EXPECT_TRUE(disk.IsDirectory(dir.Path()));
    EXPECT_TRUE(disk.Exists(dir.Join("a.txt")));
    EXPECT_FALSE(disk.IsDirectory(dir.Join("a.txt")));
    EXPECT_FALSE(disk.Exists(dir.Join("missing")));
    // A path that does not exist counts as writable, so a caller may ask before creating the file.
    EXPECT_TRUE(disk.IsWritable(dir.Join("missing")));
}

TEST(DiskFileSystemTest, ReadOpenMapsAndWriteOpenTruncates)
{
    TST::TempDir dir;
    const std::string path = dir.WriteFile("a.txt", "hello");
    SYS_DiskFileSystem disk;
    TST::LogCapture capture;

    std::unique_ptr<SYS_File> read(disk.Open(path, SYS_File::eRead));
    // Opening for read yields a mapped file, while opening for write yields a descriptor-based
    // one; the casts here and below pin that choice of class.
    auto* mapped = dynamic_cast<SYS::ReadOnlyMemFile*>(read.get());
    ASSERT_NE(nullptr, mapped);
    EXPECT_EQ("hello", std::string(mapped->GetData(), mapped->GetDataEnd()));
    EXPECT_TRUE(capture.Contains("opening file '" + path + "' for read-only", "DEBUG", "Quarrow.SYS.FileSystem"));
    // The mapping is released before the same file is truncated: touching mapped pages beyond a
    // shortened file's end raises SIGBUS.
    read.reset();

    std::unique_ptr<SYS_File> write(disk.Open(path, SYS_File::eWrite));
    ASSERT_NE(nullptr, write);
    EXPECT_NE(nullptr, dynamic_cast<SYS::Win32File*>(write.get()));
    EXPECT_TRUE(capture.Contains("opening file '" + path + "' for write", "DEBUG", "Quarrow.SYS.FileSystem"));
    write.reset();
    // Nothing was written, so the empty content shows that opening for write is itself what
    // truncates.
    EXPECT_EQ("", dir.ReadFile("a.txt"));

    EXPECT_EQ(nullptr, disk.Open(dir.Join("missing.txt"), SYS_File::eRead));
    // open(2) accepts a directory for reading, so refusing one takes a check of its own.
    EXPECT_EQ(nullptr, disk.OpenReadOnlyMem(dir.Path()));
}

// A plain open of a FIFO for reading waits until some process opens the write end. The open
// therefore runs on a second thread, and a regression shows up as a failure after ten seconds
// instead of a hung test run.
TEST(DiskFileSystemTest, AFifoIsRefusedWithoutBlocking)
{
    TST::TempDir dir;
    const std::string fifo = dir.Join("pipe.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto opened = std::async(std::launch::async, [&fifo] {
        SYS_DiskFileSystem disk;
        std::unique_ptr<SYS_MemFile> file(disk.OpenReadOnlyMem(fifo));
        return file != nullptr;
    });
    // The future's destructor waits for the task, so returning through FAIL alone would still
    // hang. Opening the write end first releases the blocked reader; O_NONBLOCK keeps this open
    // from waiting in turn.
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "opening a FIFO blocked";
    }
    EXPECT_FALSE(opened.get());
}

TEST(DiskFileSystemTest, CaseInsensitiveLookupAndListingInvalidation)
{
    TST::TempDir dir;
    dir.WriteFile("data/textures/wall.png", "w");
    SYS_DiskFileSystem disk;
    // The result carries the spelling found on disk, not the one asked for: Textures/Wall.PNG
    // comes back as textures/wall.png.
    EXPECT_EQ(dir.Join("data/textures/wall.png"), disk.FindCaseInsensitive(dir.Join("data/Textures/Wall.PNG")));
    // A "." component is kept in the result and does not end the search.
    EXPECT_EQ(dir.Join("data/textures/./wall.png"), disk.FindCaseInsensitive(dir.Join("DATA/textures/./wall.png")));
    EXPECT_EQ("", disk.FindCaseInsensitive(dir.Join("data/Textures/Floor.png")));

    {
        TST::ScopedCurrentDir inside(dir.Path());
        // Backslashes are taken as separators, and a relative request gives a relative result with
        // forward slashes.
        EXPECT_EQ("data/textures/wall.png", disk.FindCaseInsensitive("Data\\Textures\\WALL.png"));
    }

    // The listing of data/textures is cached now; a file written through the
    // disk file system is seen at once.
    std::unique_ptr<SYS_File> created(disk.Open(dir.Join("data/textures/floor.png"), SYS_File::eWrite));
    ASSERT_NE(nullptr, created);
    // The same lookup gave an empty result above, so this fails if the earlier listing is still in
    // use after the write.
    EXPECT_EQ(dir.Join("data/textures/floor.png"), disk.FindCaseInsensitive(dir.Join("data/Textures/Floor.png")));
    ASSERT_TRUE(SYS::CreateDirectories(dir.Join("data/textures/sub/deeper")));
    // Two new levels are found at once, although the cached listing of data/textures had no sub in
    // it.
    EXPECT_EQ(dir.Join("data/textures/sub/deeper"), disk.FindCaseInsensitive(dir.Join("data/Textures/SUB/Deeper")));

    // A file removed behind the cache's back is not reported.
    ::unlink(dir.Join("data/textures/wall.png").c_str());
    // The cached listing may still hold the name, so a match has to be confirmed on disk before it
    // is returned.
    EXPECT_EQ("", disk.FindCaseInsensitive(dir.Join("data/Textures/Wall.PNG")));
}

// Files another program (the launcher) creates never pass through the file
// layer: the directory's modification time tells the lookups to list it again.
TEST(DiskFileSystemTest, CaseInsensitiveLookupSeesFilesOtherProgramsCreate)
{
    // Uses the raw system call so that the disk file system gets no notice of the new file.
    // ASSERT_GE returns from the lambda only; the test itself goes on to the lookup, which then
    // fails too.
    auto createBehindTheBack = [](const std::string& path) {
        const int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0) << path;
        ::close(descriptor);
    };
    TST::TempDir dir;
    dir.WriteFile("data/old.txt", "o");
    // Changed long before it is listed: only its time can show a change.
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    // Sets the folder's modification time back after old.txt was written, since creating that file
    // had just made it recent. The listing is then taken of a folder that looks long unchanged and
    // may be trusted until the time moves.
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, dir.Join("data").c_str(), hourAgo, 0));
    SYS_DiskFileSystem disk;
    EXPECT_EQ(dir.Join("data/old.txt"), disk.FindCaseInsensitive(dir.Join("DATA/Old.TXT")));
    // This miss is answered from a listing without new.txt. Creating the file next updates the
    // time of data, which has to make that listing stale.
    EXPECT_EQ("", disk.FindCaseInsensitive(dir.Join("Data/New.txt")));

    createBehindTheBack(dir.Join("data/new.txt"));
    EXPECT_EQ(dir.Join("data/new.txt"), disk.FindCaseInsensitive(dir.Join("Data/New.TXT")));
    ASSERT_EQ(0, ::mkdir(dir.Join("data/sub").c_str(), 0755));
    createBehindTheBack(dir.Join("data/sub/deep.txt"));
    // Making sub changes data, and deep.txt changes sub, so the lookup needs a fresh listing of
    // the first and a first listing of the second.
    EXPECT_EQ(dir.Join("data/sub/deep.txt"), disk.FindCaseInsensitive(dir.Join("data/SUB/Deep.txt")));
    // A second file within the same time stamp as the first listing.
    createBehindTheBack(dir.Join("data/sub/next.txt"));
    // sub was modified just before it was listed, so an equal time stamp does not prove that its
    // content is the same. A cache that compared times alone could miss next.txt.
    EXPECT_EQ(dir.Join("data/sub/next.txt"), disk.FindCaseInsensitive(dir.Join("data/SUB/NEXT.txt")));

    TST::ScopedCurrentDir inside(dir.Path());
    // Repeats the miss, create and find sequence with a relative path, which has to notice the
    // change in the same way.
    EXPECT_EQ("", disk.FindCaseInsensitive("Data/Later.txt"));
    createBehindTheBack(dir.Join("data/later.txt"));
    EXPECT_EQ("data/later.txt", disk.FindCaseInsensitive("Data/Later.txt"));
}

TEST(DiskFileSystemTest, ChangeCurrentDirectoryKeepsTheInitialPath)
{
    TST::TempDir dir;
    const std::string initial = SYS::GetInitialPath();
    // Enters the initial directory, so that the "was in" part of the expected log line is known,
    // and leaves the changed directory again when the test ends.
    TST::ScopedCurrentDir restore(initial);
    TST::LogCapture capture;
    SYS_DiskFileSystem::ChangeCurrentDirectory(dir.Path());
    EXPECT_EQ(dir.Path(), SYS::GetCurrentPath());
    EXPECT_EQ(initial, SYS::GetInitialPath());
    EXPECT_TRUE(capture.Contains("Changing current directory to " + dir.Path() + " (was in " + initial + ")", "INFO",
                                 "Quarrow.SYS"))
        << capture.Dump();
    EXPECT_TRUE(capture.Contains("Current path is now " + dir.Path(), "INFO", "Quarrow.SYS"));
}

TEST(DiskFileSystemTest, PathsAreBuiltWithForwardSlashes)
{
    struct Row
    {
        const char* left;
        const char* right;
        const char* joined;
    };
    // A slash is added only if neither side brings one and neither side is empty. "C:" gets none
    // either, because C:b and C:/b are different paths on Windows.
    const Row rows[] = {
        {"a", "b", "a/b"}, {"", "b", "b"},   {"a/", "b", "a/b"}, {"C:", "b", "C:b"},
        {"a", "/b", "a/b"}, {"a", "", "a"}, {"/", "b", "/b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.left) + " + " + row.right);
        EXPECT_EQ(row.joined, SYS::JoinPath(row.left, row.right));
    }
    EXPECT_EQ("a/b/c.txt", SYS::MakePath("a\\b/c.txt"));
}

TEST(UserFoldersTest, ApplicationDataIsUnderXdgDataHome)
{
    TST::TempDir dir;
    {
        TST::ScopedEnv data("XDG_DATA_HOME", dir.Join("share").c_str());
        EXPECT_EQ(dir.Join("share/Brisk"), SYS::GetApplicationDataPath());
        // Asking for the path also creates the folder; nothing else in this block makes it.
        EXPECT_TRUE(SYS_DiskFileSystem().IsDirectory(dir.Join("share/Brisk")));
    }
    {
        // A relative XDG_DATA_HOME is ignored.
        TST::ScopedEnv data("XDG_DATA_HOME", "relative/share");
        TST::ScopedEnv home("HOME", dir.Path().c_str());
        EXPECT_EQ(dir.Join(".local/share/Brisk"), SYS::GetApplicationDataPath());
    }
    {
        // No usable home folder: still an absolute folder of this user.
        TST::ScopedEnv data("XDG_DATA_HOME", nullptr);
        // Folders cannot be created under /proc, so this HOME fails even for a test run as root.
        TST::ScopedEnv home("HOME", "/proc/no-such-home");
        const std::string path = SYS::GetApplicationDataPath();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ('/', path[0]);
    }
}

TEST(UserFoldersTest, SpecialDirectoriesFromTheXdgUserDirs)
{
    TST::TempDir dir;
    TST::ScopedEnv home("HOME", dir.Path().c_str());
    // With the variable unset the configuration is looked for in .config under HOME, which keeps
    // the settings of whoever runs the tests out of the result.
    TST::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    TST::ScopedEnv data("XDG_DATA_HOME", nullptr);
    dir.WriteFile(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                            "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                            "XDG_MUSIC_DIR=\"$HOME/\"\n");
    // $HOME in the entry becomes the temporary folder, so "$HOME/Bilder" gives Bilder there, with
    // Brisk appended. The name comes from the configuration; the "Pictures" argument does not show
    // in the path.
    EXPECT_EQ(dir.Join("Bilder/Brisk"), SYS_DiskFileSystem::GetSystemSpecialDirectory(39, "Pictures"));
    EXPECT_EQ(dir.Join("Bilder/Brisk"), SYS::GetPicturesPath());
    EXPECT_TRUE(SYS_DiskFileSystem().IsDirectory(dir.Join("Bilder/Brisk")));
    // Disabled (set to the home folder) or absent: under the application data.
    EXPECT_EQ(dir.Join(".local/share/Brisk/Music"), SYS::GetMusicPath());
    EXPECT_EQ(dir.Join(".local/share/Brisk/Documents"), SYS::GetDocumentsPath());
    // Fonts go straight into the data folder, without the Brisk level the other folders have.
    EXPECT_EQ(dir.Join(".local/share/fonts"), SYS::GetFontsPath());
}

TEST(UserFoldersTest, SpecialDirectoryThatCannotBeMadeIsEmptyAndLogged)
{
    TST::TempDir dir;
    TST::ScopedEnv home("HOME", dir.Path().c_str());
    TST::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    TST::ScopedEnv data("XDG_DATA_HOME", nullptr);
    // A regular file occupies the place of the folder, so creating the folder fails whatever
    // rights the user has.
    dir.WriteFile(".local/share/Brisk/Pictures", "a file where the folder should be");
    TST::LogCapture capture;
    EXPECT_EQ("", SYS::GetPicturesPath());
    bool logged = false;
    // Only the start of the message is compared: rfind with position 0 can match nowhere else, so
    // the reason that follows is free to vary.
    for (const TST::LogEntry& entry : capture.Entries())
        logged |= entry.level == "ERROR" && entry.logger == "Quarrow.SYS.FileSystem" &&
                  entry.message.rfind("Error retrieving Pictures directory: ", 0) == 0;
    EXPECT_TRUE(logged) << capture.Dump();
}

TEST(UserFoldersTest, UserDirsConfigParsing)
{
    struct Row
    {
        const char* content;
        const char* expected;
    };
    // $HOME is replaced only as a whole word at the start, and a trailing slash is dropped:
    // "/srv/pics/" gives "/srv/pics". A value equal to the home folder means disabled and gives an
    // empty result, as do a relative path, a commented line, a missing closing quote and a longer
    // variable name. Entries for other variables are skipped.
    const Row rows[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
        {"  XDG_PICTURES_DIR=\"/srv/pics/\"", "/srv/pics"},
        {"XDG_PICTURES_DIR=\"$HOME\"", ""},
        {"XDG_PICTURES_DIR=\"Pictures\"", ""},
        {"# XDG_PICTURES_DIR=\"/x\"", ""},
        {"XDG_PICTURES_DIR=\"/x", ""},
        {"XDG_PICTURES_DIRX=\"/x\"", ""},
        {"XDG_PICTURES_DIR=\"$HOMEX/a\"", ""},
        {"XDG_MUSIC_DIR=\"/m\"\nXDG_PICTURES_DIR=\"/p\"\n", "/p"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        EXPECT_EQ(row.expected, SYS::FindUserDirInConfig(row.content, "XDG_PICTURES_DIR", "/home/u"));
    }
}

TEST(UserFoldersTest, TemporaryFolderIsPrivateAndAbsolute)
{
    TST::TempDir dir;
    {
        TST::ScopedEnv tmp("TMPDIR", dir.Path().c_str());
        EXPECT_EQ(dir.Join("Brisk"), SYS::GetTempPath());
        struct stat info;
        // lstat does not follow links, so it describes the entry itself and not something it
        // points to.
        ASSERT_EQ(0, ::lstat(dir.Join("Brisk").c_str(), &info));
        // Masks the write bits of group and others: mode 0755 leaves 0 and passes, while 0775
        // leaves 0020 and fails.
        EXPECT_EQ(0u, info.st_mode & 0022);
    }
    {
        // The common name taken by a link: this user's own folder instead.
        TST::TempDir other;
        ASSERT_EQ(0, ::symlink(dir.Path().c_str(), other.Join("Brisk").c_str()));
        TST::ScopedEnv tmp("TMPDIR", other.Path().c_str());
        // The fallback name ends in the user id, so for user 1000 it is Brisk-1000 beside the
        // link.
        EXPECT_EQ(other.Join("Brisk-" + std::to_string(::getuid())), SYS::GetTempPath());
    }
    {
        TST::ScopedEnv tmp("TMPDIR", "relative");
        const std::string path = SYS::GetTempPath();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ('/', path[0]);
    }
}

TEST(ProcessServicesTest, ExecutableProductAndEnvironment)
{
    const std::string exe = SYS::GetExecutablePath();
    EXPECT_EQ('/', exe[0]);
    // Ties the test to the name of its own binary: renaming the test target breaks this line.
    EXPECT_NE(std::string::npos, exe.find("sys_Tests"));
    EXPECT_FALSE(SYS::GetProductName().empty());
    EXPECT_FALSE(SYS::GetProductVersion().empty());

    // The product name is shared by the whole process, so it is saved here and put back below. The
    // checks between use EXPECT, which does not return early and skip that.
    const std::string original = SYS::GetProductName();
    SYS::SetProductName("Caf\xc3\xa9");
    EXPECT_EQ(u"Caf\u00e9", SYS::GetProductNameWide());
    // A lone E9 byte is not valid UTF-8. The narrow name keeps the byte as given, while the wide
    // name still comes out with the same letter as the UTF-8 spelling above.
    SYS::SetProductName("Caf\xe9");
    EXPECT_EQ("Caf\xe9", SYS::GetProductName());
    EXPECT_EQ(u"Caf\u00e9", SYS::GetProductNameWide());
    SYS::SetProductName(original);

    TST::ScopedEnv unset("LUMEN_TEST_VARIABLE", nullptr);
    EXPECT_EQ("fallback", SYS::GetEnvironmentVariable("LUMEN_TEST_VARIABLE", "fallback"));
    EXPECT_TRUE(SYS::SetEnvironmentVariable("LUMEN_TEST_VARIABLE", ""));
    // A variable that is set but empty is not missing, so the fallback is not used.
    EXPECT_EQ("", SYS::GetEnvironmentVariable("LUMEN_TEST_VARIABLE", "fallback"));
    // A name cannot contain '=', which separates name and value in the environment.
    EXPECT_FALSE(SYS::SetEnvironmentVariable("A=B", "x"));
}

TEST(ProcessServicesTest, OpenWithShellPassesOneArgumentToTheOpener)
{
    TST::TempDir dir;
    const std::string record = dir.Join("opened.txt");
    // Stands in for the desktop's opener and records the argument count and then each argument,
    // each followed by a bar. It writes to a temporary name and renames it, so once the record
    // exists it is complete and the polling below cannot read half of it.
    const std::string opener = dir.WriteFile("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + record +
                                                                 ".tmp\" && mv \"" + record + ".tmp\" \"" + record +
                                                                 "\"\n");
    ASSERT_EQ(0, ::chmod(opener.c_str(), 0755));
    // The stub's folder comes first so that it is found before an installed xdg-open; the system
    // folders stay because the script needs mv.
    TST::ScopedEnv path("PATH", (dir.Join("bin") + ":/usr/bin:/bin").c_str());

    // A shell would split this at the semicolon and the ampersand and expand the $(x). A record of
    // one unchanged argument shows that no shell interpreted it.
    const std::string tricky = "https://example.com/a?b=1;rm&c=$(x)";
    ASSERT_TRUE(SYS::OpenWithShell(tricky));
    ASSERT_TRUE(WaitFor([&] { return SYS_DiskFileSystem().Exists(record); }));
    EXPECT_EQ("1|" + tricky + "|", dir.ReadFile("opened.txt"));
    ::unlink(record.c_str());

    TST::ScopedCurrentDir inside(dir.Path());
    dir.WriteFile("-n file.txt", "x");
    ASSERT_TRUE(SYS::OpenWithShell("-n file.txt"));
    ASSERT_TRUE(WaitFor([&] { return SYS_DiskFileSystem().Exists(record); }));
    // A relative file name reaches the opener as an absolute path, so its leading dash cannot be
    // read as an option.
    EXPECT_EQ("1|" + dir.Join("-n file.txt") + "|", dir.ReadFile("opened.txt"));
}

TEST(ProcessServicesTest, OpenWithShellRefusesOtherTargets)
{
    TST::TempDir dir;
    // The search path holds just an empty folder, so a target that got through by mistake would
    // not start a real program.
    TST::ScopedEnv path("PATH", dir.Path().c_str());
    TST::LogCapture capture;
    // Covers three schemes that are not accepted, web addresses containing a space or a line
    // break, a file that does not exist and an empty target.
    for (const char* target : {"ftp://example.com/x", "javascript:alert(1)", "file:///etc/passwd",
                               "https://example.com/a b", "https://example.com/\n", "no-such-file.txt", ""}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(SYS::OpenWithShell(target));
    }
}

TEST(ProcessServicesTest, ConsoleHandlerRunsOnAWatcherThread)
{
    std::atomic<int> event{-1};
    // Has to be in place before the first signal, as SIGINT would otherwise end the test process.
    // The handler runs on another thread, which is why event is atomic.
    SYS::SetConsoleControlHandler([&](int e) { event = e; });
    ::kill(::getpid(), SIGINT);
    EXPECT_TRUE(WaitFor([&] { return event.load() == SYS::eConsoleInterrupt; }));
    event = -1;
    ::kill(::getpid(), SIGHUP);
    EXPECT_TRUE(WaitFor([&] { return event.load() == SYS::eConsoleClose; }));
    // The first handler refers to the local event, so it is replaced by one without captures
    // before that variable goes out of scope.
    SYS::SetConsoleControlHandler([](int) {});
}

TEST(ProcessServicesDeathTest, WithoutAHandlerTheSignalTakesItsDefaultAction)
{
    // The statement runs in a child process, so the signal does not end the test run. The sleep
    // gives it time to arrive; a child that survives exits with 0, which KilledBySignal rejects.
    EXPECT_EXIT(
        {
            SYS::SetConsoleControlHandler(nullptr);
            ::kill(::getpid(), SIGTERM);
            SYS::SleepMilliseconds(5000);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}
