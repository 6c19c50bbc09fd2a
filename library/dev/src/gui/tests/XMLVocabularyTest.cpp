// The GUI vocabulary: signal shapes, versions and the value tags by kind.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"

namespace {

// The shapes are written as plain numbers, so renumbering the enumeration fails here. The two
// checks after the loop tie 3 to ePositionAndButton and 6 to eText.
TEST(XMLVocabularyTest, SignalShapes)
{
    const struct
    {
        const char* name;
        int shape;
    } rows[] = {{"mouse_move()", 1},
                {"clicked()", 2},
                {"disabled_clicked()", 2},
                {"pressed()", 3},
                {"released()", 3},
                {"drag()", 3},
                {"double_clicked()", 3},
                {"disabled_double_clicked()", 3},
                {"mouse_wheel()", 3},
                {"pressed_outside()", 4},
                {"animate()", 5},
                {"dropped_file()", 6},
                {"changed()", 0},
                {"loaded()", 0},
                {"anything else", 0},
                {"", 0},
                {"Clicked()", 0},
                {"clicked", 0}};
    const GUI::XMLVocabulary& vocabulary = GUI::XMLVocabulary::Get();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The match is exact: a different case, as in "Clicked()", or missing parentheses, as in
        // "clicked", gives 0, the same as an unknown or empty name.
        EXPECT_EQ(vocabulary.GetSignalShape(row.name), row.shape);
    }
    // The named members are the keys of the table.
    EXPECT_EQ(vocabulary.GetSignalShape(vocabulary.disabledDoubleClickedSignal), GUI::XMLVocabulary::ePositionAndButton);
    EXPECT_EQ(vocabulary.GetSignalShape(vocabulary.droppedFileSignal), GUI::XMLVocabulary::eText);
}

TEST(XMLVocabularyTest, VersionsAndValueTags)
{
    const GUI::XMLVocabulary& vocabulary = GUI::XMLVocabulary::Get();
    EXPECT_EQ(vocabulary.screenFileVersion, "5.0");
    EXPECT_EQ(vocabulary.resourceFileVersion, "1.0");
    // Property kinds index this list.
    const char* const tags[] = {"string", "font", "pixmap", "sound", "set", "enum", "bool", "number", "double"};
    // Must stop the test on a mismatch, because the loop runs to the size of the vocabulary's list
    // and indexes the local array with it.
    ASSERT_EQ(vocabulary.valueTags.size(), sizeof tags / sizeof tags[0]);
    // A tag's position is its kind, so "pixmap" has to stay at 2; a tag inserted before it would
    // shift the kinds behind it.
    for (std::size_t kind = 0; kind < vocabulary.valueTags.size(); ++kind)
        EXPECT_EQ(vocabulary.valueTags[kind], tags[kind]) << "kind " << kind;
    EXPECT_EQ(&vocabulary, &GUI::XMLVocabulary::Get());
}

} // namespace

// Runs without the screen fixture, so it takes and releases the window handler itself. Addresses
// are compared: an equal copy would not do.
TEST(XMLVocabularyTest, TheWindowHandlerHandsOutTheProcessVocabulary)
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    EXPECT_EQ(&gui->GetVocabulary(), &GUI::XMLVocabulary::Get());
    GUI::WindowHandler::ReleaseInstance();
}
