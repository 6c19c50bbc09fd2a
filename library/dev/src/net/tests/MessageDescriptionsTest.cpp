#include "library/dev/src/net/MessageDescriptions.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The number of texts of an entry: its ", " separators plus one. No
// built-in text holds ", " itself.
int CountTexts(const std::string& entry)
{
    int texts = 1;
    for (std::size_t at = entry.find(", "); at != std::string::npos; at = entry.find(", ", at + 2))
        ++texts;
    return texts;
}

TEST(MessageDescriptionsTest, TheBuiltInRowsMake253TypesOf336Texts)
{
    const std::map<std::uint8_t, std::string> all = NET::MessageDescriptions::GetInstance().GetAll();
    std::map<int, int> typesByTexts;
    int rows = 0;
    for (const auto& entry : all) {
        const int texts = CountTexts(entry.second);
        ++typesByTexts[texts];
        rows += texts;
    }
    // CTest runs each test in a process of its own, and a whole run starts here.
    EXPECT_EQ(all.size(), 253u);
    EXPECT_EQ(rows, 336);
    EXPECT_EQ(typesByTexts, (std::map<int, int>{{1, 180}, {2, 65}, {3, 6}, {4, 2}}));
    EXPECT_EQ(all.count(0), 0u);
}

TEST(MessageDescriptionsTest, EntriesJoinTheirTextsInRowOrder)
{
    const NET::MessageDescriptions& table = NET::MessageDescriptions::GetInstance();
    const struct
    {
        std::uint8_t type;
        const char* text;
    } rows[] = {
        {1, "[Session]AvatarChange"},
        {203, "[Login] Update Avatar List, [NetDiagnostic] Connect back command"},
        {66, "[FRI] AddFriendInDB, [SS] GetNbUsers|NbUsers, [GS] SubscribeTopPlayers, [NOT] Buff Notification"},
        {234, "[ZoneManagement] ChangeZoneCommand, [GS] Create Tournament Test, [MEW] GM Announce, [AVA] "
              "UpdateTalentTree"},
        {82, "[AVA] RemoveAvatar, [ZoneInstance] Eat in Plane , [EXC] Set Money"},
        {38, "[Clock Server] ClockSyncRequest"},
        {202, "Network Info command"},
        {49, "[NotifClient] Connect, [GS] GameWatch Event Game Open"},
        {64, "[NET] NET Ack command"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        std::string text;
        EXPECT_TRUE(table.Lookup(row.type, text));
        EXPECT_EQ(text, row.text);
    }
    std::string text = "kept";
    EXPECT_FALSE(table.Lookup(0, text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(table.Describe(0), "Unknown description");
}

// The table is the process's: a test that adds rows puts back the built-in
// ones when it ends, for the tests after it in the same program.
struct BuiltInRowsRestored
{
    ~BuiltInRowsRestored()
    {
        NET::MessageDescriptions::GetInstance().Clear();
        NET::FillMessageDescriptions();
    }
};

TEST(MessageDescriptionsTest, AdditionsAppendAndNeverReplace)
{
    const BuiltInRowsRestored restored{};
    NET::MessageDescriptions& table = NET::MessageDescriptions::GetInstance();
    // A test-only table state: type 0 has no built-in entry.
    NET::AddMessageDescription(0, "[Test] Twice");
    NET::AddMessageDescription(0, "[Test] Twice");
    EXPECT_EQ(table.Describe(0), "[Test] Twice, [Test] Twice");
    NET::AddMessageDescription(38, "[Test] More");
    EXPECT_EQ(table.Describe(38), "[Clock Server] ClockSyncRequest, [Test] More");
}

// Readers log from the network thread while the notification client adds:
// run under the sanitizer build, this must stay clean.
TEST(MessageDescriptionsTest, AdditionsRacingFourReadersRunClean)
{
    const BuiltInRowsRestored restored{};
    NET::MessageDescriptions& table = NET::MessageDescriptions::GetInstance();
    std::atomic<bool> done{false};
    std::atomic<long> lookups{0};
    std::atomic<int> started{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&, r] {
            std::string text;
            long own = 0;
            ++started;
            do {
                for (int type = 0; type < 256; ++type) {
                    text = table.Describe(static_cast<std::uint8_t>((type + r * 64) & 255));
                    ++own;
                }
            } while (!done);
            lookups += own;
        });
    // On a loaded machine the additions could end before a reader ran.
    while (started < 4)
        std::this_thread::yield();
    // The types without a built-in entry are new keys while it is read.
    for (int round = 0; round < 200; ++round)
        for (const std::uint8_t type : {std::uint8_t(0), std::uint8_t(10), std::uint8_t(15), std::uint8_t(53)})
            NET::AddMessageDescription(type, "[Race] " + std::to_string(round));
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_GT(lookups.load(), 0);
    EXPECT_EQ(CountTexts(table.Describe(53)), 1 + 200);
}

} // namespace
