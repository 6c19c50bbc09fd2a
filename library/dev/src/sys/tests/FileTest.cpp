/*
 * Pins the behaviour of mapped files, of descriptor-based files and of the typed and string
 * helpers of the stream base class. Mapped files are opened on content written to a temporary
 * folder, and descriptor-based ones are closed before their content is compared on disk. The
 * stream tests use an in-memory stream, so malformed input can be built byte by byte. The two file
 * classes differ on purpose in places, such as how Seek treats an unknown origin.
 */
#include "library/dev/src/sys/File.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/sys/MappedFile.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/Stream.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Uses EXPECT because ASSERT cannot return from a function with a result. The file name is fixed,
// so a second call with the same folder rewrites the file under an earlier mapping, which should
// not be read afterwards.
std::unique_ptr<SYS::ReadOnlyMemFile> MapContent(const TST::TempDir& dir, const std::string& content)
{
    auto file = std::make_unique<SYS::ReadOnlyMemFile>();
    EXPECT_TRUE(file->Open(dir.WriteFile("content.bin", content)));
    return file;
}

// A stream over a byte vector: writes append, reads consume from the front.
class VectorStream : public SYS_Stream_ABC
{
public:
    using SYS_Stream_ABC::Read;
    using SYS_Stream_ABC::Write;

    // Returns fewer bytes than asked for once the data runs out, which is how the tests produce
    // truncated input. The using declarations above keep the typed overloads of the base visible,
    // since these overrides would hide them.
    unsigned Read(void* buffer, unsigned size) override
    {
        const unsigned n = size < GetRemaining() ? size : GetRemaining();
        std::memcpy(buffer, bytes.data() + readPosition, n);
        readPosition += n;
        return n;
    }
    unsigned Write(const void* buffer, unsigned size) override
    {
        const char* p = static_cast<const char*>(buffer);
        bytes.insert(bytes.end(), p, p + size);
        return size;
    }
    // Relies on readPosition staying within the vector's size, which Read ensures by clamping;
    // otherwise the subtraction would wrap.
    unsigned GetRemaining() const override { return static_cast<unsigned>(bytes.size() - readPosition); }
    bool IsGood() const override { return true; }

    std::vector<char> bytes;
    std::size_t readPosition = 0;
};

} // namespace

TEST(MemFileTest, SeekClampsToTheSize)
{
    TST::TempDir dir;
    auto file = MapContent(dir, std::string(100, 'x'));
    struct Row
    {
        unsigned start;
        int offset;
        int origin;
        unsigned expected;
    };
    // Positions are unsigned, so going below zero gives a huge number that is then clamped: 50 -
    // 60 wraps to 4294967286 and ends at 100. Origin 2 counts from the size, so -10 gives 90, and
    // an unknown origin such as 7 adds to the current position as 1 does.
    const Row rows[] = {
        {0, -1, 0, 100},  // below zero wraps and clamps to the size, not 0
        {0, 10, 2, 100},  // beyond the end
        {0, -10, 2, 90},  // back from the end
        {0, 50, 0, 50},   // from the start
        {50, -60, 1, 100}, // below zero from the current position
        {90, 20, 1, 100},
        {30, 5, 1, 35},
        {30, 5, 7, 35},   // another origin keeps the position
        {42, 0, 0, 0},
        {42, 0, 1, 42},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "start " << row.start << " Seek(" << row.offset << ", " << row.origin
                                        << ")");
        file->Seek(static_cast<int>(row.start), 0);
        EXPECT_EQ(row.expected, file->Seek(row.offset, row.origin));
        EXPECT_EQ(row.expected, file->Tell());
    }
}

TEST(MemFileTest, ReadStopsAtTheEnd)
{
    TST::TempDir dir;
    std::string content;
    for (int i = 0; i < 100; ++i)
        content.push_back(static_cast<char>(i));
    // Each byte equals its own offset, so the value read below also shows where it was read from.
    auto file = MapContent(dir, content);
    EXPECT_EQ(100u, file->GetSize());
    EXPECT_EQ(file->GetData() + 100, file->GetDataEnd());
    EXPECT_EQ(0, std::memcmp(file->GetData(), content.data(), 100));

    file->Seek(80, 0);
    EXPECT_EQ(file->GetData() + 80, file->GetCurrentData());
    char buffer[50] = {};
    // From position 80 only 20 of the 50 bytes requested are left.
    EXPECT_EQ(20u, file->Read(buffer, 50));
    EXPECT_EQ(80, buffer[0]);
    EXPECT_EQ(99, buffer[19]);
    EXPECT_EQ(100u, file->Tell());
    // At the end the result is null, not a pointer one past the data.
    EXPECT_EQ(nullptr, file->GetCurrentData());
    EXPECT_EQ(0u, file->Read(buffer, 50));
    // The mapping is read-only, so a write reports 0 bytes, yet Flush still succeeds.
    EXPECT_EQ(0u, file->Write(buffer, 10));
    EXPECT_TRUE(file->Flush());
}

TEST(MemFileTest, ReadLineSkipsEveryLineEnd)
{
    TST::TempDir dir;
    auto file = MapContent(dir, "ab\r\nc");
    char line[16];
    EXPECT_EQ(2u, file->ReadLine(line));
    EXPECT_STREQ("ab", line);
    // Two characters of text plus the carriage return and the line feed leave the position at 4,
    // on the "c".
    EXPECT_EQ(4u, file->Tell());
    EXPECT_EQ(1u, file->ReadLine(line));
    EXPECT_STREQ("c", line);
    EXPECT_EQ(0u, file->ReadLine(line));
    EXPECT_STREQ("", line);

    auto blank = MapContent(dir, "one\n\n\r\ntwo\n");
    std::string text;
    EXPECT_EQ(3u, blank->ReadLine(text));
    EXPECT_EQ("one", text);
    // The whole run of line ends after "one" is skipped, so blank lines are not reported and a
    // result of 0 means the end of the data.
    EXPECT_EQ(3u, blank->ReadLine(text));
    EXPECT_EQ("two", text);
    EXPECT_EQ(0u, blank->ReadLine(text));
}

TEST(MemFileTest, ReadLineLongerThanTheBufferContinuesOnTheNextCall)
{
    TST::TempDir dir;
    auto file = MapContent(dir, "abcdefg\nh");
    // Room for three characters and the terminator, so "abcdefg" arrives as "abc", "def" and "g".
    // The filler would expose a missing terminator.
    char line[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(3u, file->ReadLine(line));
    EXPECT_STREQ("abc", line);
    EXPECT_EQ(3u, file->ReadLine(line));
    EXPECT_STREQ("def", line);
    EXPECT_EQ(1u, file->ReadLine(line));
    EXPECT_STREQ("g", line);
    EXPECT_EQ(1u, file->ReadLine(line));
    EXPECT_STREQ("h", line);
}

TEST(ReadOnlyMemFileTest, EmptyFileOpensWithoutData)
{
    TST::TempDir dir;
    SYS::ReadOnlyMemFile file;
    ASSERT_TRUE(file.Open(dir.WriteFile("empty.txt", "")));
    EXPECT_EQ(0u, file.GetSize());
    // mmap refuses a length of zero, so an empty file counts as open but has no data pointer.
    EXPECT_EQ(nullptr, file.GetData());
    EXPECT_EQ(0u, file.Tell());
    char buffer[4];
    EXPECT_EQ(0u, file.Read(buffer, 4));
    EXPECT_EQ(0u, file.ReadLine(buffer));
    EXPECT_EQ(dir.Join("empty.txt"), file.GetName());
}

TEST(ReadOnlyMemFileTest, MissingFileOrDirectoryFailsWithADebugLine)
{
    TST::TempDir dir;
    TST::LogCapture capture;
    SYS::ReadOnlyMemFile file;
    // Before the first open the position is this marker, which tells an unopened file from an
    // empty one, where it is 0.
    EXPECT_EQ(0xFFFFFFFFu, file.Tell());
    const std::string missing = dir.Join("missing.txt");
    EXPECT_FALSE(file.Open(missing));
    EXPECT_TRUE(capture.Contains("Trying to open " + missing + ": No such file or directory", "DEBUG",
                                 "Quarrow.SYS"))
        << capture.Dump();
    EXPECT_FALSE(file.Open(dir.Path()));
    EXPECT_EQ(0u, file.GetSize());
}

TEST(ReadOnlyMemFileTest, MapsAPartFromAnUnalignedOffset)
{
    TST::TempDir dir;
    std::string content(10000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 26);
    const std::string path = dir.WriteFile("big.bin", content);

    SYS::ReadOnlyMemFile file;
    // A mapping has to start on a page boundary. With pages of 4096 bytes, offset 5000 lies 904
    // bytes into the second page, and the data pointer has to be moved by that much: the first
    // byte must be 'i', where the page itself starts with 'o'.
    ASSERT_TRUE(file.Open(path, 100, 5000));
    EXPECT_EQ(100u, file.GetSize());
    EXPECT_EQ(0, std::memcmp(file.GetData(), content.data() + 5000, 100));
    // The largest size means up to the end of the file: 10000 - 9990 leaves 10 bytes. It also
    // shows that an open object can be opened again.
    ASSERT_TRUE(file.Open(path, 0xFFFFFFFFu, 9990));
    EXPECT_EQ(10u, file.GetSize());
    EXPECT_EQ(content.substr(9990), std::string(file.GetData(), file.GetDataEnd()));
    // Beyond the end of the file: refused, not a short mapping.
    EXPECT_FALSE(file.Open(path, 100, 9990));
}

TEST(Win32FileTest, BadAccessIsRefusedWithTheErrorLine)
{
    TST::TempDir dir;
    TST::LogCapture capture;
    // A value outside the accepted access modes is logged, unlike the ordinary open failures
    // below.
    EXPECT_EQ(nullptr, SYS::Win32File::New(dir.Join("x.txt"), static_cast<SYS_File::eAccess>(3)));
    EXPECT_TRUE(capture.Contains(">>> Brisk_ERROR: SYS_Win32DiskFileSystem::FileConstruct() - Bad access type.\n",
                                 "DEBUG", "Quarrow.SYS"))
        << capture.Dump();
    // A failed open is silent.
    capture.Clear();
    EXPECT_EQ(nullptr, SYS::Win32File::New(dir.Join("no/such/dir/x.txt"), SYS_File::eWrite));
    EXPECT_EQ(nullptr, SYS::Win32File::New(dir.Join("missing.txt"), SYS_File::eRead));
    EXPECT_TRUE(capture.Entries().empty()) << capture.Dump();
}

TEST(Win32FileTest, WriteTruncatesAndReadWriteKeepsTheContent)
{
    TST::TempDir dir;
    const std::string path = dir.WriteFile("data.txt", "0123456789");
    {
        std::unique_ptr<SYS::Win32File> file(SYS::Win32File::New(path, SYS_File::eReadWrite));
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(10u, file->GetSize());
        EXPECT_EQ(SYS_File::eReadWrite, file->GetAccess());
        EXPECT_EQ(4u, file->Seek(4, 0));
        EXPECT_EQ(2u, file->Write("ab", 2));
        EXPECT_EQ(6u, file->Tell());
        // Counted from the end: 10 - 2 gives 8.
        EXPECT_EQ(8u, file->Seek(-2, 2));
        // An unknown origin fails with 0 and leaves the position alone, unlike in the mapped
        // files, so 0 here does not mean the start of the file.
        EXPECT_EQ(0u, file->Seek(1, 9));
        EXPECT_EQ(8u, file->Tell());
        EXPECT_TRUE(file->Flush());
    }
    // The two bytes replaced those at offsets 4 and 5, and the rest of the content survived the
    // open.
    EXPECT_EQ("0123ab6789", dir.ReadFile("data.txt"));
    {
        std::unique_ptr<SYS::Win32File> file(SYS::Win32File::New(path, SYS_File::eWrite));
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(0u, file->GetSize());
        EXPECT_EQ(3u, file->Write("xyz", 3));
    }
    EXPECT_EQ("xyz", dir.ReadFile("data.txt"));
    {
        std::unique_ptr<SYS::Win32File> file(SYS::Win32File::New(path, SYS_File::eRead));
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(0u, file->Write("q", 1));
        // A null buffer consumes the bytes.
        EXPECT_EQ(2u, file->Read(nullptr, 2));
        char c = 0;
        EXPECT_EQ(1u, file->Read(&c, 1));
        EXPECT_EQ('z', c);
        EXPECT_EQ(0u, file->Read(&c, 1));
    }
}

TEST(StreamTest, WriteStringStoresTheLengthAndTheTerminator)
{
    VectorStream stream;
    // The stored length counts the terminator, 3 + 1 = 4, and takes four bytes itself, so 8 are
    // written.
    EXPECT_EQ(8u, stream.WriteString("abc"));
    const std::vector<char> expected = {4, 0, 0, 0, 'a', 'b', 'c', '\0'};
    EXPECT_EQ(expected, stream.bytes);

    char buffer[256];
    EXPECT_EQ(8u, stream.ReadString(buffer));
    EXPECT_STREQ("abc", buffer);
}

TEST(StreamTest, ReadStringTerminatesAndSkipsTheExcessOfALongString)
{
    VectorStream stream;
    stream.Write(uint32_t{300});
    for (int i = 0; i < 300; ++i)
        stream.Write(static_cast<uint8_t>('a' + i % 26));
    stream.Write(uint32_t{0xCAFE});

    char buffer[256];
    // The result counts the bytes consumed, 4 + 300, not those kept. The buffer gets 255
    // characters and a terminator, and the other 45 are read and dropped so that the next value
    // starts at the right place.
    EXPECT_EQ(304u, stream.ReadString(buffer));
    EXPECT_EQ(255u, std::strlen(buffer));
    EXPECT_EQ('a', buffer[0]);
    uint32_t next = 0;
    EXPECT_EQ(4u, stream.Read(next));
    EXPECT_EQ(0xCAFEu, next);
}

TEST(StreamTest, ReadStringOfMalformedInput)
{
    {
        // Stored without its zero: still terminated.
        VectorStream stream;
        stream.Write(uint32_t{3});
        stream.Write("xyz", 3);
        char buffer[256];
        std::memset(buffer, '#', sizeof buffer);
        // Four length bytes and three characters make 7; the terminator is added in the buffer and
        // not counted.
        EXPECT_EQ(7u, stream.ReadString(buffer));
        EXPECT_STREQ("xyz", buffer);
    }
    {
        // Shorter than its length.
        VectorStream stream;
        stream.Write(uint32_t{50});
        stream.Write("short", 5);
        char buffer[256];
        // The result of 0 signals the truncated string, though the part that was there is still
        // delivered and terminated.
        EXPECT_EQ(0u, stream.ReadString(buffer));
        EXPECT_STREQ("short", buffer);
    }
    {
        VectorStream stream;
        stream.Write(uint16_t{1});
        char buffer[256];
        // Two bytes are too few for the four-byte length, which counts as one read failure and
        // leaves an empty string.
        EXPECT_EQ(0u, stream.ReadString(buffer));
        EXPECT_STREQ("", buffer);
        EXPECT_EQ(1u, stream.GetReadFailures());
    }
}

TEST(StreamTest, TypedValuesRoundTrip)
{
    VectorStream stream;
    EXPECT_EQ(8u, stream.Write(int64_t{-5}));
    EXPECT_EQ(4u, stream.Write(1.5f));
    EXPECT_EQ(2u, stream.Write(int16_t{-2}));
    EXPECT_EQ(1u, stream.Write(uint8_t{200}));
    int64_t a = 0;
    float b = 0;
    int16_t c = 0;
    uint8_t d = 0;
    EXPECT_EQ(8u, stream.Read(a));
    EXPECT_EQ(4u, stream.Read(b));
    EXPECT_EQ(2u, stream.Read(c));
    EXPECT_EQ(1u, stream.Read(d));
    EXPECT_EQ(-5, a);
    EXPECT_EQ(1.5f, b);
    EXPECT_EQ(-2, c);
    EXPECT_EQ(200, d);
    // The four reads above used up all 15 bytes, so this one finds nothing and is the single
    // failure counted.
    EXPECT_EQ(0u, stream.Read(a));
    EXPECT_EQ(1u, stream.GetReadFailures());
    EXPECT_EQ(0u, stream.GetWriteFailures());
}
