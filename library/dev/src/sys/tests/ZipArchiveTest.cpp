/*
 * Writes archives with SYS::Zip into a temporary folder and reads them back through libzip,
 * comparing entry names and contents. An archive is complete only after Close or the destructor,
 * so reading comes after one of them. ReadArchive gives an empty map both for an archive without
 * entries and for one that cannot be opened; its optional flag separates the two.
 */
#include "library/dev/src/sys/ZipArchive.h"

#include <map>
#include <string>

#include <gtest/gtest.h>
#include <zip.h>

#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Entry name -> content of every entry of the archive; empty map when unreadable.
std::map<std::string, std::string> ReadArchive(const std::string& path, bool* opened = nullptr)
{
    std::map<std::string, std::string> entries;
    int error = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so an archive whose headers
    // disagree counts as unreadable.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (opened)
        *opened = archive != nullptr;
    if (!archive)
        return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        std::string content(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        if (file) {
            zip_fread(file, &content[0], stat.size);
            zip_fclose(file);
        }
        // The map copies the name, which libzip owns and frees with the archive. Entries of the
        // same name share one key, and the later one wins.
        entries[stat.name] = content;
    }
    // Nothing was changed, so the handle is released without writing anything back.
    zip_discard(archive);
    return entries;
}

} // namespace

// The log lies two folders deep, yet its entry is expected as plain "log.txt"; infos.txt must
// appear only under the name it was given, "report.txt".
TEST(ZipArchiveTest, FilesAreStoredUnderTheirOwnNameOrTheGivenOne)
{
    TST::TempDir dir;
    const std::string log = dir.WriteFile("logs/deep/log.txt", "line one\nline two\n");
    const std::string info = dir.WriteFile("infos.txt", "<report/>");
    const std::string archivePath = dir.Join("report.zip");

    SYS::Zip zip;
    EXPECT_FALSE(zip.IsOpen());
    zip.Open(archivePath);
    ASSERT_TRUE(zip.IsOpen());
    EXPECT_TRUE(zip.AddFile(log));
    EXPECT_TRUE(zip.AddFileAs(info, "report.txt"));
    zip.Close();
    EXPECT_FALSE(zip.IsOpen());

    const auto entries = ReadArchive(archivePath);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("log.txt"), "line one\nline two\n");
    EXPECT_EQ(entries.at("report.txt"), "<report/>");
}

TEST(ZipArchiveTest, FileThatCannotBeAddedIsSkippedAndTheRestKept)
{
    TST::TempDir dir;
    const std::string kept = dir.WriteFile("kept.txt", "kept");
    const std::string removed = dir.WriteFile("removed.txt", "gone before close");
    const std::string archivePath = dir.Join("a.zip");
    {
        SYS::Zip zip;
        zip.Open(archivePath);
        EXPECT_FALSE(zip.AddFile(dir.Join("missing.txt")));
        EXPECT_TRUE(zip.AddFile(kept));
        EXPECT_TRUE(zip.AddFile(removed));
        EXPECT_FALSE(zip.AddFileAs(dir.Join("kept.txt"), "kept.txt")) << "a second entry of the same name";
        // The file goes after AddFile accepted it but before the archive is written, so its
        // content has to be found in the archive without the file still being at its path.
        std::remove(removed.c_str());
        // The destructor writes the archive.
    }
    const auto entries = ReadArchive(archivePath);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("kept.txt"), "kept");
    EXPECT_EQ(entries.at("removed.txt"), "gone before close");
}

TEST(ZipArchiveTest, EmptyArchiveReplacesAnExistingFile)
{
    TST::TempDir dir;
    const std::string archivePath = dir.WriteFile("old.zip", "not an archive at all");
    SYS::Zip zip;
    zip.Open(archivePath);
    ASSERT_TRUE(zip.IsOpen());
    zip.Close();
    // Starts false, so the last check passes only if ReadArchive really opened the new file; the
    // old text is not a zip archive and would fail there.
    bool opened = false;
    EXPECT_TRUE(ReadArchive(archivePath, &opened).empty());
    EXPECT_TRUE(opened);
}

TEST(ZipArchiveTest, UnwritablePathLeavesTheArchiveClosed)
{
    TST::TempDir dir;
    const std::string source = dir.WriteFile("a.txt", "a");
    SYS::Zip zip;
    zip.Open(dir.Join("no/such/folder/a.zip"));
    EXPECT_FALSE(zip.IsOpen());
    // The source exists, so the refusal comes from the archive not being open; Close is then
    // called in that same state.
    EXPECT_FALSE(zip.AddFile(source));
    zip.Close();
}
