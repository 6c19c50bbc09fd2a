// Alignment texts to codes and back, and the growing spacer size types.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Alignment.h"

namespace {

// Pieces between the bars match whole and by case, with no trimming, so a space on either side
// makes a piece unknown. Unknown and empty pieces are skipped and leave the codes gathered so far
// as they are.
TEST(AlignmentTest, ParsingTexts)
{
    const struct
    {
        // A std::string and not a char pointer, because the last row holds a NUL. Its 27 bytes are
        // 12 for the top piece, the NUL, the bar and 13 for the left piece; the NUL belongs to the
        // first piece, which then matches nothing, leaving 1 and 0.
        std::string text;
        int32_t horizontal, vertical;
    } rows[] = {
        {"Qt::AlignRight|Qt::AlignVCenter", 3, 2},
        {"Qt::AlignCenter", 2, 2},
        {"Qt::AlignLeft", 1, 0},
        {"Qt::AlignBottom", 0, 3},
        {"Qt::AlignLeft||Qt::AlignTop", 1, 1},
        {"|Qt::AlignHCenter|", 2, 0},
        {"Qt::AlignLeft | Qt::AlignTop", 0, 0},
        {" Qt::AlignLeft", 0, 0},
        {"qt::alignleft", 0, 0},
        {"Qt::AlignLeft|Qt::AlignRight", 3, 0},
        // A later piece wins on its axis only.
        {"Qt::AlignCenter|Qt::AlignTop", 2, 1},
        {"Qt::AlignBottom|Qt::AlignCenter|Qt::AlignLeft", 1, 2},
        {"Qt::AlignLeft|nonsense|Qt::AlignBottom", 1, 3},
        {"", 0, 0},
        {"|", 0, 0},
        {"|||", 0, 0},
        {"Qt::AlignLeft|Qt::AlignLeftX", 1, 0},
        {std::string("Qt::AlignTop\0|Qt::AlignLeft", 27), 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("'" + row.text + "'");
        const GUI::AlignmentCodes codes = GUI::ParseAlignment(row.text);
        EXPECT_EQ(codes.horizontal, row.horizontal);
        EXPECT_EQ(codes.vertical, row.vertical);
    }
}

// A code outside 1 to 3 prints nothing for its axis and no stray bar: 4 and 1 give just
// "Qt::AlignTop".
TEST(AlignmentTest, PrintingCodes)
{
    const struct
    {
        int32_t horizontal, vertical;
        const char* text;
    } rows[] = {
        {3, 2, "Qt::AlignRight|Qt::AlignVCenter"},
        {2, 2, "Qt::AlignHCenter|Qt::AlignVCenter"},
        {1, 0, "Qt::AlignLeft"},
        {0, 3, "Qt::AlignBottom"},
        {0, 0, ""},
        {1, 1, "Qt::AlignLeft|Qt::AlignTop"},
        {4, 1, "Qt::AlignTop"},
        {-1, -1, ""},
        {2, 99, "Qt::AlignHCenter"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "(" << row.horizontal << ", " << row.vertical << ")");
        EXPECT_EQ(GUI::AlignmentToString(row.horizontal, row.vertical), row.text);
    }
    // Every pair of valid codes survives a round trip.
    for (int32_t horizontal = 0; horizontal <= 3; ++horizontal)
        for (int32_t vertical = 0; vertical <= 3; ++vertical) {
            const GUI::AlignmentCodes codes = GUI::ParseAlignment(GUI::AlignmentToString(horizontal, vertical));
            // The parentheses keep the comma inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(codes, (GUI::AlignmentCodes{horizontal, vertical})) << horizontal << ", " << vertical;
        }
}

TEST(AlignmentTest, HugeTextsParse)
{
    std::string text;
    // The text grows to 1.5 million characters. Right is the one horizontal piece, so 3 stays; the
    // last vertical piece is the bottom added after the loop, which replaces the many tops with 3.
    for (int piece = 0; piece < 100000; ++piece)
        text += piece % 2 ? "|Qt::AlignTop|" : "Qt::AlignRight||";
    text += "Qt::AlignBottom";
    EXPECT_EQ(GUI::ParseAlignment(text), (GUI::AlignmentCodes{3, 3}));
    EXPECT_EQ(GUI::ParseAlignment(std::string(1000000, '|')), (GUI::AlignmentCodes{0, 0}));
}

// Growing is the default answer: in these rows just the full names of Fixed and Maximum say no. A
// missing prefix, another case or an empty text therefore still grows.
TEST(AlignmentTest, GrowingSizeTypes)
{
    const struct
    {
        const char* text;
        bool growing;
    } rows[] = {{"QSizePolicy::Expanding", true}, {"QSizePolicy::Preferred", true},
                {"Expanding", true},              {"QSizePolicy::MinimumExpanding", true},
                {"", true},                       {"QSizePolicy::Fixed", false},
                {"QSizePolicy::Maximum", false},  {"QSizePolicy::fixed", true},
                {"Fixed", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(GUI::IsGrowingSizeType(row.text), row.growing);
    }
}

} // namespace
