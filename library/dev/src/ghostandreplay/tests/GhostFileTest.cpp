/*
 * Pins down the ghost file format from both sides: what the writer produces and what the readers
 * accept or refuse. Whole files come from the real writer or from a forge that can vary the class
 * version, format level, signature and message count. LoadError and HeaderError turn a reader's
 * exception into text, so an expected failure is a plain string comparison. The last part reads a
 * written file with a separate reader that does not use the library's code, so writer and reader
 * cannot drift together unnoticed.
 */
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/ghostandreplay/Ghost.h"
#include "library/dev/src/ghostandreplay/tests/support/GhostForge.h"

namespace {

using GhostAndReplay::Ghost;
using GhostAndReplay::GhostHeader;

std::string Bytes(const NET::Data& data)
{
    return std::string(data.GetBytes() ? data.GetBytes() : "", data.GetSize());
}

// The text of what the whole-ghost reader throws, "" when it loads.
std::string LoadError(const std::string& file, Ghost* loaded = nullptr)
{
    // The ghost is read into a local and copied out only after success, so a caller's ghost is
    // untouched when loading fails.
    Ghost ghost;
    try {
        GhostAndReplay::ReadGhost(file.data(), file.size(), ghost);
    } catch (const std::exception& error) {
        return error.what();
    }
    if (loaded)
        *loaded = ghost;
    return std::string();
}

std::string HeaderError(const std::string& file, GhostHeader* read = nullptr)
{
    std::istringstream in(file);
    GhostHeader header;
    try {
        // The reader is told the input's size besides the stream, which gives it a bound for
        // checking stored lengths.
        GhostAndReplay::ReadGhostHeader(in, file.size(), header);
    } catch (const std::exception& error) {
        return error.what();
    }
    if (read)
        *read = header;
    return std::string();
}

TEST(GhostFileTest, WritingThenReadingGivesBackEveryFieldAndMessageInOrder)
{
    const Ghost written = GHOSTTEST::SampleGhost();
    Ghost read;
    ASSERT_EQ(LoadError(GHOSTTEST::WrittenGhost(written), &read), "");
    EXPECT_EQ(read.header.sport, "Sledra");
    EXPECT_EQ(read.header.ghostName, "Fast run");
    EXPECT_EQ(read.header.author, "Ada");
    EXPECT_EQ(read.header.recordDate, "yesterday");
    EXPECT_EQ(read.header.gameMap, "Track01");
    EXPECT_EQ(read.header.gameType, "TimeTrial");
    EXPECT_EQ(read.header.performanceInMs, 61234u);
    EXPECT_EQ(read.header.additionalInfos, "wet");
    EXPECT_EQ(read.compilationVersion, 2u);
    EXPECT_EQ(Bytes(read.startLoadMessage), Bytes(written.startLoadMessage));
    EXPECT_EQ(read.startDate, written.startDate);
    ASSERT_EQ(read.messages.size(), written.messages.size());
    for (std::size_t i = 0; i < read.messages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.messages[i].first, written.messages[i].first);
        EXPECT_EQ(read.messages[i].second.first, written.messages[i].second.first);
        EXPECT_EQ(Bytes(read.messages[i].second.second), Bytes(written.messages[i].second.second));
        // Loaded bodies own fresh buffers.
        if (read.messages[i].second.second.GetSize()) {
            // The bytes are equal but the addresses must differ; empty bodies are left out, as
            // they need no buffer.
            EXPECT_NE(read.messages[i].second.second.GetBytes(), written.messages[i].second.second.GetBytes());
        }
    }
    // A loaded ghost begins replay at its first message.
    EXPECT_EQ(read.replayPosition, 0u);
}

TEST(GhostFileTest, AnEmptyGhostReadsBackWithoutMessagesOrStartLoad)
{
    Ghost empty;
    // The target starts out full, so the empty values below can only come from the load.
    Ghost read = GHOSTTEST::SampleGhost();
    ASSERT_EQ(LoadError(GHOSTTEST::WrittenGhost(empty), &read), "");
    EXPECT_TRUE(read.messages.empty());
    EXPECT_EQ(read.startLoadMessage.GetSize(), 0u);
    EXPECT_EQ(read.startDate, 0u);
    EXPECT_EQ(read.header.sport, "");
}

TEST(GhostFileTest, TheFileHoldsTheMagicAsAFifteenCharacterArray)
{
    const std::string file = GHOSTTEST::WrittenGhost(GHOSTTEST::SampleGhost());
    std::string expected(sizeof(std::uint32_t), '\0');
    // The count is 15 for 14 visible characters because the closing zero byte is stored as well.
    const std::uint32_t count = 15;
    std::memcpy(&expected[0], &count, sizeof count);
    expected += std::string("LumenfieldPark", 14) + '\0';
    EXPECT_NE(file.find(expected), std::string::npos);
    // The forge writes its messages through the library's per-object path:
    // the writer's field-by-field messages are the same bytes.
    EXPECT_EQ(GHOSTTEST::ForgeGhostFile<2>(GHOSTTEST::SampleGhost(), 2), file);
}

TEST(GhostFileTest, TheReaderChecksMagicClassVersionAndFormatLevel)
{
    const Ghost ghost = GHOSTTEST::SampleGhost();
    const std::string magic(Ghost::kMagic, Ghost::kMagicSize);
    // An empty error text means that the file must load.
    struct Row
    {
        const char* name;
        std::string file;
        const char* error;
    };
    // The template argument is the class version, the number after the ghost the format level. The
    // class version decides alone: 1 and 3 are refused even with level 2, while class 2 loads with
    // level 5. A signature shorter than 15 is compared after its missing end is filled from the
    // expected one, so counts 0 and 5 can pass, but a longer one does not fit the array.
    const Row rows[] = {
        {"another product", GHOSTTEST::ForgeGhostFile<2>(ghost, 2, std::string("OtherGamePark\0\0", 15)),
         "invalid signature"},
        {"count 16", GHOSTTEST::ForgeGhostFile<2>(ghost, 2, magic + 'x'), "array size too short"},
        {"count 0", GHOSTTEST::ForgeGhostFile<2>(ghost, 2, ""), ""},
        {"count 5, the rest from the expected magic", GHOSTTEST::ForgeGhostFile<2>(ghost, 2, "Lumen"), ""},
        {"count 5, other bytes", GHOSTTEST::ForgeGhostFile<2>(ghost, 2, "Lemon"), "invalid signature"},
        {"class 3 over format level 2", GHOSTTEST::ForgeGhostFile<3>(ghost, 2), "unsupported version"},
        {"class 1", GHOSTTEST::ForgeGhostFile<1>(ghost, 2), "unsupported version"},
        {"class 2 with format level 5", GHOSTTEST::ForgeGhostFile<2>(ghost, 5), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ghost read;
        EXPECT_EQ(LoadError(row.file, &read), row.error);
        if (!*row.error) {
            // Comparing the message count shows that reading went on correctly past a signature of
            // unusual length.
            EXPECT_EQ(read.messages.size(), ghost.messages.size());
        }
    }
    Ghost level5;
    ASSERT_EQ(LoadError(GHOSTTEST::ForgeGhostFile<2>(ghost, 5), &level5), "");
    // The level found in the file is kept as it is, not replaced by the writer's own 2.
    EXPECT_EQ(level5.compilationVersion, 5u);
}

TEST(GhostFileTest, TheHeaderOfADamagedGhostReadsButTheGhostDoesNot)
{
    const Ghost ghost = GHOSTTEST::SampleGhost();
    const std::string header = GHOSTTEST::HeaderOnly(ghost);
    const std::string whole = GHOSTTEST::WrittenGhost(ghost);
    // The header's bytes are an exact prefix of the whole file, which is what makes it readable on
    // its own.
    ASSERT_EQ(whole.compare(0, header.size(), header), 0);
    // The files end right after the header, lack their last two bytes, or carry a wrong signature;
    // all of this damage lies behind the header.
    const std::string damaged[] = {header, whole.substr(0, whole.size() - 2),
                                   GHOSTTEST::ForgeGhostFile<2>(ghost, 2, "Nope")};
    for (const std::string& file : damaged) {
        GhostHeader read;
        EXPECT_EQ(HeaderError(file, &read), "");
        EXPECT_EQ(read.gameMap, "Track01");
        EXPECT_EQ(read.performanceInMs, 61234u);
        EXPECT_NE(LoadError(file), "");
    }
}

// A length of `value` as the archive stores it, then `text`.
std::string Stored(std::uint32_t value, const std::string& text)
{
    std::string bytes(sizeof value, '\0');
    std::memcpy(&bytes[0], &value, sizeof value);
    return bytes + text;
}

TEST(GhostFileTest, StoredLengthsBeyondTheInputAreRefusedBeforeAllocating)
{
    Ghost ghost;
    // Short, distinct values make each length and its text easy to find as one byte pattern in the
    // file.
    ghost.header.gameMap = "M";
    ghost.startLoadMessage = NET::Data(4, "body");
    ghost.AddMessage(5, 65, NET::Data(2, "xy"));
    const std::string file = GHOSTTEST::WrittenGhost(ghost);
    // The map's, the start-load's and a message body's lengths, raised far
    // beyond the file.
    const std::string patterns[] = {Stored(1, "M"), Stored(4, "body"), Stored(2, "xy")};
    for (const std::string& pattern : patterns) {
        // The trace skips the four length bytes and shows just the text.
        SCOPED_TRACE(pattern.substr(sizeof(std::uint32_t)));
        const std::size_t at = file.find(pattern);
        ASSERT_NE(at, std::string::npos);
        std::string tampered = file;
        // Byte 3 is the highest of a little-endian 32-bit length, so the map's length 1 becomes
        // 0x7f000001, over two thousand million bytes. It must be refused by comparison with the
        // input, before any memory is requested.
        tampered[at + 3] = '\x7f';
        EXPECT_EQ(LoadError(tampered), "stored length beyond the end of the input");
    }
    std::string longMap = file;
    // The map belongs to the header, so the header reader needs the same check by itself.
    longMap[file.find(Stored(1, "M")) + 3] = '\x7f';
    EXPECT_EQ(HeaderError(longMap), "stored length beyond the end of the input");

    // The archive's own signature length is checked too.
    std::string longSignature = file;
    // The file opens with a 64-bit signature length, and setting its byte 6 to 8 adds 2^51 to it.
    longSignature[6] = '\x08';
    EXPECT_EQ(LoadError(longSignature), "invalid signature");
    EXPECT_EQ(HeaderError(longSignature), "invalid signature");
    // Three bytes cannot even hold that first length, so the stream itself runs out.
    EXPECT_EQ(LoadError(file.substr(0, 3)), "input stream error");

    // A message count no file of this size can hold: nothing is reserved.
    EXPECT_EQ(LoadError(GHOSTTEST::ForgeGhostFile<2>(ghost, 2, std::string(Ghost::kMagic, Ghost::kMagicSize),
                                                     0xFFFFFFFFu)),
              "stored length beyond the end of the input");
}

} // namespace

namespace {

// A reader written from the file format alone: the library's archive header
// and class records are skipped by their known sizes, every field of the
// format is read at its fixed width.
class LayoutReader
{
public:
    // Only a reference is kept, so the string must outlive the reader; a temporary must not be
    // passed.
    explicit LayoutReader(const std::string& file) : file(file) {}

    template <class T>
    T Raw()
    {
        T value{};
        // The bounds are checked before copying, and the offset moves only after a successful
        // read, so the error names where the missing value begins. Copying the bytes also avoids
        // reading from an unaligned address.
        if (at + sizeof value > file.size())
            throw std::runtime_error("file ends at " + std::to_string(at));
        std::memcpy(&value, file.data() + at, sizeof value);
        at += sizeof value;
        return value;
    }
    std::string Bytes(std::size_t count)
    {
        if (at + count > file.size())
            throw std::runtime_error("file ends at " + std::to_string(at));
        const std::string bytes = file.substr(at, count);
        at += count;
        return bytes;
    }
    // A string: a 32-bit length, then its bytes.
    std::string Text() { return Bytes(Raw<std::uint32_t>()); }
    // The library's class record of a class met for the first time: its
    // tracking flag and class version.
    std::uint32_t ClassRecord()
    {
        Raw<std::uint8_t>();
        return Raw<std::uint32_t>();
    }
    // The library's archive header: its signature, library version, the
    // sizes of int, long, float and double and an int 1 for the byte order.
    std::uint16_t ArchiveHeader()
    {
        const std::uint64_t length = Raw<std::uint64_t>();
        if (Bytes(length) != "serialization::archive")
            throw std::runtime_error("not a binary archive");
        const std::uint16_t version = Raw<std::uint16_t>();
        // The four size bytes are passed over, as this reader relies on its own fixed widths.
        Bytes(4);
        // The stored 1 reads back as 1 only when the file's byte order matches this machine's.
        if (Raw<std::int32_t>() != 1)
            throw std::runtime_error("not a little-endian archive");
        return version;
    }
    bool AtEnd() const { return at == file.size(); }
    std::size_t Offset() const { return at; }

private:
    const std::string& file;
    std::size_t at = 0;
};

TEST(GhostFileTest, AReaderOfTheFormatsWidthsReadsWhatTheClientWrites)
{
    const Ghost written = GHOSTTEST::SampleGhost();
    const std::string file = GHOSTTEST::WrittenGhost(written);
    // Every read moves the offset, so the calls below must follow the file's order exactly; one
    // field of another width would shift all that come after it.
    LayoutReader in(file);
    try {
        // Boost stores an item version with a collection only for library versions above 3, and
        // the item version read further down counts on it.
        EXPECT_GT(in.ArchiveHeader(), 3u);
        EXPECT_EQ(in.ClassRecord(), 3u) << "header class version";
        EXPECT_EQ(in.Text(), "Sledra");
        EXPECT_EQ(in.Text(), "Fast run");
        EXPECT_EQ(in.Text(), "Ada");
        EXPECT_EQ(in.Text(), "yesterday");
        EXPECT_EQ(in.Text(), "Track01");
        EXPECT_EQ(in.Text(), "TimeTrial");
        EXPECT_EQ(in.Raw<std::uint32_t>(), 61234u);
        EXPECT_EQ(in.Text(), "wet");

        EXPECT_EQ(in.ClassRecord(), 2u) << "ghost class version";
        EXPECT_EQ(in.Raw<std::uint32_t>(), 2u) << "format level";
        EXPECT_EQ(in.Raw<std::uint32_t>(), 15u) << "magic count";
        // The explicit length takes in the literal's closing zero.
        EXPECT_EQ(in.Bytes(15), std::string("LumenfieldPark", 15));
        EXPECT_EQ(in.ClassRecord(), 0u) << "body class version";
        // A message body is stored like a string, a 32-bit length and then its bytes, so Text
        // reads both.
        EXPECT_EQ(in.Text(), Bytes(written.startLoadMessage));
        EXPECT_EQ(in.Raw<std::uint64_t>(), written.startDate);
        EXPECT_EQ(in.ClassRecord(), 0u) << "collection class version";
        // A wrong count ends the test here, before the loop would read past the messages or leave
        // some unread.
        ASSERT_EQ(in.Raw<std::uint32_t>(), written.messages.size());
        EXPECT_EQ(in.Raw<std::uint32_t>(), 0u) << "item version";
        for (std::size_t i = 0; i < written.messages.size(); ++i) {
            SCOPED_TRACE(i);
            // The pair and the inner pair have their class records once.
            if (i == 0)
                EXPECT_EQ(in.ClassRecord(), 0u);
            EXPECT_EQ(in.Raw<std::uint64_t>(), written.messages[i].first);
            if (i == 0)
                EXPECT_EQ(in.ClassRecord(), 0u);
            EXPECT_EQ(in.Raw<char>(), written.messages[i].second.first);
            EXPECT_EQ(in.Text(), Bytes(written.messages[i].second.second));
        }
        // Reaching the exact end shows that the writer stores nothing beyond the fields read
        // above.
        EXPECT_TRUE(in.AtEnd()) << "bytes left after offset " << in.Offset();
    } catch (const std::exception& error) {
        // A file that ends too early makes the reader throw, and this reports the offset as an
        // ordinary test failure.
        ADD_FAILURE() << error.what();
    }
}

} // namespace
