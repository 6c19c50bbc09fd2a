// The minimap: scaling from the exported quad, marker placement and
// visibility on square and round maps, periodic updates, zoom limits, the
// object records and the ".mnp" reader.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Frame.h"
#include "meridel/src/Minimap.h"
#include "meridel/src/tests/support/CityFixtures.h"
#include "library/dev/src/testsupport/DefaultVolume.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using TST::LogCapture;

// A minimap bound to a script table over the square (0, 0)-(100, 100) of
// the ground, with frames as map and markers.
class MinimapTest : public ::testing::Test
{
protected:
    // The script side of the map is a plain Lua table. Its zoom limits of 1 to 3 in steps of 1 are
    // what the zoom test runs into, and its SaveZoom appends each value it receives to "saved", so
    // a test can read back which zoom changes were reported and in which order.
    MinimapTest()
    {
        lua.Run("map = {_levelname = 'City', _zoom = 1, _haszoombuttons = true,"
                "       _conf = {zoomStep = 1, minZoom = 1, maxZoom = 3}, saved = {}}\n"
                "function map.SaveZoom(self, zoom) table.insert(self.saved, zoom) end\n");
    }

    // Brings the map up in the order the tests rely on: table, widgets, InitC, then scaling. The
    // centred flag goes into the table before Bind and InitC run. With 256 pixels over 100 m, one
    // metre is 2.56 pixels at zoom 1. It is also called again after a Reset, which drops the
    // widgets and the records.
    void Start(uint32_t size = 256, bool centred = false)
    {
        if (centred)
            lua.Run("map._centered = true");
        minimap.Bind(lua.Global("map"));
        minimap.RegisterWidgets(&mapFrame, &zoomIn, &zoomOut);
        minimap.InitC();
        minimap.SetupScaling(size, SPM::V3d(0, 0, 0), SPM::V3d(100, 0, 0), SPM::V3d(0, 0, 100));
    }

    // The frames are held through unique_ptr, so a reference returned here stays valid when later
    // calls make the vector grow. The minimap is handed a raw pointer to the same frame.
    GUI::Frame& Marker(uint32_t size)
    {
        markers.emplace_back(new GUI::Frame);
        markers.back()->SetMinimumSize(size, size);
        // As the record says: added hidden.
        markers.back()->Hide();
        return *markers.back();
    }

    // Registers an element and its marker under one id. The expectation inside means the id must
    // be new to the minimap. The size is set separately because placement needs it: a marker's
    // corner lies half its size before the point it marks, so 16 pixels at the centre of a 256 map
    // give 128 - 8 = 120.
    LSD::Element& Place(const std::string& id, const SPM::V3d& position, uint32_t size = 16, bool oriented = false)
    {
        elements.push_back(world.Make(id));
        elements.back()->SetPos(position);
        EXPECT_TRUE(minimap.AddObject(id, elements.back().get(), &Marker(size), "group", oriented, false));
        minimap.SetObjectSize(id, size, size);
        return *elements.back();
    }

    // Dereferences the record without a check, so the id must be registered. The returned widget
    // belongs to the fixture and outlives the record.
    GUI::Widget& WidgetOf(const std::string& id) { return *minimap.FindObject(id)->widget; }
    std::vector<double> Saved()
    {
        std::vector<double> values;
        const LuaPlus::LuaObject saved = lua.Global("map")["saved"];
        // Lua arrays start at 1, hence the inclusive upper bound.
        for (int i = 1; i <= int(saved.GetN()); ++i)
            values.push_back(saved[i].GetNumber());
        return values;
    }

    MeridelTest::LuaFixture lua;
    MeridelTest::CityWorld world;
    GUI::Frame mapFrame;
    GUI::Frame zoomIn;
    GUI::Frame zoomOut;
    std::vector<std::unique_ptr<GUI::Frame>> markers;
    std::vector<std::unique_ptr<MeridelTest::CityElement>> elements;
    // Declared last and so destroyed first, while the frames, elements and Lua state it was given
    // still exist.
    Meridel::Minimap minimap;
};

// The tolerance is relative to the side: 0.05 on 100 is 0.0005 and passes, 0.2 on 100 is 0.002 and
// fails. The third row swaps the sides, so the check has to work whichever one is longer. A
// refusal must both return false and log one error naming the two lengths.
TEST_F(MinimapTest, TheQuadMustBeASquareWithinAThousandth)
{
    struct Row
    {
        float u;
        float v;
        bool square;
        const char* message;
    };
    const Row rows[] = {
        {100.0f, 100.05f, true, ""},
        {100.0f, 100.2f, false, "The quad is not a square : 100.000 * 100.200"},
        {100.2f, 100.0f, false, "The quad is not a square : 100.200 * 100.000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // A new capture for each row keeps the message of one row out of the count of the next.
        LogCapture log;
        EXPECT_EQ(minimap.SetupScaling(256, SPM::V3d(), SPM::V3d(row.u, 0, 0), SPM::V3d(0, 0, row.v)), row.square);
        EXPECT_EQ(log.Dump().find("The quad is not a square") == std::string::npos, row.square);
        if (!row.square) {
            EXPECT_EQ(log.Count(row.message, "ERROR", "Quarrow.Meridel"), 1);
        }
    }
}

TEST_F(MinimapTest, AMarkerAtTheCentreKeepsItsCornerAtAnyZoom)
{
    Start();
    EXPECT_EQ(mapFrame.GetCenter().x, 0.5f);
    Place("self", SPM::V3d(50, 1, 50));
    for (const float zoom : {1.0f, 2.0f, 3.0f}) {
        SCOPED_TRACE(zoom);
        lua.Run("map._zoom = " + std::to_string(zoom));
        // The zoom was changed in the script table only; InitC has to run again before the minimap
        // works with the new value.
        minimap.InitC();
        minimap.UpdatePositions(0.0);
        EXPECT_TRUE(WidgetOf("self").IsSelfVisible());
        EXPECT_EQ(WidgetOf("self").GetX(), 120);
        EXPECT_EQ(WidgetOf("self").GetY(), 120);
    }

    // Off the centre the offset scales with the zoom: 10 m are 25.6 pixels.
    LSD::Element& east = Place("east", SPM::V3d(60, 1, 50));
    minimap.UpdatePositions(0.0);
    // The full sum is 128 + 76.8 - 8 = 196.8, cut to 196, the same as 120 + 76. The zoom is still
    // 3 from the last pass of the loop.
    EXPECT_EQ(WidgetOf("east").GetX(), 120 + int(25.6f * 3));
    east.SetPos(SPM::V3d(0, 0, 50)); // x = 0 and y = 0: not placed
    minimap.UpdatePositions(0.0);
    EXPECT_FALSE(WidgetOf("east").IsSelfVisible());
    EXPECT_FALSE(minimap.FindObject("east")->shown);
}

// The same three markers are judged by two rules. On the square map the marker's whole rectangle
// must fit: "big" has its corner at 128 + 121 - 20 = 229 and ends at 269, past 256, while "edge"
// runs from 230 to 246 and stays.
TEST_F(MinimapTest, SquareAndRoundMapsHideMarkersByTheirWholeSize)
{
    Start();
    // 121 pixels east of the centre: inside the circle of radius 128 - 35
    // for a small marker, not once a big one's half-size counts.
    Place("small", SPM::V3d(50 + 121 / 2.56f, 1, 50), 16);
    Place("big", SPM::V3d(50 + 121 / 2.56f, 1, 50), 40);
    Place("edge", SPM::V3d(50 + 110 / 2.56f, 1, 50), 16);
    minimap.UpdatePositions(0.0);
    EXPECT_FALSE(WidgetOf("small").IsSelfVisible()); // 241 + 16 is past 256
    EXPECT_FALSE(WidgetOf("big").IsSelfVisible());
    EXPECT_TRUE(WidgetOf("edge").IsSelfVisible());

    // The round rule replaces the rectangle test instead of adding to it: "small", which the
    // square map hid for one pixel too many, becomes visible, while "big" stays hidden.
    minimap.SetRoundShape(true);
    minimap.UpdatePositions(0.0);
    EXPECT_TRUE(WidgetOf("small").IsSelfVisible());
    EXPECT_FALSE(WidgetOf("big").IsSelfVisible());
    EXPECT_TRUE(WidgetOf("edge").IsSelfVisible());

    // Under twice the margin the disc is empty: even the centre is hidden.
    minimap.SetupScaling(64, SPM::V3d(0, 0, 0), SPM::V3d(100, 0, 0), SPM::V3d(0, 0, 100));
    Place("centre", SPM::V3d(50, 1, 50), 2);
    minimap.UpdatePositions(0.0);
    for (const char* id : {"small", "big", "edge", "centre"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(WidgetOf(id).IsSelfVisible());
    }
}

// Time adds up over calls until it reaches the period: 0.2 + 0.2 = 0.4 does nothing, the third
// call reaches 0.6 and updates. The excess of 0.1 is kept for the next period instead of being
// dropped, so the average rate does not drift with the frame time.
TEST_F(MinimapTest, PeriodicUpdatesWaitForTheirPeriod)
{
    Start();
    LSD::Element& walker = Place("walker", SPM::V3d(50, 1, 50));
    EXPECT_TRUE(minimap.SetUpdatePeriod(0.5));
    minimap.UpdatePositions(0.2);
    minimap.UpdatePositions(0.2);
    EXPECT_FALSE(WidgetOf("walker").IsSelfVisible());
    minimap.UpdatePositions(0.2);
    EXPECT_TRUE(WidgetOf("walker").IsSelfVisible());
    EXPECT_NEAR(minimap.GetElapsed(), 0.1, 1e-9);

    walker.SetPos(SPM::V3d(60, 1, 50));
    // Kept 0.1 plus this 0.1 is 0.2, still under the period, so the marker stays at its old place
    // although the element has moved.
    minimap.UpdatePositions(0.1);
    EXPECT_EQ(WidgetOf("walker").GetX(), 120);
    // A period of zero returns false and ends the waiting: the next call updates even with no time
    // passed. The walker is now 25.6 pixels east, and 128 + 25.6 - 8 is cut to 145.
    EXPECT_FALSE(minimap.SetUpdatePeriod(0.0));
    minimap.UpdatePositions(0.0);
    EXPECT_EQ(WidgetOf("walker").GetX(), 120 + 25);

    // Hidden maps and maps without a level do nothing.
    minimap.HideShow(false);
    walker.SetPos(SPM::V3d(50, 1, 50));
    minimap.UpdatePositions(0.0);
    EXPECT_EQ(WidgetOf("walker").GetX(), 120 + 25);
}

// A centred map needs the object with the id "self", since everything is placed relative to it.
// "self" stays in the middle while the frame's centre moves to its share of the quad, 25 / 100 and
// 75 / 100. "other" lies 25 m further along x and 25 m back along z, which gives +64 and -64
// pixels: the widget's y grows with the world's z.
TEST_F(MinimapTest, ACentredMapFollowsSelf)
{
    Start(256, true);
    Place("other", SPM::V3d(50, 1, 50));
    minimap.UpdatePositions(0.0);
    EXPECT_FALSE(WidgetOf("other").IsSelfVisible()); // no "self": nothing runs

    Place("self", SPM::V3d(25, 1, 75));
    minimap.UpdatePositions(0.0);
    EXPECT_EQ(WidgetOf("self").GetX(), 120);
    EXPECT_FLOAT_EQ(mapFrame.GetCenter().x, 0.25f);
    EXPECT_FLOAT_EQ(mapFrame.GetCenter().y, 0.75f);
    EXPECT_EQ(WidgetOf("other").GetX(), 120 + 64);
    EXPECT_EQ(WidgetOf("other").GetY(), 120 - 64);
}

// The angle comes from the x and z parts of the matrix's "at" row: +z is 0, +x is 90 and -x is -90
// degrees. The last row has a height part and is not of unit length, and still gives 180, so
// neither may affect the result.
TEST_F(MinimapTest, OrientedMarkersTurnWithTheirElement)
{
    Start();
    LSD::Element& turner = Place("turner", SPM::V3d(50, 1, 50), 16, true);
    struct Row
    {
        SPM::V3d at;
        float angle;
    };
    const Row rows[] = {{SPM::V3d(0, 0, 1), 0.0f}, {SPM::V3d(1, 0, 0), 90.0f}, {SPM::V3d(-1, 0, 0), -90.0f},
                        {SPM::V3d(0, 1, -1), 180.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.angle);
        // Only the "at" row is replaced in a copy of the current matrix, so the element keeps its
        // position on the map.
        SPM::Mtx4x3 matrix = turner.GetTransform().GetLocalMatrix();
        matrix.at = row.at;
        turner.GetTransform().SetLocalMatrix(matrix);
        minimap.UpdatePositions(0.0);
        EXPECT_NEAR(static_cast<GUI::Frame&>(WidgetOf("turner")).GetAngle(), row.angle, 1e-3);
    }
}

// The zoom is driven through the methods of the bound table, as a script would do it. A step past
// a limit changes nothing and does not reach SaveZoom, so three increases from 1 record only 2 and
// 3. The buttons follow each step without a further call to UpdateZoomButtonsEnable.
TEST_F(MinimapTest, ZoomStaysWithinItsLimitsAndIsSaved)
{
    Start();
    minimap.UpdateZoomButtonsEnable();
    EXPECT_TRUE(zoomIn.IsSelfEnabled());
    EXPECT_FALSE(zoomOut.IsSelfEnabled());

    ASSERT_TRUE(lua.Run("map:IncreaseZoom(); map:IncreaseZoom(); map:IncreaseZoom()")) << lua.lastError;
    EXPECT_EQ(minimap.GetZoom(), 3.0f);
    EXPECT_EQ(mapFrame.GetZoom(), 3.0f);
    EXPECT_EQ(Saved(), (std::vector<double>{2, 3})); // the third was past the maximum
    EXPECT_FALSE(zoomIn.IsSelfEnabled());
    EXPECT_TRUE(zoomOut.IsSelfEnabled());

    ASSERT_TRUE(lua.Run("map:DecreaseZoom()"));
    EXPECT_EQ(Saved(), (std::vector<double>{2, 3, 2}));

    // A failing SaveZoom reaches the script that zoomed.
    ASSERT_TRUE(lua.Run("map.SaveZoom = nil"));
    minimap.Bind(lua.Global("map"));
    minimap.InitC();
    // The zoom is below its maximum here, so the step is accepted and gets as far as the missing
    // SaveZoom. The error must make the script call itself fail instead of being swallowed.
    EXPECT_FALSE(lua.Run("map:IncreaseZoom()"));
}

// Zoomed off the map, a marker is hidden; tracked again by a new binding
// (the HUD rebinds when the map starts or stops following the player) it
// must come back wherever it fits, whatever the old record left on it.
TEST_F(MinimapTest, AMarkerHiddenByAnEarlierRecordShowsAgain)
{
    Start();
    // 25 m east: 64 pixels at zoom 1, 128 at zoom 2 (past the edge).
    LSD::Element& east = Place("east", SPM::V3d(75, 1, 50), 10);
    minimap.UpdatePositions(0.0);
    ASSERT_TRUE(WidgetOf("east").IsSelfVisible());
    lua.Run("map._zoom = 2");
    minimap.InitC();
    minimap.UpdatePositions(0.0);
    // This reference is to the fixture's frame, not to the minimap's record, which is why it can
    // still be used after the Reset below.
    GUI::Widget& marker = WidgetOf("east");
    ASSERT_FALSE(marker.IsSelfVisible());

    // Both values of the last AddObject argument must lead to the same result. With true, the
    // record is added as shown over a widget that is in fact hidden; an update relying on that
    // flag alone would see no change and never show the marker.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        minimap.Reset();
        lua.Run("map._zoom = 1");
        Start();
        ASSERT_TRUE(minimap.AddObject("east", &east, &marker, "group", false, shown));
        minimap.SetObjectSize("east", 10, 10);
        EXPECT_FALSE(marker.IsSelfVisible()) << "shown before an update placed it";
        minimap.UpdatePositions(0.0);
        EXPECT_TRUE(marker.IsSelfVisible());
        // At zoom 1 the marker of 10 pixels runs from 187 to 197 and fits. At zoom 2 it would end
        // at 128 + 128 + 5 = 261, which is why it was hidden before.
        EXPECT_EQ(marker.GetX(), 128 + 64 - 5);
        marker.Hide();
    }
    // A refused duplicate leaves the widget it was offered alone.
    GUI::Frame& spare = Marker(10);
    spare.Show();
    EXPECT_FALSE(minimap.AddObject("east", &east, &spare, "group", false, false));
    EXPECT_TRUE(spare.IsSelfVisible());
}

// Covers the record functions from C++ and from scripts. A second object under a used id is
// refused and the first keeps its element and group. Unknown ids are harmless: setting a group
// creates no record, reading one gives an empty string, the agent and widget come back as nil, and
// removing returns false.
TEST_F(MinimapTest, ObjectRecordsThroughTheTable)
{
    Start();
    Place("self", SPM::V3d(50, 1, 50));
    LSD::Element* const first = minimap.FindObject("self")->element;
    elements.push_back(world.Make("second"));
    EXPECT_FALSE(minimap.AddObject("self", elements.back().get(), &Marker(8), "other", false, true));
    EXPECT_EQ(minimap.FindObject("self")->element, first);
    EXPECT_EQ(minimap.FindObject("self")->group, "group");

    LogCapture log;
    ASSERT_TRUE(lua.Run("added = map:AddObjectC('nothing', nil, nil, 'g', false, true)"));
    EXPECT_FALSE(lua.Global("added").GetBoolean());
    EXPECT_EQ(log.Count("Minimap object nothing refused: it needs an element and a widget", "WARN"), 1);
    // Unlike the missing element and widget above, which are refused with a warning and false, an
    // id of the wrong type is a script error. The two calls differ in nothing but the id.
    EXPECT_FALSE(lua.Run("map:AddObjectC(1, nil, nil, 'g', false, true)"));
    EXPECT_NE(lua.lastError.find("bad argument"), std::string::npos);

    ASSERT_TRUE(lua.Run("map:SetObjectGroup('self', 'friends'); map:SetObjectGroup('ghost', 'x')\n"
                        "group, unknown = map:GetObjectGroup('self'), map:GetObjectGroup('ghost')\n"
                        "noAgent, noWidget = map:GetObjectAgent('ghost'), map:GetObjectWidget('ghost')\n"
                        "removed, again = map:RemoveObjectC('self'), map:RemoveObjectC('self')"))
        << lua.lastError;
    EXPECT_EQ(lua.Global("group").ToString(), "friends");
    EXPECT_EQ(lua.Global("unknown").ToString(), "");
    EXPECT_TRUE(lua.Global("noAgent").IsNil());
    EXPECT_TRUE(lua.Global("noWidget").IsNil());
    EXPECT_TRUE(lua.Global("removed").GetBoolean());
    EXPECT_FALSE(lua.Global("again").GetBoolean());

    // A reset forgets objects and widgets; the markers stay as they were.
    Place("kept", SPM::V3d(50, 1, 50));
    GUI::Widget& kept = WidgetOf("kept");
    minimap.UpdatePositions(0.0);
    minimap.Reset();
    EXPECT_EQ(minimap.FindObject("kept"), nullptr);
    EXPECT_EQ(minimap.GetMapWidget(), nullptr);
    EXPECT_TRUE(kept.IsSelfVisible());
}

// Runs the tests inside a temporary directory, because the reader looks for "Levels/<name>.mnp"
// relative to the current one. The directory is declared before the scoped change to it, so it is
// created first and destroyed last.
class MinimapFileTest : public MinimapTest
{
protected:
    MinimapFileTest() : cwd(dir.Path()) {}

    TST::TempDir dir;
    TST::ScopedCurrentDir cwd;
};

TEST_F(MinimapFileTest, ReadsTheQuadOfCurrentAndOldFiles)
{
    Start();
    // The first vertex spells its position out in x, y and z elements, the others as three numbers
    // in a text; both forms must be read, even mixed in one quad.
    dir.WriteFile("Levels/Park.mnp", "<minimap format='2'><quad>"
                                     "<vertex><pos><x>0</x><y>0</y><z>0</z></pos></vertex>"
                                     "<vertex><pos>200 0 0</pos></vertex><vertex><pos>0 0 200</pos></vertex>"
                                     "<vertex><pos>200 0 200</pos></vertex></quad></minimap>");
    // The old layout has neither a format attribute nor a quad element. It still loads, with a
    // request to export it again, and its centre is (10 + 30) / 2 = 20 on both axes.
    dir.WriteFile("Levels/Old.mnp", "<minimap><vertex><pos>10 0 10</pos></vertex>"
                                    "<vertex><pos>30 0 10</pos></vertex><vertex><pos>10 0 30</pos></vertex></minimap>");
    dir.WriteFile("Levels/Broken.mnp", "<minimap format='2'><quad>");
    LogCapture log;
    ASSERT_TRUE(lua.Run("parkLoaded = map:LoadFromXML('Park', 128)")) << lua.lastError;
    EXPECT_TRUE(lua.Global("parkLoaded").GetBoolean());
    EXPECT_TRUE(log.Contains("Loading map file Levels/Park.mnp ", "INFO"));
    EXPECT_EQ(minimap.GetMapSize(), 128u);
    EXPECT_EQ(minimap.GetCentre().x, 100.0f);
    EXPECT_EQ(log.Count("not up to date"), 0);

    EXPECT_TRUE(minimap.LoadFromXML("Old", 64));
    EXPECT_TRUE(log.Contains("Minimap file is not up to date, please re-export : Levels/Old.mnp", "INFO"));
    EXPECT_EQ(minimap.GetCentre().x, 20.0f);
    EXPECT_EQ(minimap.GetCentre().z, 20.0f);

    EXPECT_FALSE(minimap.LoadFromXML("Nowhere", 64));
    EXPECT_TRUE(log.Contains("map file Levels/Nowhere.mnp not found on disk", "ERROR", "Quarrow.Meridel"));
    // Asks for 32 so that a failed load which still touched the scaling would show up: the size
    // must remain the 64 of the last load that succeeded.
    EXPECT_FALSE(minimap.LoadFromXML("Broken", 32));
    EXPECT_EQ(minimap.GetMapSize(), 64u); // the scaling is left as it was
}

TEST_F(MinimapFileTest, ReadsAFileOfAVolume)
{
    Start();
    // The file exists only inside the volume, not in the temporary directory, so a successful load
    // proves that the reader also finds files there. The centre of 20 is half the side of 40.
    const TST::DefaultVolume volume(dir.Join("data.vfs"),
                                    {{"Levels/packed.mnp", "<minimap format='2'><quad>"
                                                           "<vertex><pos>0 0 0</pos></vertex>"
                                                           "<vertex><pos>40 0 0</pos></vertex>"
                                                           "<vertex><pos>0 0 40</pos></vertex>"
                                                           "<vertex><pos>40 0 40</pos></vertex></quad></minimap>"}});
    ASSERT_TRUE(volume.IsOpen());
    EXPECT_TRUE(minimap.LoadFromXML("packed", 64));
    EXPECT_EQ(minimap.GetCentre().x, 20.0f);
}

} // namespace
