/*
 * Checks what start-up provides: the build line, file versions, named counters, the loading
 * tracker and Initialize itself. Counters, tracker and start-up state belong to the process, so
 * these tests reset them or compare with an earlier value and do not count on a fresh start.
 * BufferStream and VersionBytes feed the version reader from memory, including data that ends too
 * early.
 */
#include "library/dev/src/sys/SystemInit.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/OptionHandle.h"
#include "library/dev/src/sys/Regex.h"
#include "library/dev/src/sys/Stream.h"
#include "library/dev/src/sys/Timer.h"

namespace {

// A stream over a byte string, for the version reader.
class BufferStream : public SYS_Stream_ABC
{
public:
    explicit BufferStream(std::string bytes_) : bytes(std::move(bytes_)) {}

    unsigned Read(void* buffer, unsigned size) override
    {
        // Limiting the size to what is left keeps position within the bytes, so the subtraction
        // cannot wrap. At the end a read returns 0.
        const unsigned n = std::min<unsigned>(size, static_cast<unsigned>(bytes.size() - position));
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        return n;
    }
    unsigned Write(const void*, unsigned) override { return 0; }
    unsigned GetRemaining() const override { return static_cast<unsigned>(bytes.size() - position); }
    // Stays true even at the end, so a reader can notice missing data only by the number of bytes
    // it gets.
    bool IsGood() const override { return true; }
    using SYS_Stream_ABC::Read;
    using SYS_Stream_ABC::Write;

private:
    std::string bytes;
    std::size_t position = 0;
};

// The length is separate from the text so that a test can announce more than follows. Layout: two
// bytes each for major and minor, four for the length, in the machine's byte order, then the text.
std::string VersionBytes(uint16_t major, uint16_t minor, const std::string& text, uint32_t length)
{
    std::string bytes(reinterpret_cast<const char*>(&major), 2);
    bytes.append(reinterpret_cast<const char*>(&minor), 2);
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    return bytes + text;
}

} // namespace

TEST(SystemInitTest, BuildLineFormat)
{
    // The minor number is padded to two digits, so 5 becomes 05, but 123 is not cut. Version 0.0
    // leaves the version out.
    EXPECT_EQ(SYS::FormatBuildString({1, 5}, "2009-Jan-13 14:22:01"), "Build (release): v1.05 2009-Jan-13 14:22:01 UTC\n");
    EXPECT_EQ(SYS::FormatBuildString({2, 0}, "2009-Jan-13 14:22:01"), "Build (release): v2.00 2009-Jan-13 14:22:01 UTC\n");
    EXPECT_EQ(SYS::FormatBuildString({0, 0}, "2009-Jan-13 14:22:01"), "Build (release): 2009-Jan-13 14:22:01 UTC\n");
    EXPECT_EQ(SYS::FormatBuildString({3, 123}, "x"), "Build (release): v3.123 x UTC\n");

    const std::string line = SYS::GetBuildString();
    // The version is optional in the expression because the running program may have none.
    EXPECT_TRUE(
        SYS::Regex("Build \\(release\\): (v[0-9]+\\.[0-9]{2,} )?[0-9]{4}-[A-Z][a-z]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC\n")
            .Matches(line))
        << line;
    EXPECT_EQ(SYS::GetBuildString(), line);
}

TEST(SystemInitTest, FileVersionOrderAndReading)
{
    const SYS::FileVersion v{2, 5};
    EXPECT_TRUE(v.IsAtLeast(2, 5));
    // The major number decides first: 2.5 is at least 1.9 although 5 is less than 9.
    EXPECT_TRUE(v.IsAtLeast(1, 9));
    EXPECT_FALSE(v.IsAtLeast(2, 6));
    EXPECT_FALSE(v.IsAtLeast(3, 0));
    EXPECT_TRUE(v.IsAtMost(2, 5));
    EXPECT_TRUE(v.IsAtMost(3, 0));
    EXPECT_FALSE(v.IsAtMost(2, 4));

    SYS::FileVersion read;
    BufferStream good(VersionBytes(4, 7, "note", 4));
    EXPECT_TRUE(read.Read(good));
    EXPECT_EQ(read.major, 4);
    EXPECT_EQ(read.minor, 7);
    // Announces 10 characters but has 2, so the read fails even though both numbers were there.
    BufferStream shortText(VersionBytes(4, 7, "no", 10));
    EXPECT_FALSE(SYS::FileVersion().Read(shortText));
    // Three bytes end in the middle of the minor number. The length is given because of the zero
    // byte.
    BufferStream cut(std::string("\x01\x00\x02", 3));
    EXPECT_FALSE(SYS::FileVersion().Read(cut));

    EXPECT_EQ(SYS::FileVersion::OfFile("/no/such/file").major, 0);
    const SYS::FileVersion program = SYS::FileVersion::OfProgram();
    // On Linux this path leads to the running program's own file, so both ways must agree.
    const SYS::FileVersion self = SYS::FileVersion::OfFile("/proc/self/exe");
    EXPECT_EQ(self.major, program.major);
    EXPECT_EQ(self.minor, program.minor);
}

TEST(SystemInitTest, Counters)
{
    SYS::CounterManager* counters = SYS::CounterManager::GetInstance();
    // The start-up keeps the counters for the life of the process: this
    // test's own start from 0 whatever ran before.
    std::vector<std::string> left;
    // The names are collected first and lowered afterwards, so the counters do not change during
    // the walk.
    counters->ForEach([&](const std::string& name, uint32_t) {
        if (name.compare(0, 5, "test.") == 0)
            left.push_back(name);
    });
    // Lowering stops at 0, so the largest amount clears a counter whatever its value. The entry
    // itself remains.
    for (const std::string& name : left)
        counters->Decrement(name, UINT32_MAX);
    counters->Increment("test.a", 3);
    counters->Decrement("test.a", 5);
    EXPECT_EQ(counters->Get("test.a"), 0u);
    // Raising by 0 creates no entry, but lowering an unknown name does: the list below has test.c
    // at 0 and no test.b.
    counters->Increment("test.b", 0);
    counters->Decrement("test.c", 2);
    EXPECT_EQ(counters->Get("test.unknown"), 0u);
    counters->Increment("test.d", 2);
    counters->Increment("test.d", 5);
    counters->Decrement("test.d", 3);

    std::vector<std::pair<std::string, uint32_t>> seen;
    counters->ForEach([&](const std::string& name, uint32_t value) {
        if (name.compare(0, 5, "test.") == 0)
            seen.emplace_back(name, value);
    });
    // The counters come in the order of their names; test.d is 2 + 5 - 3 = 4.
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"test.a", 0}, {"test.c", 0}, {"test.d", 4}};
    EXPECT_EQ(seen, expected);
    // Gives back the reference taken by GetInstance at the top.
    SYS::CounterManager::ReleaseInstance();
}

TEST(SystemInitTest, LoadingTrackers)
{
    // Clears a tracker that earlier code may have set, so the one fetched next is the fallback.
    SYS::ClearLoadingTracker();
    SYS::LoadingTracker* fallback = SYS::GetLoadingTracker();
    ASSERT_NE(fallback, nullptr);
    fallback->Step();
    EXPECT_EQ(SYS::GetLoadingTracker(), fallback);

    struct Counting : SYS::LoadingTracker
    {
        void Step() override { ++steps; }
        int steps = 0;
    } counting;
    SYS::SetLoadingTracker(&counting);
    SYS::GetLoadingTracker()->Step();
    EXPECT_EQ(counting.steps, 1);
    // The tracker is a local object, so it must be unset before the test ends or the process would
    // keep a dangling pointer.
    SYS::ClearLoadingTracker();
    EXPECT_EQ(SYS::GetLoadingTracker(), fallback);
}

TEST(SystemInitTest, InitializeRunsOnce)
{
    EXPECT_TRUE(SYS::Initialize());
    EXPECT_TRUE(SYS::IsInitialized());
    EXPECT_TRUE(SYS::Initialize());
    EXPECT_EQ(SYS::GetDiskFileSystem(), &SYS::GetStaticDiskFileSystem());
    EXPECT_EQ(SYS::MultiFileSystem::Instance().GetDefaultFileSystem(), &SYS::GetStaticDiskFileSystem());
    EXPECT_EQ(SYS::GetOptionHandler(), &SYS::GetDefaultOptionHandler());
    EXPECT_NE(SYS::CounterManager::PeekInstance(), nullptr);

    // One frame counted once: the second call connected nothing more.
    const uint32_t before = SYS::FpsCounter::Instance().GetTotalFrames();
    SYS::FireBeforeFrame();
    // The total runs for the whole process, so the difference is checked. A handler connected
    // twice would add 2.
    EXPECT_EQ(SYS::FpsCounter::Instance().GetTotalFrames(), before + 1);
}
