/*
 * Checks how the entries of one option section are turned into a std::map with typed keys and
 * values. SYS_Option::ForEachEntry hands out the entries of the selected section in key order, and
 * SYS_OptionToStdMapReader converts each one and stores it. That order matters, because different
 * key texts can convert to the same key and the later one then wins.
 */
#include "library/dev/src/sys/OptionToStdMapReader.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/sys/Option.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

class OptionToStdMapReaderTest : public testing::Test
{
protected:
    // A read-only option on [S] of a file with the given entries.
    bool Open(SYS_Option& option, const std::string& entries)
    {
        // The section [T] after the entries is a decoy: its z must not turn up in a result. Each
        // entry has to end its own line. The file must be loaded before the section can be
        // selected.
        return option.Load(dir.WriteFile("m.cfg", "[S]\r\n" + entries + "[T]\r\nz = 9\r\n")) && option.SetSection("S");
    }

    TST::TempDir dir;
};

TEST_F(OptionToStdMapReaderTest, ForEachEntryVisitsTheCurrentSectionOnly)
{
    SYS_Option option;
    std::vector<std::pair<std::string, std::string>> seen;
    // The three visits append to the same vector, so the first two must add nothing for the final
    // comparison to hold.
    option.ForEachEntry([&](const std::string& key, const std::string& value) { seen.emplace_back(key, value); });
    EXPECT_TRUE(seen.empty()); // no file

    ASSERT_TRUE(option.Load(dir.WriteFile("e.cfg", "[S]\r\nb = two\r\na = 1\r\n")));
    option.ForEachEntry([&](const std::string& key, const std::string& value) { seen.emplace_back(key, value); });
    EXPECT_TRUE(seen.empty()); // no current section
    ASSERT_TRUE(option.SetSection("S"));
    option.ForEachEntry([&](const std::string& key, const std::string& value) { seen.emplace_back(key, value); });
    // Sorted by key, although the file lists b before a.
    const std::vector<std::pair<std::string, std::string>> expected{{"a", "1"}, {"b", "two"}};
    EXPECT_EQ(seen, expected);
}

TEST_F(OptionToStdMapReaderTest, ConvertsKeysAndValuesLexically)
{
    SYS_Option option;
    ASSERT_TRUE(Open(option, "Shoes = 3\r\nHats = 12\r\nBroken = fast\r\nMinus = -1\r\n"));
    TST::LogCapture log;
    // Read() replaces the content of the map, so this old entry has to be gone afterwards.
    std::map<std::string, unsigned int> bags{{"stale", 1}};
    SYS_OptionToStdMapReader<std::string, unsigned int>::Read(option, bags);
    const std::map<std::string, unsigned int> expected{{"Hats", 12}, {"Shoes", 3}};
    EXPECT_EQ(bags, expected);
    // A value that does not convert drops its entry with one warning. A minus sign counts as such
    // a failure for an unsigned value and is not wrapped.
    EXPECT_EQ(log.Count("Section 'S', key 'Broken': 'fast' is not an unsigned number, skipped", "WARN"), 1);
    EXPECT_EQ(log.Count("Section 'S', key 'Minus': '-1' is not an unsigned number, skipped", "WARN"), 1);
}

TEST_F(OptionToStdMapReaderTest, BadUnsignedKeysBecomeZeroAndLaterEqualKeysReplace)
{
    SYS_Option option;
    // Key order: "007" < "7" < "x" < "y": 7 is written twice, 0 twice.
    ASSERT_TRUE(Open(option, "7 = Seven\r\n007 = Old\r\nx = first\r\ny = last\r\n"));
    // Unlike a bad value, a bad key does not drop the entry: x and y both become 0, and the later
    // y leaves "last". In the same way 007 is visited before 7, so "Seven" replaces "Old".
    std::map<std::uint32_t, std::string> names;
    SYS_OptionToStdMapReader<std::uint32_t, std::string>::Read(option, names);
    const std::map<std::uint32_t, std::string> expected{{0, "last"}, {7, "Seven"}};
    EXPECT_EQ(names, expected);

    // As a functor, straight: assignment semantics.
    std::map<int, int> values;
    // The reader works on the map given here and does not clear it; the calls below add to it one
    // by one.
    const SYS_OptionToStdMapReader<int, int> reader(values);
    reader("-4", "1");
    reader("-4", "2");
    reader("q", "3");
    const std::map<int, int> expectedValues{{-4, 2}, {0, 3}};
    EXPECT_EQ(values, expectedValues);
}

} // namespace
