/*
 * Builds small VFS volumes with a writer, opens them through the virtual file system and compares
 * what comes back with the plain content. A volume holds scrambled file data first, then an index
 * of buckets and entries, then a 16-byte trailer, and several tests patch bytes at offsets
 * computed from that layout. Opening a file looks up the key of its normalised path, and content
 * is descrambled when it is read or when its data pointer is asked for. The later tests cover
 * damaged and shrinking volumes, split parts that serve path prefixes, and the switch of the
 * default file system. Log messages are captured, because they are part of the checked behaviour.
 */
#include "library/dev/src/sys/VirtualFileSystem.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"

namespace {

// Makes repeatable content. i * 31 alone repeats after 256 bytes, so the block number i >> 8 is
// mixed in: data read from an offset wrong by a multiple of 256 then differs from what is
// expected. The salt keeps the contents of different files apart.
std::string Pattern(std::size_t size, unsigned salt)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = char((i * 31 + salt) ^ (i >> 8));
    return text;
}

// 12411 bytes: three full blocks of 4096 and a rest, and not a multiple of 4, so the content ends
// inside a block and inside a word.
const std::string kBig = Pattern(3 * 4096 + 123, 7);

// Reads from the start wherever the position was, and cuts the string to the count Read returned.
// A short read thus shows up as a shorter string and not as zero bytes at the end.
std::string ReadAll(SYS_MemFile& file)
{
    std::string text(file.GetSize(), '\0');
    file.Seek(0, 0);
    if (!text.empty())
        text.resize(file.Read(&text[0], unsigned(text.size())));
    return text;
}

// Takes ownership of the file the open returns. A missing file gives a marker text, so that it can
// be told from an empty file, which gives "".
std::string ReadWhole(SYS_FileSystem& fs, const std::string& path)
{
    const std::unique_ptr<SYS_MemFile> file(fs.OpenReadOnlyMem(path));
    return file ? ReadAll(*file) : "<missing>";
}

// Builds the number byte by byte, lowest first, whatever the byte order of the machine: Le32(4) is
// 04 00 00 00.
std::string Le32(uint32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += char(uint8_t(v >> (8 * i)));
    return out;
}

// The framework makes a new fixture for each test, so the tests do not see one another's volumes
// and may reuse the same file names.
class VirtualFileSystemTest : public ::testing::Test
{
protected:
    // Six entries in all, counting the directory. The tests that patch the index compute its size
    // from that number, so adding an entry here means changing their 6 * 24 as well. Two names
    // differ in case alone, to show that keys are case-sensitive.
    SYSTEST::VfsVolumeWriter StandardVolume() const
    {
        SYSTEST::VfsVolumeWriter writer;
        writer.AddFile("Levels/a.wld", "lower-case world");
        writer.AddFile("Levels/A.wld", "UPPER-CASE WORLD!");
        writer.AddDirectory("Levels", 7);
        writer.AddFile("empty.txt", "");
        writer.AddFile("Models/big.bin", kBig);
        writer.AddFile("odd.txt", "12345");
        return writer;
    }

    std::string WriteStandard(const std::string& name = "data.vfs") const
    {
        return StandardVolume().WriteTo(dir.Join(name));
    }

    TST::TempDir dir;
};

} // namespace

TEST_F(VirtualFileSystemTest, OpensFilesByTheirPath)
{
    SYS::VirtualFileSystem vfs;
    // The path is a temporary string that lives until the end of the full expression, which is
    // long enough for the pointer passed to the call.
    ASSERT_TRUE(vfs.Open(WriteStandard().c_str(), nullptr));
    EXPECT_EQ(ReadWhole(vfs, "Levels/a.wld"), "lower-case world");
    EXPECT_EQ(ReadWhole(vfs, "odd.txt"), "12345");
    EXPECT_EQ(ReadWhole(vfs, "Models/big.bin"), kBig);
    EXPECT_EQ(ReadWhole(vfs, "Models/missing.bin"), "<missing>");

    // Asking for write access still opens the file, but writing then stores nothing and returns 0.
    const std::unique_ptr<SYS_File> any(vfs.Open("odd.txt", SYS_File::eWrite));
    ASSERT_TRUE(any);
    EXPECT_EQ(any->GetSize(), 5u);
    EXPECT_EQ(any->Write("x", 1), 0u);
    EXPECT_FALSE(vfs.IsWritable("odd.txt"));
    // The cast relies on this file system handing out memory files from its general open too.
    EXPECT_EQ(static_cast<SYS_MemFile*>(any.get())->GetName(), "odd.txt");
}

// A volume written by a separate packer: guards the key, the index layout and
// the scrambling against changes made on both sides at once.
TEST_F(VirtualFileSystemTest, ReadsTheCommittedVolume)
{
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(LUMEN_TEST_DATA_DIR "/vfs-standard.vfs", nullptr));
    EXPECT_EQ(ReadWhole(vfs, "a.txt"), "hello");
    EXPECT_EQ(ReadWhole(vfs, "Levels/a.wld"), "world data");
    EXPECT_EQ(ReadWhole(vfs, "tail3"), "xyz");
    EXPECT_EQ(ReadWhole(vfs, "empty.txt"), "");
    std::string bytes;
    // 5120 bytes counting from 0 to 255 over and over, so the content spans more than one block of
    // 4096.
    for (int i = 0; i < 20 * 256; ++i)
        bytes += char(i % 256);
    EXPECT_EQ(ReadWhole(vfs, "Models/big.bin"), bytes);
    bool isDirectory = false;
    unsigned size = 0;
    EXPECT_TRUE(vfs.GetFileInfo("Levels", isDirectory, size));
    EXPECT_TRUE(isDirectory);
    // For a directory the size is the number stored with its entry, not a length in bytes.
    EXPECT_EQ(size, 3u);
}

TEST_F(VirtualFileSystemTest, PathsAreNormalisedBeforeHashing)
{
    struct Row
    {
        const char* path;
        const char* normalised;
    };
    // An element is resolved when a separator follows it. In "Levels/x/../a.wld" the ".." removes
    // "x" and leaves "Levels/a.wld", whereas in "Levels/x/.." it is the last element and stays.
    const Row rows[] = {
        {"Levels/a.wld", "Levels/a.wld"},
        {"./Levels//a.wld", "Levels/a.wld"},
        {"Levels\\a.wld", "Levels/a.wld"},
        {"Levels/x/../a.wld", "Levels/a.wld"},
        {"/Levels/./a.wld", "Levels/a.wld"},
        {"../a.wld", "../a.wld"},       // nothing before it to cancel
        {"x/../../a.wld", "../a.wld"},  // the second ".." starts the path again
        {"Levels/", "Levels/"},         // a trailing separator stays
        {"Levels/.", "Levels/."},       // the last element is kept as written
        {"Levels/x/..", "Levels/x/.."},
        {"Levels\\\\A.wld", "Levels/A.wld"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        std::string normalised;
        EXPECT_TRUE(SYS::VirtualFileSystem::NormalizePath(row.path, normalised));
        EXPECT_EQ(normalised, row.normalised);
    }

    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(WriteStandard().c_str(), nullptr));
    for (const char* path : {"./Levels//a.wld", "Levels\\a.wld", "Levels/x/../a.wld"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ReadWhole(vfs, path), "lower-case world");
    }
    // Case matters.
    EXPECT_EQ(ReadWhole(vfs, "Levels/A.wld"), "UPPER-CASE WORLD!");
    EXPECT_FALSE(vfs.Exists("levels/a.wld"));
}

// Cutting a long path to its first 260 bytes would give it the key of
// another path: a path whose normal form is longer is refused instead.
TEST_F(VirtualFileSystemTest, PathsLongerThan260BytesAreRefused)
{
    // 7 bytes of "Levels/" and 253 letters make exactly 260, the longest path that is still
    // accepted.
    const std::string longest = "Levels/" + std::string(253, 'a');
    ASSERT_EQ(longest.size(), 260u);
    SYSTEST::VfsVolumeWriter writer = StandardVolume();
    writer.AddFile(longest, "260 bytes");
    // 5 + 255 is 260 again. With a separator added at the end the normal form keeps it and has 261
    // bytes, so that spelling is refused below while the directory itself is found.
    writer.AddDirectory("Dirs/" + std::string(255, 'd'));
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(writer.WriteTo(dir.Join("long.vfs")).c_str(), nullptr));

    EXPECT_EQ(ReadWhole(vfs, longest), "260 bytes");
    // The paths have 261, 267, 1260 and 261 bytes. Had they been cut at 260, each would have
    // matched an entry of this volume and seemed to exist.
    for (const std::string& path : {longest + "b", longest + "/x.wld", longest + std::string(1000, 'b'),
                                    "Dirs/" + std::string(255, 'd') + "/"}) {
        SCOPED_TRACE(path.size());
        EXPECT_FALSE(vfs.Exists(path));
        EXPECT_FALSE(vfs.IsDirectory(path));
        bool isDirectory = true;
        unsigned size = 1;
        EXPECT_FALSE(vfs.GetFileInfo(path, isDirectory, size));
        EXPECT_EQ(vfs.OpenReadOnlyMem(path), nullptr);
        uint8_t key[16];
        EXPECT_FALSE(SYS::VirtualFileSystem::ComputeKey(path, key));
        std::string normalised = "stale";
        EXPECT_FALSE(SYS::VirtualFileSystem::NormalizePath(path, normalised));
        EXPECT_TRUE(normalised.empty());
    }
    EXPECT_TRUE(vfs.IsDirectory("Dirs/" + std::string(255, 'd')));

    // What counts is the normal form: long spellings of short paths still work,
    // also when an element longer than 260 bytes is cancelled by "..".
    for (const std::string& path : {[] {
                                        std::string dots;
                                        for (int i = 0; i < 150; ++i)
                                            dots += "./";
                                        return dots + "Levels/a.wld";
                                    }(),
                                    std::string(300, '/') + "Levels\\a.wld",
                                    std::string(300, 'z') + "/../Levels/a.wld"}) {
        SCOPED_TRACE(path.size());
        EXPECT_GT(path.size(), 260u);
        EXPECT_EQ(ReadWhole(vfs, path), "lower-case world");
    }
    // 664 bytes as written, but the first element is cancelled and exactly 260 remain, so the
    // limit applies after the cancelling.
    const std::string padded = std::string(400, 'z') + "/../" + longest;
    EXPECT_EQ(ReadWhole(vfs, padded), "260 bytes");
}

TEST_F(VirtualFileSystemTest, DirectoriesAndEmptyFiles)
{
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(WriteStandard().c_str(), nullptr));
    bool isDirectory = false;
    unsigned size = 0;

    EXPECT_TRUE(vfs.Exists("Levels"));
    EXPECT_TRUE(vfs.IsDirectory("Levels"));
    // A directory exists but has no content to open, so the result is null just as for a missing
    // path.
    EXPECT_EQ(vfs.OpenReadOnlyMem("Levels"), nullptr);
    EXPECT_TRUE(vfs.GetFileInfo("Levels", isDirectory, size));
    EXPECT_TRUE(isDirectory);
    EXPECT_EQ(size, 7u);

    EXPECT_FALSE(vfs.IsDirectory("odd.txt"));
    EXPECT_TRUE(vfs.GetFileInfo("odd.txt", isDirectory, size));
    EXPECT_FALSE(isDirectory);
    EXPECT_EQ(size, 5u);

    // Set to the opposite of what is expected, and size still holds 5 from the call before: a
    // failed query has to clear both outputs.
    isDirectory = true;
    EXPECT_FALSE(vfs.GetFileInfo("nowhere", isDirectory, size));
    EXPECT_FALSE(isDirectory);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(vfs.Exists("nowhere"));
    EXPECT_FALSE(vfs.IsDirectory("nowhere"));

    const std::unique_ptr<SYS_MemFile> empty(vfs.OpenReadOnlyMem("empty.txt"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0u);
    // Null data is no error here, as the size is 0. A caller has to look at the size before it
    // takes null for a failed read.
    EXPECT_EQ(empty->GetData(), nullptr);
    EXPECT_EQ(empty->GetCurrentData(), nullptr);
    char byte;
    EXPECT_EQ(empty->Read(&byte, 1), 0u);
}

TEST_F(VirtualFileSystemTest, ContentIsDescrambledFromTheFirstPositionAskedFor)
{
    const std::string path = WriteStandard();
    // Kept from before any access, to compare with the volume at the end.
    const std::string onDisk = dir.ReadFile("data.vfs");
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(path.c_str(), nullptr));

    // The starts lie at both ends of the content, on both sides of a 4096 boundary and at an odd
    // offset. A new file is opened for each, since content already made plain by an earlier start
    // would hide a mistake.
    for (const unsigned start : {0u, 1u, 4095u, 4096u, 10001u, unsigned(kBig.size() - 1)}) {
        SCOPED_TRACE(start);
        const std::unique_ptr<SYS_MemFile> file(vfs.OpenReadOnlyMem("Models/big.bin"));
        ASSERT_TRUE(file);
        // From the middle first: that part and the rest are plain ...
        EXPECT_EQ(file->Seek(int(start), 0), start);
        const char* current = file->GetCurrentData();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(std::string(current, kBig.size() - start), kBig.substr(start));
        // ... then the start, which descrambles what lies before.
        EXPECT_EQ(ReadAll(*file), kBig);
        EXPECT_EQ(std::string(file->GetData(), file->GetDataEnd()), kBig);
        // Asking again changes nothing.
        EXPECT_EQ(std::string(file->GetData(), file->GetSize()), kBig);
    }

    // Partial last words: content sizes 1..9 at unaligned offsets.
    SYSTEST::VfsVolumeWriter writer;
    for (int n = 1; n <= 9; ++n)
        writer.AddFile("tail" + std::to_string(n), Pattern(n, n));
    SYS::VirtualFileSystem tails;
    ASSERT_TRUE(tails.Open(writer.WriteTo(dir.Join("tails.vfs")).c_str(), nullptr));
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        const std::unique_ptr<SYS_MemFile> file(tails.OpenReadOnlyMem("tail" + std::to_string(n)));
        ASSERT_TRUE(file);
        // Going to the last byte first leaves up to 8 bytes before it for the later read of the
        // whole file, so a short word at the end is split between the two steps.
        file->Seek(n - 1, 0);
        EXPECT_EQ(*file->GetCurrentData(), Pattern(n, n)[n - 1]);
        EXPECT_EQ(ReadAll(*file), Pattern(n, n));
    }

    // Descrambling works on private pages: the volume is unchanged.
    EXPECT_EQ(dir.ReadFile("data.vfs"), onDisk);
    // The volume holds the scrambled form, which depends on the name as well as the content.
    // Without this check, content stored in plain form would pass the comparison above.
    EXPECT_NE(onDisk.find(SYSTEST::VfsVolumeWriter::Scramble("Models/big.bin", kBig)), std::string::npos);
}

// Read descrambles while it copies; GetCurrentData in place. Any mix of the
// two, from any position and in pieces of any size, gives the plain content.
TEST_F(VirtualFileSystemTest, ReadsInPiecesMixWithInPlaceAccess)
{
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(WriteStandard().c_str(), nullptr));
    struct Row
    {
        unsigned inPlaceFrom; // GetCurrentData there first; size: never
        unsigned readFrom;
        unsigned piece;
    };
    const unsigned size = unsigned(kBig.size());
    // The interesting rows have a read that meets content already made plain. With {5003, 5000,
    // 33} the first piece holds 3 bytes before the in-place start and 30 bytes from it on, so a
    // single read must descramble one part and copy the other as it is. A piece of 2 * size asks
    // for more than there is and gets a short count.
    const Row rows[] = {
        {size, 0, 1},       {size, 0, 3},       {size, 1, 5},      {size, 4093, 7},  {size, 2, 4096},
        {size, 0, size},    {size, 10, 2 * size}, {5001, 0, 17},   {5001, 4999, 2},  {5003, 5000, 33},
        {4096, 4095, 1},    {1, 0, 64},         {size - 1, 0, 31}, {0, 3, 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.inPlaceFrom << " " << row.readFrom << " " << row.piece);
        const std::unique_ptr<SYS_MemFile> file(vfs.OpenReadOnlyMem("Models/big.bin"));
        ASSERT_TRUE(file);
        // Where inPlaceFrom equals the size the step is left out, so those rows test reading
        // alone.
        if (row.inPlaceFrom < size) {
            file->Seek(int(row.inPlaceFrom), 0);
            ASSERT_EQ(*file->GetCurrentData(), kBig[row.inPlaceFrom]);
        }
        file->Seek(int(row.readFrom), 0);
        std::string got;
        std::string piece(row.piece, '\0');
        unsigned n;
        // The loop ends at the first read that returns 0, and appends just the n bytes delivered,
        // since the rest of the buffer may hold an older piece.
        while ((n = file->Read(&piece[0], row.piece)) > 0)
            got.append(piece, 0, n);
        EXPECT_EQ(got, kBig.substr(row.readFrom));
        EXPECT_EQ(file->Tell(), size);
        // Reading changed nothing the in-place view still has to do.
        EXPECT_EQ(std::string(file->GetData(), file->GetSize()), kBig);
    }

    // Skipping with a null buffer only moves the position.
    const std::unique_ptr<SYS_MemFile> file(vfs.OpenReadOnlyMem("odd.txt"));
    EXPECT_EQ(file->Read(nullptr, 2), 2u);
    char rest[8] = {};
    // The two skipped bytes are gone from the count: 3 of the 5 remain, although 8 are asked for.
    EXPECT_EQ(file->Read(rest, sizeof rest), 3u);
    EXPECT_STREQ(rest, "345");
}

TEST_F(VirtualFileSystemTest, OpenFilesAreIndependent)
{
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(WriteStandard().c_str(), nullptr));
    const std::unique_ptr<SYS_MemFile> first(vfs.OpenReadOnlyMem("Models/big.bin"));
    ASSERT_TRUE(first);
    EXPECT_EQ(ReadAll(*first), kBig);
    // The first file has already been read in full. If the second one shared its state, it could
    // descramble plain content again and return garbage.
    EXPECT_EQ(ReadWhole(vfs, "Models/big.bin"), kBig);

    // A file keeps its view across a new Open, which drops the old volumes.
    SYSTEST::VfsVolumeWriter other;
    other.AddFile("other.txt", "other");
    ASSERT_TRUE(vfs.Open(other.WriteTo(dir.Join("other.vfs")).c_str(), nullptr));
    EXPECT_FALSE(vfs.Exists("Models/big.bin"));
    EXPECT_EQ(ReadWhole(vfs, "other.txt"), "other");
    EXPECT_EQ(std::string(first->GetData(), first->GetSize()), kBig);
}

TEST_F(VirtualFileSystemTest, ThreadsReadConcurrently)
{
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(WriteStandard().c_str(), nullptr));
    // Threads count their successes instead of asserting. A failed open or comparison just leaves
    // the total short of 8 * 20 = 160.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&vfs, &good, t] {
            for (int round = 0; round < 20; ++round) {
                const std::unique_ptr<SYS_MemFile> file(vfs.OpenReadOnlyMem("Models/big.bin"));
                if (!file)
                    continue;
                // Spreads the starts so that the threads descramble different parts at the same
                // time: thread 2 in round 3 begins at 1954 + 393 = 2347. The whole file is read
                // afterwards, which also covers the bytes before that point.
                file->Seek((t * 977 + round * 131) % int(kBig.size()), 0);
                const unsigned at = file->Tell();
                if (std::memcmp(file->GetCurrentData(), kBig.data() + at, kBig.size() - at) == 0 &&
                    ReadAll(*file) == kBig)
                    ++good;
            }
        });
    // The threads hold references to vfs and good, so they must end before the total is read and
    // before either goes out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 8 * 20);
}

TEST_F(VirtualFileSystemTest, EachOpenIsTraced)
{
    const std::string path = WriteStandard();
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(path.c_str(), nullptr));
    // Created after the volume is open, so that what it holds comes from opening the file. The
    // delete below is needed because the caller owns the returned file.
    TST::LogCapture capture;
    delete vfs.OpenReadOnlyMem("odd.txt");
    EXPECT_TRUE(capture.Contains("opening VFS file 'odd.txt' from " + path, "DEBUG", "Quarrow.SYS.FileSystem"))
        << capture.Dump();
}

TEST_F(VirtualFileSystemTest, BadVolumesAreRefused)
{
    const std::string good = StandardVolume().Build();
    const std::size_t n = good.size();
    // 1028 bytes are 257 bucket numbers of 4 bytes, and 24 bytes go to each of the six entries:
    // 1172 in all. The index starts at n - 16 - indexSize, just before the trailer.
    const std::size_t indexSize = 1028 + 6 * 24;
    // Works on a copy and overwrites 4 bytes in place, so the size stays the same and one field
    // alone is wrong.
    auto patched = [&good](std::size_t at, uint32_t value) {
        std::string content = good;
        content.replace(at, 4, Le32(value));
        return content;
    };

    struct Row
    {
        const char* what;
        std::string content;
    };
    // Every row breaks one rule. The trailer keeps the version in its last 4 bytes and the index
    // size in the 4 before. Bucket i is at 4 * i in the index, must not exceed the entry count of
    // 6 and must not be less than the bucket before it, hence 7 alone and the pair 5, 4. In an
    // entry the offset is at byte 16 and the size at byte 20, so 1028 + 24 + 20 is the size in the
    // second one.
    const Row rows[] = {
        {"empty file", ""},
        {"shorter than the trailer", good.substr(n - 10)},
        {"version 2", patched(n - 4, 2)},
        {"version 4", patched(n - 4, 4)},
        {"index larger than the file", patched(n - 8, uint32_t(n))},
        {"index smaller than the bucket table", patched(n - 8, 1000)},
        {"bucket beyond the entries", patched(n - 16 - indexSize + 4 * 200, 7)},
        {"last bucket beyond the entries", patched(n - 16 - indexSize + 4 * 256, 0xFFFFFFFFu)},
        {"buckets out of order", patched(n - 16 - indexSize + 4 * 100, 5).replace(n - 16 - indexSize + 4 * 101, 4, Le32(4))},
        {"entry offset beyond the data", patched(n - 16 - indexSize + 1028 + 16, uint32_t(n))},
        {"entry size beyond the data", patched(n - 16 - indexSize + 1028 + 24 + 20, 0x7FFFFFFFu)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = dir.WriteFile("bad.vfs", row.content);
        TST::LogCapture capture;
        SYS::VirtualFileSystem vfs;
        EXPECT_FALSE(vfs.Open(path.c_str(), nullptr));
        // A refused volume must leave nothing behind that a lookup could use.
        EXPECT_FALSE(vfs.Exists("Levels/a.wld"));
        EXPECT_EQ(vfs.OpenReadOnlyMem("Levels/a.wld"), nullptr);
        EXPECT_TRUE(capture.Contains("Error opening VFS file '" + path + "' ! (invalid format?)", "ERROR",
                                     "Quarrow.SYS"))
            << capture.Dump();
        // The reason, for whoever reads the log.
        bool explained = false;
        // The wording after the colon differs from row to row, so just the level and the beginning
        // are compared: rfind with position 0 matches at the start of the message or not at all.
        for (const TST::LogEntry& entry : capture.Entries())
            explained |= entry.level == "WARN" && entry.message.rfind("VFS volume '" + path + "' not loaded: ", 0) == 0;
        EXPECT_TRUE(explained) << capture.Dump();
    }

    // A missing volume is no damaged one: only the reason is logged.
    TST::LogCapture capture;
    SYS::VirtualFileSystem vfs;
    EXPECT_FALSE(vfs.Open(dir.Join("missing.vfs").c_str(), nullptr));
    EXPECT_FALSE(vfs.Exists("Levels/a.wld"));
    EXPECT_TRUE(capture.Contains("VFS volume '" + dir.Join("missing.vfs") + "' not loaded: No such file or directory",
                                 "WARN", "Quarrow.SYS.FileSystem"))
        << capture.Dump();
}

TEST_F(VirtualFileSystemTest, EntriesOutsideTheDataAreRefused)
{
    // Cutting the front of the data area leaves the index intact but moves
    // the end of the data below the last contents.
    const std::string cut = dir.WriteFile("cut.vfs", StandardVolume().Build().substr(40));
    {
        TST::LogCapture capture;
        SYS::VirtualFileSystem vfs;
        EXPECT_FALSE(vfs.Open(cut.c_str(), nullptr));
        EXPECT_FALSE(vfs.Exists("odd.txt"));
        EXPECT_TRUE(capture.Contains("Error opening VFS file '" + cut + "' ! (invalid format?)", "ERROR",
                                     "Quarrow.SYS"))
            << capture.Dump();
        EXPECT_TRUE(capture.Contains("VFS volume '" + cut + "' not loaded: entry outside the data area", "WARN",
                                     "Quarrow.SYS.FileSystem"))
            << capture.Dump();
    }

    // One file of 4 bytes at offset 1: the data area is 5 bytes. Content that
    // ends exactly there is served; one byte more is refused.
    SYSTEST::VfsVolumeWriter writer;
    writer.AddFile("x", "abcd");
    const std::string good = writer.Build();
    // The 5 data bytes come first, then the bucket table, then the only entry with its size at
    // byte 20: offset 1053.
    const std::size_t sizeField = 5 + 1028 + 20;
    // Confirms that the computed offset really hits the size field before it is patched. A change
    // of the layout stops the test here, with a clear reason.
    ASSERT_EQ(good.substr(sizeField, 4), Le32(4));
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(dir.WriteFile("edge.vfs", good).c_str(), nullptr));
    EXPECT_EQ(ReadWhole(vfs, "x"), "abcd");
    std::string bad = good;
    // Offset 1 plus size 5 ends at 6, one byte past the data area of 5.
    bad.replace(sizeField, 4, Le32(5));
    EXPECT_FALSE(vfs.Open(dir.WriteFile("edge.vfs", bad).c_str(), nullptr));
    // The same object had the intact volume open, so this also shows that a failed open drops what
    // was loaded before.
    EXPECT_FALSE(vfs.Exists("x"));
}

// The launcher may rewrite a volume in place while the client runs: reads
// past its new end fail with an ERROR instead of faulting.
TEST_F(VirtualFileSystemTest, AVolumeThatShrinksGivesFailedReads)
{
    const std::string path = WriteStandard();
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(path.c_str(), nullptr));
    // Its data is fetched before the file is cut, and so is already in memory. The two files
    // opened after it have read nothing yet and meet the shorter volume on their first access.
    const std::unique_ptr<SYS_MemFile> readBefore(vfs.OpenReadOnlyMem("Levels/a.wld"));
    ASSERT_TRUE(readBefore);
    ASSERT_NE(readBefore->GetData(), nullptr);
    const std::unique_ptr<SYS_MemFile> big(vfs.OpenReadOnlyMem("Models/big.bin"));
    const std::unique_ptr<SYS_MemFile> streamed(vfs.OpenReadOnlyMem("Models/big.bin"));
    ASSERT_TRUE(big && streamed);

    // At 100 bytes the index and the trailer are gone from disk as well, because they follow the
    // data.
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    TST::LogCapture capture;
    const std::string failed = "Cannot read VFS file 'Models/big.bin' from " + path + ": the volume ends before the file";
    EXPECT_EQ(big->GetData(), nullptr);
    EXPECT_TRUE(capture.Contains(failed, "ERROR", "Quarrow.SYS.FileSystem")) << capture.Dump();
    big->Seek(5000, 0);
    // A failed attempt is not remembered as done: asking again from another position fails again
    // and logs again.
    EXPECT_EQ(big->GetCurrentData(), nullptr);
    char piece[64];
    EXPECT_EQ(streamed->Read(piece, sizeof piece), 0u);
    // A failed read must not move the position, or the caller would silently skip content.
    EXPECT_EQ(streamed->Tell(), 0u);
    // One message each for GetData, GetCurrentData and Read.
    EXPECT_EQ(capture.Count(failed), 3) << capture.Dump();

    // Files opened from now on are refused; content read before stays.
    EXPECT_EQ(vfs.OpenReadOnlyMem("odd.txt"), nullptr);
    EXPECT_TRUE(capture.Contains("Cannot read VFS file 'odd.txt' from " + path + ": the volume ends before the file",
                                 "ERROR", "Quarrow.SYS.FileSystem"))
        << capture.Dump();
    EXPECT_EQ(std::string(readBefore->GetData(), readBefore->GetSize()), "lower-case world");
}

// Large reads take another road (a mapping of the volume) than small ones:
// both give the same bytes, from any position, into the caller's buffer or
// the file's own; a volume shrunk before a large read fails it the same way.
TEST_F(VirtualFileSystemTest, LargeReadsGiveTheSameBytesAsSmallOnes)
{
    // 716813 bytes, an odd size well above the other contents in these tests.
    const std::string large = Pattern(700 * 1024 + 13, 3);
    SYSTEST::VfsVolumeWriter writer;
    writer.AddFile("odd.txt", "12345");
    writer.AddFile("Models/large.bin", large);
    const std::string path = writer.WriteTo(dir.Join("large.vfs"));
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(path.c_str(), nullptr));

    struct Case
    {
        uint32_t from, count;
    };
    // Both sizes of read are covered, with counts that run past the end: 100 bytes from 5 before
    // the end give 5. The last case starts one byte below 256 KiB and ends at 524290, so neither
    // end is aligned. substr clips its count in the same way, so the expected text needs no
    // special case.
    const Case cases[] = {{0, uint32_t(large.size())}, {1, 300 * 1024}, {4097, uint32_t(large.size())},
                          {3, 17}, {uint32_t(large.size()) - 5, 100}, {262143, 262147}};
    for (const Case& c : cases) {
        const std::unique_ptr<SYS_MemFile> file(vfs.OpenReadOnlyMem("Models/large.bin"));
        ASSERT_TRUE(file);
        file->Seek(long(c.from), 0);
        std::string got(c.count, '\0');
        got.resize(file->Read(&got[0], c.count));
        EXPECT_EQ(got, large.substr(c.from, c.count)) << "from " << c.from << ", " << c.count << " bytes";
        ASSERT_NE(file->GetData(), nullptr);
        // The read before must not have changed what the file's own buffer gives, whether it began
        // at 0 or in the middle.
        EXPECT_EQ(std::string(file->GetData(), file->GetSize()), large) << "from " << c.from;
    }

    const std::unique_ptr<SYS_MemFile> later(vfs.OpenReadOnlyMem("Models/large.bin"));
    ASSERT_TRUE(later);
    // 409600 of 716813 bytes remain, so more than half of the content could still be read. The
    // read returns 0 all the same and does not deliver a part.
    ASSERT_EQ(::truncate(path.c_str(), 400 * 1024), 0);
    TST::LogCapture capture;
    std::string got(large.size(), '\0');
    EXPECT_EQ(later->Read(&got[0], unsigned(got.size())), 0u);
    EXPECT_EQ(later->GetData(), nullptr);
    EXPECT_EQ(capture.Count("Cannot read VFS file 'Models/large.bin' from " + path +
                            ": the volume ends before the file"),
              2)
        << capture.Dump();
}

// A FIFO would block an open for ever: it is refused before anything waits on it.
TEST_F(VirtualFileSystemTest, AFifoIsNoVolume)
{
    const std::string fifo = dir.Join("fifo.vfs");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TST::LogCapture capture;
    // Runs on another thread so that this one can give up after 10 seconds if the open blocks.
    auto opened = std::async(std::launch::async, [&fifo] {
        SYS::VirtualFileSystem vfs;
        return vfs.Open(fifo.c_str(), nullptr);
    });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked open go before failing.
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "opening a FIFO blocked";
    }
    EXPECT_FALSE(opened.get());
    EXPECT_TRUE(capture.Contains("VFS volume '" + fifo + "' not loaded: not a regular file", "WARN",
                                 "Quarrow.SYS.FileSystem"))
        << capture.Dump();
    EXPECT_TRUE(capture.Contains("Error opening VFS file '" + fifo + "' ! (invalid format?)", "ERROR", "Quarrow.SYS"))
        << capture.Dump();
}

TEST_F(VirtualFileSystemTest, EmptyBucketsFindNothing)
{
    SYSTEST::VfsVolumeWriter writer;
    SYS::VirtualFileSystem vfs;
    // A volume without entries is valid: the open succeeds and lookups fail, also for the empty
    // path.
    ASSERT_TRUE(vfs.Open(writer.WriteTo(dir.Join("none.vfs")).c_str(), nullptr));
    EXPECT_FALSE(vfs.Exists("Levels/a.wld"));
    EXPECT_FALSE(vfs.Exists(""));

    // One entry: every other bucket is empty, and a path of its bucket but
    // another key is not confused with it.
    writer.AddFile("Levels/a.wld", "x");
    ASSERT_TRUE(vfs.Open(writer.WriteTo(dir.Join("one.vfs")).c_str(), nullptr));
    EXPECT_TRUE(vfs.Exists("Levels/a.wld"));
    uint8_t key[16];
    SYS::VirtualFileSystem::ComputeKey("Levels/a.wld", key);
    int sameBucket = 0;
    // The first key byte selects the bucket, so about one name in 256 lands in the same one. 5000
    // names are plenty to find three, and the loop stops there. The check at the end makes sure
    // that the case of an equal bucket with a different key really occurred.
    for (int i = 0; i < 5000 && sameBucket < 3; ++i) {
        const std::string other = "other" + std::to_string(i);
        uint8_t otherKey[16];
        SYS::VirtualFileSystem::ComputeKey(other, otherKey);
        if (otherKey[0] == key[0])
            ++sameBucket;
        EXPECT_FALSE(vfs.Exists(other)) << other;
    }
    EXPECT_EQ(sameBucket, 3);
}

TEST_F(VirtualFileSystemTest, ManyEntriesAreAllFound)
{
    SYSTEST::VfsVolumeWriter writer;
    // 3000 entries put about 12 in each of the 256 buckets, so a lookup has to search within a
    // bucket and not just take its first entry.
    for (int i = 0; i < 3000; ++i)
        writer.AddFile("Data/file" + std::to_string(i) + ".txt", std::to_string(i * i));
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(writer.WriteTo(dir.Join("many.vfs")).c_str(), nullptr));
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(ReadWhole(vfs, "Data/file" + std::to_string(i) + ".txt"), std::to_string(i * i)) << i;
    // Names of the same form that were not added, which mostly fall into filled buckets and must
    // still not match.
    for (int i = 3000; i < 3500; ++i)
        ASSERT_FALSE(vfs.Exists("Data/file" + std::to_string(i) + ".txt")) << i;
}

TEST_F(VirtualFileSystemTest, SplitVolumesServeTheirPrefixes)
{
    SYSTEST::VfsVolumeWriter main = StandardVolume();
    main.AddFile("Levels/main-only.wld", "main");
    main.WriteTo(dir.Join("data.vfs"));

    SYSTEST::VfsVolumeWriter part1;
    // The prefixes are separated by ';' and the empty one between the two semicolons is dropped:
    // two are expected below. The first argument is the part number, which has to agree with the
    // .001 of the file name.
    part1.AddSplitDescription(1, "Levels/;;Sounds/");
    part1.AddFile("Levels/a.wld", "from part 1");
    part1.AddFile("Sounds/s.ogg", "ogg");
    part1.WriteTo(dir.Join("data.001"));

    SYSTEST::VfsVolumeWriter part2;
    part2.AddSplitDescription(2, "Models/");
    part2.AddFile("Models/m.mdx", "mdx");
    part2.WriteTo(dir.Join("data.002"));

    // A part after a gap is not looked for.
    SYSTEST::VfsVolumeWriter part4;
    part4.AddSplitDescription(4, "Levels/");
    part4.WriteTo(dir.Join("data.004"));

    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(dir.Join("data.vfs").c_str(), nullptr));
    // Parts 1 and 2 are loaded and part 4 is not, since the search ends at the missing .003. The
    // check is fatal because the prefixes are then asked for by index.
    ASSERT_EQ(vfs.GetSplitVolumeCount(), 2u);
    EXPECT_EQ(vfs.GetSplitPrefixes(0), (std::vector<std::string>{"Levels/", "Sounds/"}));
    EXPECT_EQ(vfs.GetSplitPrefixes(1), (std::vector<std::string>{"Models/"}));

    // The main volume holds this path too, so the text shows which volume answered.
    EXPECT_EQ(ReadWhole(vfs, "Levels/a.wld"), "from part 1");
    EXPECT_EQ(ReadWhole(vfs, "Sounds/s.ogg"), "ogg");
    EXPECT_EQ(ReadWhole(vfs, "Models/m.mdx"), "mdx");
    EXPECT_EQ(ReadWhole(vfs, "odd.txt"), "12345");
    // A path with a split prefix is looked up in that volume only.
    EXPECT_FALSE(vfs.Exists("Levels/main-only.wld"));
    EXPECT_FALSE(vfs.Exists("Models/big.bin"));
    // The prefix is matched on the path as given.
    EXPECT_EQ(ReadWhole(vfs, "./Levels/main-only.wld"), "main");
}

TEST_F(VirtualFileSystemTest, CommonPartsComeFirst)
{
    WriteStandard("game.vfs");
    SYSTEST::VfsVolumeWriter common1;
    common1.AddSplitDescription(1, "Shared/");
    common1.AddFile("Shared/x.txt", "common");
    common1.WriteTo(dir.Join("common.001"));
    SYSTEST::VfsVolumeWriter game1;
    // Both parts claim "Shared/" and hold the same path with different text. The one loaded first
    // answers, which shows the order.
    game1.AddSplitDescription(1, "Shared/;Game/");
    game1.AddFile("Shared/x.txt", "game");
    game1.AddFile("Game/y.txt", "y");
    game1.WriteTo(dir.Join("game.001"));

    SYS::VirtualFileSystem vfs;
    // The common volume itself need not exist: only its parts are loaded.
    ASSERT_TRUE(vfs.Open(dir.Join("game.vfs").c_str(), dir.Join("common.vfs").c_str()));
    ASSERT_EQ(vfs.GetSplitVolumeCount(), 2u);
    EXPECT_EQ(ReadWhole(vfs, "Shared/x.txt"), "common");
    EXPECT_EQ(ReadWhole(vfs, "Game/y.txt"), "y");
    EXPECT_EQ(ReadWhole(vfs, "odd.txt"), "12345");
}

TEST_F(VirtualFileSystemTest, BadSplitPartsFailTheOpen)
{
    WriteStandard();
    struct Row
    {
        const char* what;
        std::string part;
    };
    SYSTEST::VfsVolumeWriter wrongNumber;
    wrongNumber.AddSplitDescription(2, "Levels/");
    SYSTEST::VfsVolumeWriter noDescription;
    noDescription.AddFile("Levels/a.wld", "x");
    SYSTEST::VfsVolumeWriter shortDescription;
    // The description is a part number, a length and the prefix list. Here the length says 50 but
    // 7 bytes follow, which must be noticed before the list is read. The next volume stops right
    // after the part number.
    shortDescription.AddFile(SYS::VirtualFileSystem::kSplitDescriptionName, Le32(1) + Le32(50) + "Levels/");
    SYSTEST::VfsVolumeWriter headerOnly;
    headerOnly.AddFile(SYS::VirtualFileSystem::kSplitDescriptionName, Le32(1));
    const Row rows[] = {
        {"another part number", wrongNumber.Build()},
        {"no description", noDescription.Build()},
        {"prefix list shorter than its length", shortDescription.Build()},
        {"no prefix length", headerOnly.Build()},
        {"not a volume", "garbage"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row overwrites the same part next to an intact main volume, so the failure can come
        // from the part alone.
        const std::string part = dir.WriteFile("data.001", row.part);
        TST::LogCapture capture;
        SYS::VirtualFileSystem vfs;
        EXPECT_FALSE(vfs.Open(dir.Join("data.vfs").c_str(), nullptr));
        // One bad part fails the whole open: even a file of the intact main volume is not served.
        EXPECT_FALSE(vfs.Exists("odd.txt"));
        // The message names the part and not the volume that was asked for, which tells the reader
        // of the log which file to replace.
        EXPECT_TRUE(capture.Contains("Error opening VFS file '" + part + "' ! (invalid format?)", "ERROR",
                                     "Quarrow.SYS"))
            << capture.Dump();
    }
}

TEST_F(VirtualFileSystemTest, UseVfsMakesItTheDefaultFileSystem)
{
    SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
    // The instance is shared by the whole process, so the previous default is kept here and put
    // back at the end for the tests that follow.
    SYS_FileSystem* const previous = multi.GetDefaultFileSystem();
    {
        TST::LogCapture capture;
        const std::string missing = dir.Join("missing.vfs");
        try {
            SYS::Use_VFS(missing.c_str(), nullptr);
            // Reached just when nothing was thrown. It records the failure without leaving the
            // test, so the log and the default are still checked.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(),
                         "Invalid filesystem !\n\nYou can try to reinstall the game using a full installer.");
        }
        EXPECT_TRUE(capture.Contains("Error opening VFS file '" + missing + "' ! (invalid format?)", "ERROR",
                                     "Quarrow.SYS"))
            << capture.Dump();
        // The default must change after a successful open and not before, or a failed start would
        // leave an unusable file system in place.
        EXPECT_EQ(multi.GetDefaultFileSystem(), previous);
    }

    // A damaged volume is a failed open like a missing one.
    {
        std::string damaged = StandardVolume().Build();
        // The offset counts from the end: past the trailer and the 1172 bytes of index, then
        // forward to bucket 256, the last one. 1000 is far beyond the six entries.
        damaged.replace(damaged.size() - 16 - (1028 + 6 * 24) + 4 * 256, 4, Le32(1000));
        const std::string path = dir.WriteFile("damaged.vfs", damaged);
        TST::LogCapture capture;
        EXPECT_THROW(SYS::Use_VFS(path.c_str(), nullptr), std::runtime_error);
        EXPECT_TRUE(capture.Contains("Error opening VFS file '" + path + "' ! (invalid format?)", "ERROR",
                                     "Quarrow.SYS"))
            << capture.Dump();
        EXPECT_EQ(multi.GetDefaultFileSystem(), previous);
    }

    SYS::Use_VFS(WriteStandard().c_str(), "");
    EXPECT_EQ(multi.GetDefaultFileSystem(), &SYS::GetStaticVirtualFileSystem());
    // Read through the multi file system, to show that requests really reach the volume and not
    // just that the pointer was stored.
    EXPECT_EQ(ReadWhole(multi, "odd.txt"), "12345");
    multi.SetDefaultFileSystem(previous);
}
