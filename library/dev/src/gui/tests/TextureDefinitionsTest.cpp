// Texture definitions of resource collections: plain groups, sprite sheets,
// orientations, and the repeated block's tiles.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gui/RenderParameters.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/tests/support/QuadRecorder.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GUI::Testing::QuadRecorder;

// Read writes the given groups into a new collection file, loads it through the shared
// ResourceFileHandler and returns its definitions; Edges turns one definition into four numbers
// that compare in a single step. The tests vary the attributes of the XML and check the resulting
// edges, kinds, files and warnings.
class TextureDefinitionsTest : public GUI::Testing::ScreenFixture
{
protected:
    // The definitions of a collection holding the given groups.
    const GUI::TextureDefinitionMap& Read(const std::string& groups)
    {
        // The counter gives each call its own file name, so several Reads in one test stay
        // separate collections.
        const std::string path = temp.WriteFile("ui/t" + std::to_string(++files) + ".qrc",
                                                "<?xml version=\"1.0\"?>\n<RCC>" + groups + "</RCC>");
        container = GUI::implementation::ResourceFileHandler::PeekInstance()->Get(path);
        // An ASSERT cannot be used here because it returns without a value and this method returns
        // a reference. The test goes on with an empty map instead.
        EXPECT_NE(container, nullptr);
        // Static because a reference to it is returned and has to stay valid after the call.
        static const GUI::TextureDefinitionMap none;
        return container ? container->GetTextureDefinitions() : none;
    }
    // left, top, right, bottom of a definition, empty when missing.
    static std::vector<float> Edges(const GUI::TextureDefinitionMap& map, const std::string& name)
    {
        // A missing name gives an empty vector, so the comparison in the test fails with readable
        // output instead of at() throwing.
        const auto found = map.find(name);
        if (found == map.end())
            return {};
        const GUI::TextureProperties& p = *found->second;
        return {p.GetLeft(), p.GetTop(), p.GetRight(), p.GetBottom()};
    }

    // The collection of the latest Read; take its path or folder before reading the next one.
    GUI::implementation::XMLResourceContainer* container = nullptr;
    int files = 0;
};

TEST_F(TextureDefinitionsTest, SpriteSheetsAdvanceRowMajorOrAlongTheirOneAxis)
{
    // With three columns the fourth file, d, wraps to the second row: index 3 is column 0, row 1,
    // so its left is 10 and its top 20 + 8 = 28. Right and bottom are left plus width and top plus
    // height.
    const GUI::TextureDefinitionMap& grid =
        Read("<qresource prefix=\"/Art\" spreadOnX=\"3\" spreadOnY=\"\" x=\"10\" y=\"20\" width=\"16\" height=\"8\" "
             "type=\"Tile3x3\" blockWidth=\"2\" blockHeight=\"3\">"
             "<file name=\"a\">s.png</file><file name=\"b\">s.png</file><file name=\"c\">s.png</file>"
             "<file name=\"d\">s.png</file><file name=\"e\">s.png</file></qresource>");
    EXPECT_EQ(grid.size(), 5u);
    EXPECT_EQ(Edges(grid, "a"), std::vector<float>({10, 20, 26, 28}));
    EXPECT_EQ(Edges(grid, "b"), std::vector<float>({26, 20, 42, 28}));
    EXPECT_EQ(Edges(grid, "c"), std::vector<float>({42, 20, 58, 28}));
    EXPECT_EQ(Edges(grid, "d"), std::vector<float>({10, 28, 26, 36}));
    EXPECT_EQ(Edges(grid, "e"), std::vector<float>({26, 28, 42, 36}));
    // Kind and its attributes come from the group.
    EXPECT_STREQ(grid.at("e")->GetKindName(), "Tile3x3");
    EXPECT_EQ(grid.at("e")->GetBlockHeight(), 3u);
    EXPECT_EQ(grid.at("a")->GetFile(), container->GetFolder() + "/s.png");

    // With spreadOnX alone the files run along x without wrapping: r has index 2, so its left is 2
    // * 4 = 8 although the count says 1.
    const GUI::TextureDefinitionMap& row =
        Read("<qresource prefix=\"/Art\" spreadOnX=\"1\" width=\"4\" height=\"4\">"
             "<file name=\"p\">s.png</file><file name=\"q\">s.png</file><file name=\"r\">s.png</file></qresource>");
    EXPECT_EQ(Edges(row, "r"), std::vector<float>({8, 0, 12, 4})) << "the column count plays no part";
    // With spreadOnY alone the files run down: q starts at 5, the height of one cell. The nameless
    // file stops the sheet, so the file called after gets no definition although it has a name.
    const GUI::TextureDefinitionMap& column =
        Read("<qresource prefix=\"/Art\" spreadOnY=\"9\" width=\"4\" height=\"5\">"
             "<file name=\"p\">s.png</file><file name=\"q\">s.png</file>"
             "<file>nameless.png</file><file name=\"after\">s.png</file></qresource>");
    EXPECT_EQ(Edges(column, "q"), std::vector<float>({0, 5, 4, 10}));
    EXPECT_EQ(column.size(), 2u) << "a file without a name ends the sheet";
}

TEST_F(TextureDefinitionsTest, AGridWithoutAColumnCountIsSkippedWithAWarning)
{
    // Zero and a word that is no number are treated alike: neither gives a column count to wrap
    // at.
    for (const char* columns : {"0", "many"}) {
        SCOPED_TRACE(columns);
        // A new capture for each round, so the count of 1 holds for that round alone.
        TST::LogCapture capture;
        const GUI::TextureDefinitionMap& map =
            Read(std::string("<qresource prefix=\"/Art\" spreadOnX=\"") + columns +
                 "\" spreadOnY=\"\" width=\"4\" height=\"4\"><file name=\"p\">s.png</file></qresource>");
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(capture.Count("Sprite sheet without a column count skipped (" + container->GetPath() + ")", "WARN"),
                  1);
    }
}

TEST_F(TextureDefinitionsTest, PlainGroupsNameByStemReplaceEarlierDefinitionsAndJoinTheGroupPath)
{
    // The backslash counts as a separator and sub/.. cancels out, which leaves icons. The file
    // element with neither name nor content makes no definition, so two entries remain. Of the two
    // called Twice the later one wins, whereas a style sheet keeps the first style of a name.
    const GUI::TextureDefinitionMap& map =
        Read("<qresource prefix=\"/Art\" path=\"icons\\sub/..\">"
             "<file>Back.png</file><file/>"
             "<file name=\"Twice\" width=\"4\" height=\"4\">first.png</file>"
             "<file name=\"Twice\" x=\"-2\" y=\"bad\" width=\"8\" height=\"6\" type=\"RepeatableBlock\">second.png</file>"
             "</qresource>");
    ASSERT_EQ(map.size(), 2u);
    ASSERT_TRUE(map.count("Back"));
    EXPECT_EQ(map.at("Back")->GetFile(), container->GetFolder() + "/icons/Back.png");
    // The right edge is -2 + 8 = 6. The unreadable y counts as 0, so the bottom is 6.
    EXPECT_EQ(Edges(map, "Twice"), std::vector<float>({-2, 0, 6, 6}));
    EXPECT_STREQ(map.at("Twice")->GetKindName(), "RepeatableBlock");
    EXPECT_EQ(map.at("Twice")->GetFile(), container->GetFolder() + "/icons/second.png");
}

TEST_F(TextureDefinitionsTest, InvertValuesMirrorByTheDirectionOfTheGUI)
{
    struct Case
    {
        const char* invert;
        bool rightToLeft;
        std::vector<float> edges;
    };
    // Mirroring swaps two opposite edges: a 4 by 2 texture inverted in x has left 4 and right 0.
    // near_to_far mirrors only in a right-to-left GUI and far_to_near only in a left-to-right one.
    // The values are case-sensitive: a capital X mirrors nothing and is warned about.
    const Case cases[] = {
        {"x", false, {4, 0, 0, 2}},         {"y", false, {0, 2, 4, 0}},           {"xy", false, {4, 2, 0, 0}},
        {"ltr", true, {0, 0, 4, 2}},        {"rtl", false, {4, 0, 0, 2}},         {"near_to_far", false, {0, 0, 4, 2}},
        {"near_to_far", true, {4, 0, 0, 2}}, {"far_to_near", false, {4, 0, 0, 2}}, {"far_to_near", true, {0, 0, 4, 2}},
        {"X", false, {0, 0, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.invert) + (c.rightToLeft ? " rtl" : " ltr"));
        // Has to come before Read, so that the definitions are read under this direction.
        gui->SetRightToLeft(c.rightToLeft);
        TST::LogCapture capture;
        const GUI::TextureDefinitionMap& map = Read(std::string("<qresource prefix=\"/Art\"><file name=\"t\" width=\"4\" "
                                                                "height=\"2\" invert=\"") +
                                                    c.invert + "\">a.png</file></qresource>");
        EXPECT_EQ(Edges(map, "t"), c.edges);
        EXPECT_EQ(capture.Count("Found unknown invert parameter (X)", "WARN"), std::string(c.invert) == "X" ? 1 : 0);
    }
    gui->SetRightToLeft(false);
}

TEST(RepeatableBlockTest, TilesAtNaturalSizeCroppedAtTheFarEdgesAndAnEmptyBlockDrawsNothing)
{
    QuadRecorder recorder;
    DPY::CountingTexture image("tiles");
    image.SetWidth(32);
    image.SetHeight(16);
    GUI::RepeatableBlockTextureProperties block;
    block.SetRectangle(0.0f, 0.0f, 16.0f, 16.0f);
    // The block covers 16 of the image's 32 pixels across and its full height, hence 0.5 and 1 as
    // the far texture coordinates.
    const GUI::RenderParameters parameters(&image, SPM::V2d(0.0f, 0.0f), SPM::V2d(0.5f, 1.0f), 0xFFFFFFFFu);
    GUI::WidgetRect destination;
    destination.x = 5;
    destination.y = 7;
    destination.width = 40;
    destination.height = 16;
    // 40 / 16 gives two whole tiles and one of 8, starting at 5, 21 and 37. The height of 16 is
    // filled by a single row.
    block.Draw(parameters, destination);
    ASSERT_EQ(recorder.quads.size(), 3u) << "the second row is cropped to nothing";
    const float widths[] = {16, 16, 8};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder.quads[i].Left(), 5.0f + 16.0f * i);
        EXPECT_EQ(recorder.quads[i].Top(), 7.0f);
        EXPECT_EQ(recorder.quads[i].Width(), widths[i]);
        EXPECT_EQ(recorder.quads[i].Height(), 16.0f);
    }
    // The cropped tile shows the block's part nearest its origin, unscaled.
    EXPECT_FLOAT_EQ(recorder.quads[2].u[0], 0.0f);
    // Half a tile shows half of the block's 0.5, which is 0.25.
    EXPECT_FLOAT_EQ(recorder.quads[2].u[3], 0.25f);

    recorder.quads.clear();
    // Left and right are both 3, so a tile has no width and repeating it would never reach the far
    // edge.
    block.SetRectangle(3.0f, 0.0f, 3.0f, 16.0f);
    block.Draw(parameters, destination);
    EXPECT_TRUE(recorder.quads.empty());
}

} // namespace
