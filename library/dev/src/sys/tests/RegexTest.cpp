// The regular expressions the system layer matches text with.
#include "library/dev/src/sys/Regex.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(RegexTest, MatchesWholeTextsAndGivesTheirGroups)
{
    const SYS::Regex entry("(.*)=(\\d+)?(x)?");
    // The old element must be gone after the match: the groups replace the contents and are not
    // appended.
    std::vector<std::string> groups{"left over"};
    ASSERT_TRUE(entry.Matches("port=80", groups));
    // Group 0 is the whole text. The last group takes no part in the match but still gets an empty
    // string, so the positions of the groups stay fixed.
    EXPECT_EQ(groups, (std::vector<std::string>{"port=80", "port", "80", ""}));
    EXPECT_FALSE(entry.Matches("no sign"));
    EXPECT_FALSE(SYS::Regex("b").Matches("abc"));
    EXPECT_TRUE(SYS::Regex("b").Finds("abc"));
    EXPECT_TRUE(SYS::Regex("HTTP=", SYS::Regex::kIgnoreCase).Matches("http="));
    EXPECT_FALSE(SYS::Regex("HTTP=").Matches("http="));
    EXPECT_EQ(SYS::Regex("o").ReplaceFirst("foo boo", "0"), "f0o boo");
    // The match "a@" is replaced by "a at ", and the "b" outside it is kept.
    EXPECT_EQ(SYS::Regex("(\\w+)@").ReplaceFirst("a@b", "$1 at "), "a at b");
    EXPECT_TRUE(SYS::WideRegex(L"caf\u00e9").Finds(L"un caf\u00e9"));
    EXPECT_THROW(SYS::Regex("(unclosed"), std::runtime_error);
}

} // namespace
