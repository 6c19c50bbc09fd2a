// Tab-stop locators: which neighbour names match.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/TabStopLocator.h"

namespace {

// Builds locators for the two ends and the middle of the order a, b, c and one without neighbours,
// then runs a table of names against them. Names match exactly and by case: "A" is not "a", and b,
// which sits between a and c, matches neither side of middle.
TEST(TabStopLocatorTest, OnlyAGivenNeighbourMatches)
{
    const GUI::TabStopLocator first("", "b");
    const GUI::TabStopLocator middle("a", "c");
    const GUI::TabStopLocator last("b", "");
    const GUI::TabStopLocator alone;
    const struct
    {
        // Refers to the locators above, so they must outlive the table.
        const GUI::TabStopLocator& locator;
        const char* name;
        bool previous, next;
    } rows[] = {{middle, "a", true, false}, {middle, "c", false, true}, {middle, "b", false, false},
                {middle, "A", false, false}, {middle, "", false, false}, {first, "", false, false},
                {first, "b", false, true},   {last, "b", true, false},  {last, "", false, false},
                {alone, "", false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locator.GetPrevious() + "<" + row.name + ">" + row.locator.GetNext());
        EXPECT_EQ(row.locator.MatchesPrevious(row.name), row.previous);
        EXPECT_EQ(row.locator.MatchesNext(row.name), row.next);
    }
}

} // namespace
