/*
 * Checks how SYS::MultiFileSystem sends a path to the disk, a mount or the default file system,
 * and how it searches roots and languages for a file. The first tests plug in file systems that
 * only record the paths they are asked about, so both the choice and the order of the questions
 * can be compared. The later ones work on real files in a temporary directory, to cover names that
 * differ in case and directory listings that go stale.
 */
#include "library/dev/src/sys/MultiFileSystem.h"

#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Answers from a set of existing paths and records every path it is asked about.
class RecordingFileSystem : public SYS_FileSystem
{
public:
    // The optional flag is set by the destructor, which lets a test see when a mounted file system
    // is deleted; it must outlive this object.
    explicit RecordingFileSystem(std::set<std::string> existing = {}, bool* deleted = nullptr)
        : existing(std::move(existing)), deleted(deleted)
    {
    }
    ~RecordingFileSystem() override
    {
        if (deleted)
            *deleted = true;
    }

    // Opening never succeeds here, even for paths in the existing set; only the recorded path
    // matters.
    SYS_File* Open(const std::string& path, SYS_File::eAccess) override
    {
        asked.push_back(path);
        return nullptr;
    }
    SYS_MemFile* OpenReadOnlyMem(const std::string& path) override
    {
        asked.push_back(path);
        return nullptr;
    }
    bool IsWritable(const std::string& path) override
    {
        asked.push_back(path);
        return false;
    }
    bool Exists(const std::string& path) override
    {
        asked.push_back(path);
        return existing.count(path) > 0;
    }
    bool IsDirectory(const std::string& path) override
    {
        asked.push_back(path);
        return false;
    }
    bool GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size) override
    {
        asked.push_back(path);
        isDirectory = false;
        // A fixed size that a test can recognise as having come from here. It is filled in for
        // missing paths too; the return value tells whether the path exists.
        size = 7;
        return existing.count(path) > 0;
    }

    // Gives an empty string when nothing was asked, so that a comparison fails normally instead of
    // reading the back of an empty vector.
    std::string Last() const { return asked.empty() ? std::string() : asked.back(); }

    std::set<std::string> existing;
    std::vector<std::string> asked;
    bool* deleted;
};

// Makes the recording file system the process's disk for a test.
class ScopedDisk
{
public:
    // Does not take ownership. Declare it after the file system it installs, so that the disk is
    // reset before that object is destroyed.
    explicit ScopedDisk(SYS_FileSystem* fs) { SYS::SetDiskFileSystem(fs); }
    ~ScopedDisk() { SYS::SetDiskFileSystem(nullptr); }
};

} // namespace

TEST(MultiFileSystemTest, ResolveSendsAbsoluteAndDiskDataPathsToTheDiskAndMountsToTheirFileSystems)
{
    RecordingFileSystem disk;
    ScopedDisk scopedDisk(&disk);
    RecordingFileSystem vfs;
    SYS::MultiFileSystem multi;
    multi.SetDefaultFileSystem(&vfs);
    multi.AddDiskDirectory("Music");
    multi.AddDiskDirectory("Models/Textures");
    multi.AddSearchRoot("R");
    // Mounted file systems are allocated with new because the mount table takes them over and
    // deletes them, while the disk and the default one here stay on the stack.
    auto* stripped = new RecordingFileSystem();
    auto* unstripped = new RecordingFileSystem();
    ASSERT_TRUE(multi.Mount("../Common", stripped, true));
    ASSERT_TRUE(multi.Mount("../Other", unstripped, false));

    struct Row
    {
        const char* path;
        RecordingFileSystem* fs;
        const char* seen;
    };
    // Absolute paths go to the disk, and so do disk directories, both bare and below a search
    // root. A disk directory inside a mounted prefix, "../Common/Music", also goes to the disk,
    // with its path whole. Otherwise a mount gets the path, cut to "Levels/a.wld" if it was
    // mounted with stripping. What is left goes to the default file system, including
    // "music/theme.ogg", since the disk directory is "Music" and case counts.
    const Row rows[] = {
        {"C:/x.txt", &disk, "C:/x.txt"},
        {"/home/user/x.txt", &disk, "/home/user/x.txt"},
        {"/Levels/a.wld", &disk, "/Levels/a.wld"},
        {"Music/theme.ogg", &disk, "Music/theme.ogg"},
        {"R/Music/theme.ogg", &disk, "R/Music/theme.ogg"},
        {"R/Models/Textures/a.dds", &disk, "R/Models/Textures/a.dds"},
        {"../Common/Levels/a.wld", stripped, "Levels/a.wld"},
        {"../Common/Music/a.ogg", &disk, "../Common/Music/a.ogg"},
        {"../Other/Levels/a.wld", unstripped, "../Other/Levels/a.wld"},
        {"../Elsewhere/a.wld", &vfs, "../Elsewhere/a.wld"},
        {"Levels/a.wld", &vfs, "Levels/a.wld"},
        {"music/theme.ogg", &vfs, "music/theme.ogg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // Several rows share a file system, so what earlier rows asked must go before the count
        // below.
        row.fs->asked.clear();
        // The result does not matter. The call passes on exactly one path, which shows both the
        // file system chosen and the form in which the path arrives.
        multi.IsWritable(row.path);
        ASSERT_EQ(1u, row.fs->asked.size());
        EXPECT_EQ(row.seen, row.fs->Last());
    }
}

TEST(MultiFileSystemTest, FindFileSearchesRootsThenLanguagesFromTheLast)
{
    SYS::MultiFileSystem multi;
    RecordingFileSystem fs;
    multi.SetDefaultFileSystem(&fs);
    multi.AddSearchRoot("../deliverable");
    multi.AddSearchRoot("data");

    struct Row
    {
        std::set<std::string> existing;
        const char* expected;
    };
    // The root added first wins, then the next one, then the path without a root. When nothing
    // exists the path comes back as it was given, so a result from FindFile does not prove that
    // the file is there.
    const std::vector<Row> roots = {
        {{"../deliverable/Levels/a.wld", "data/Levels/a.wld"}, "../deliverable/Levels/a.wld"},
        {{"data/Levels/a.wld", "Levels/a.wld"}, "data/Levels/a.wld"},
        {{"Levels/a.wld"}, "Levels/a.wld"},
        {{}, "Levels/a.wld"},
    };
    for (const Row& row : roots) {
        SCOPED_TRACE(row.expected);
        fs.existing = row.existing;
        EXPECT_EQ(row.expected, multi.FindFile("Levels/a.wld"));
    }

    // Clears the roots but keeps the default file system, which the searches below still ask.
    multi.Reset();
    multi.AddSearchRoot("data");
    multi.AddLanguage("fr");
    // The language is a directory put just before the file name. Within each root it is tried
    // before the plain path, and the plain path in "data" still comes before the language
    // directory without a root.
    const std::vector<Row> languages = {
        {{"data/Interface/fr/a.xml", "data/Interface/a.xml", "Interface/fr/a.xml"}, "data/Interface/fr/a.xml"},
        {{"data/Interface/a.xml", "Interface/fr/a.xml"}, "data/Interface/a.xml"},
        {{"Interface/fr/a.xml", "Interface/a.xml"}, "Interface/fr/a.xml"},
        {{"Interface/a.xml"}, "Interface/a.xml"},
        {{}, "Interface/a.xml"},
    };
    for (const Row& row : languages) {
        SCOPED_TRACE(row.expected);
        fs.existing = row.existing;
        fs.asked.clear();
        EXPECT_EQ(row.expected, multi.FindFile("Interface/a.xml"));
    }
    const std::vector<std::string> order = {"data/Interface/fr/a.xml", "data/Interface/a.xml", "Interface/fr/a.xml",
                                            "Interface/a.xml"};
    // The last row has no existing file, so its search had to go through all four candidates and
    // the record shows the full order.
    EXPECT_EQ(order, fs.asked);
}

TEST(MultiFileSystemTest, FindFileNormalisesTheDirectory)
{
    SYS::MultiFileSystem multi;
    RecordingFileSystem fs;
    multi.SetDefaultFileSystem(&fs);
    struct Row
    {
        const char* path;
        const char* expected;
    };
    // No file exists and no root is set, so FindFile gives back just the normalised path. A ".."
    // removes the directory before it: "a/./b/../c.txt" becomes "a/c.txt", and "a/../c.txt" keeps
    // "." as its directory. A ".." with nothing to remove stays, as in "../../c.txt" and after a
    // drive. The rows without ".." come back unchanged, even "a/b/./c.txt".
    const Row rows[] = {
        {"a/./b/../c.txt", "a/c.txt"},
        {"a/../c.txt", "./c.txt"},
        {"../../c.txt", "../../c.txt"},
        {"./a/c.txt", "./a/c.txt"},
        {"a/b/./c.txt", "a/b/./c.txt"},
        {"a//b\\..\\c.txt", "a/c.txt"},
        {"C:/x/../c.txt", "C:/c.txt"},
        {"C:/c.txt", "C:/c.txt"},
        {"/c.txt", "/c.txt"},
        {"C:/../c.txt", "C:/../c.txt"},
        {"/abs/x/../c.txt", "/abs/c.txt"},
        {"c.txt", "c.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.expected, multi.FindFile(row.path));
    }

    // With a search root the normalised directory goes under it.
    multi.AddSearchRoot("data");
    fs.existing = {"data/a/c.txt"};
    EXPECT_EQ("data/a/c.txt", multi.FindFile("a/./b/../c.txt"));
    // Exists and GetFileInfo must normalise and search like FindFile, as only "data/a/c.txt" is
    // there to be found.
    EXPECT_TRUE(multi.Exists("a/./b/../c.txt"));
    bool isDirectory = true;
    unsigned size = 0;
    EXPECT_TRUE(multi.GetFileInfo("a/./b/../c.txt", isDirectory, size));
    EXPECT_EQ(7u, size);
    // Absolute paths skip the roots.
    fs.existing = {"data/abs/c.txt", "/abs/c.txt"};
    // "data/abs/c.txt" exists as well, so putting the root in front of an absolute path would give
    // the wrong file here.
    EXPECT_EQ("/abs/c.txt", multi.FindFile("/abs/c.txt"));
}

// Covers who owns a mounted file system: mounting again on the same prefix deletes the old one, a
// refused mount leaves it to the caller, and Reset deletes those still mounted.
TEST(MultiFileSystemTest, MountsReplaceAndAreDeleted)
{
    SYS::MultiFileSystem multi;
    bool firstDeleted = false;
    bool secondDeleted = false;
    ASSERT_TRUE(multi.Mount("../Common", new RecordingFileSystem({}, &firstDeleted), true));
    auto* second = new RecordingFileSystem({}, &secondDeleted);
    ASSERT_TRUE(multi.Mount("../Common", second, false));
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    multi.IsWritable("../Common/a.txt");
    // The path arrives whole, so the second mount's stripping flag replaced the first one's too.
    EXPECT_EQ("../Common/a.txt", second->Last());

    // Starts at 1 because "../Common" already holds a slot; replacing its file system did not use
    // up another.
    for (int i = 1; i < SYS::MultiFileSystem::kMountSlots; ++i)
        ASSERT_TRUE(multi.Mount("../Mount" + std::to_string(i), new RecordingFileSystem(), true));
    // On the stack on purpose: when the table is full, Mount must return false without taking or
    // deleting the object.
    RecordingFileSystem eleventh;
    EXPECT_FALSE(multi.Mount("../Eleventh", &eleventh, true));

    multi.Reset();
    EXPECT_TRUE(secondDeleted);
    auto* again = new RecordingFileSystem();
    ASSERT_TRUE(multi.Mount("../Again", again, true));
    // Filling the table to the last slot again works only if Reset freed all of them.
    for (int i = 1; i < SYS::MultiFileSystem::kMountSlots; ++i)
        ASSERT_TRUE(multi.Mount("../Mount" + std::to_string(i), new RecordingFileSystem(), true));
    multi.IsWritable("../Again/a.txt");
    EXPECT_EQ("a.txt", again->Last());
    // After Reset the language list still has a single entry, while the list of roots is empty.
    EXPECT_EQ(std::vector<std::string>{""}, multi.GetLanguages());
    EXPECT_TRUE(multi.GetSearchRoots().empty());
}

TEST(MultiFileSystemTest, CaseInsensitiveFallbackOnTheDisk)
{
    TST::TempDir dir;
    dir.WriteFile("work/data/textures/wall.png", "wall");
    dir.WriteFile("work/data/interface/FR/menu.xml", "fr");
    dir.WriteFile("work/mod/Textures/Wall.PNG", "mod");
    // The roots are relative names, so the test has to run inside "work" for "data" and "mod" to
    // be found.
    TST::ScopedCurrentDir inside(dir.Join("work"));
    SYS::MultiFileSystem multi;
    multi.SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    multi.AddSearchRoot("data");

    // The result has the spelling used on the disk, not the one asked for, so it can be opened on
    // a file system that is case sensitive.
    EXPECT_EQ("data/textures/wall.png", multi.FindFile("Textures/Wall.PNG"));
    std::unique_ptr<SYS_MemFile> file(multi.OpenReadOnlyMem("TEXTURES/wall.png"));
    ASSERT_NE(nullptr, file);
    EXPECT_EQ("wall", std::string(file->GetData(), file->GetDataEnd()));

    multi.AddLanguage("fr");
    // The fallback covers each part of the path, the language directory included: "fr" finds "FR".
    EXPECT_EQ("data/interface/FR/menu.xml", multi.FindFile("Interface/Menu.xml"));

    // An earlier root wins even when its name differs in case only.
    multi.Reset();
    multi.AddSearchRoot("mod");
    multi.AddSearchRoot("data");
    // "data" holds the exact spelling, yet "mod" wins. The fallback must therefore be tried root
    // by root, not after an exact search through all the roots.
    EXPECT_EQ("mod/Textures/Wall.PNG", multi.FindFile("textures/wall.png"));

    // A file written through the disk file system is found at once, though the
    // listing of its directory was cached before.
    EXPECT_EQ("Textures/Floor.png", multi.FindFile("Textures/Floor.png"));
    // The miss above gave back the requested spelling, "Textures/Floor.png"; the hit below gives
    // the path on the disk, while this file is still open.
    std::unique_ptr<SYS_File> written(multi.Open("data/textures/floor.png", SYS_File::eWrite));
    ASSERT_NE(nullptr, written);
    EXPECT_EQ("data/textures/floor.png", multi.FindFile("Textures/Floor.png"));
}

// With warm listings a search skips the candidates they show missing without
// a stat: what another program creates, removes or moves there must still be
// seen by the next search.
TEST(MultiFileSystemTest, WarmListingsSeeChangesMadeBehindTheirBack)
{
    // Calls the system directly, as do the unlink, rename and mkdir below, so the library gets no
    // notice of the change. A failed ASSERT leaves only the lambda.
    const auto create = [](const std::string& path) {
        const int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0) << path;
        ::close(descriptor);
    };
    TST::TempDir dir;
    // Gives "mod" a Textures directory without the wanted file, so there is a listing that shows
    // it missing.
    dir.WriteFile("work/mod/Textures/readme.txt", "m");
    dir.WriteFile("work/data/Textures/wall.png", "d");
    TST::ScopedCurrentDir inside(dir.Join("work"));
    SYS::MultiFileSystem multi;
    multi.SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    multi.AddSearchRoot("mod");
    multi.AddSearchRoot("data");
    // Repeated so that the listings are in use before the changes begin.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ("data/Textures/wall.png", multi.FindFile("Textures/wall.png"));

    create(dir.Join("work/mod/Textures/wall.png"));
    // The new file is in the earlier root, so a stale listing for "mod" would show up as the old
    // answer from "data".
    EXPECT_EQ("mod/Textures/wall.png", multi.FindFile("Textures/wall.png"));
    ASSERT_EQ(0, ::unlink(dir.Join("work/mod/Textures/wall.png").c_str()));
    EXPECT_EQ("data/Textures/wall.png", multi.FindFile("Textures/wall.png"));

    // The directory itself replaced by another that holds the file.
    ASSERT_EQ(0, ::rename(dir.Join("work/mod/Textures").c_str(), dir.Join("work/mod/Old").c_str()));
    ASSERT_EQ(0, ::mkdir(dir.Join("work/mod/Textures").c_str(), 0755));
    // Spelled differently from the name looked up, so on a case-sensitive disk an exact check
    // cannot find it; the listing of the new directory has to be read.
    create(dir.Join("work/mod/Textures/WALL.png"));
    EXPECT_EQ("mod/Textures/WALL.png", multi.FindFile("Textures/wall.png"));
    // And moved away whole.
    ASSERT_EQ(0, ::rename(dir.Join("work/mod").c_str(), dir.Join("work/gone").c_str()));
    // With the whole root gone the search must go on to the next one, not answer from the listing
    // it had for "mod".
    EXPECT_EQ("data/Textures/wall.png", multi.FindFile("Textures/wall.png"));
}

// The name is searched through the roots first, so "Sounds/click.wav" counts as a disk file
// because "data/Sounds/click.wav" is one.
TEST(MultiFileSystemTest, IsDiskFileOnlyForFilesTheDiskServes)
{
    TST::TempDir dir;
    dir.WriteFile("work/data/Sounds/click.wav", "RIFF");
    TST::ScopedCurrentDir inside(dir.Join("work"));
    SYS::MultiFileSystem multi;
    multi.SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    multi.AddSearchRoot("data");
    EXPECT_TRUE(multi.IsDiskFile("Sounds/click.wav"));
    EXPECT_FALSE(multi.IsDiskFile("Sounds/missing.wav"));

    // The same name served by another file system has no disk path.
    RecordingFileSystem volume({"data/Sounds/click.wav"});
    multi.SetDefaultFileSystem(&volume);
    EXPECT_TRUE(multi.Exists("Sounds/click.wav"));
    // The file is still on the disk under the same path, but the default file system now answers
    // for it, and that decides.
    EXPECT_FALSE(multi.IsDiskFile("Sounds/click.wav"));
}
