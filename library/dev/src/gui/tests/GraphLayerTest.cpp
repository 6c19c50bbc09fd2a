// Graph layers: data-to-pixel mapping, the painter's segments, stores and
// the Lua face.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/GraphLayer.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/QuadRecorder.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/gui/Container.h"

namespace {

using GUI::Testing::QuadRecorder;

// Draws graph layers into a quad recorder and compares the recorded bands with the data points. A
// layer holds a list of stores, each with its own data rectangle and points; drawing maps every
// store's points onto the widget and emits one quad per segment. Points are added to and removed
// from the last store, so a store has to exist before AddPoint has an effect. The Lua tests drive
// the same operations through an exposed layer.
class GraphLayerTest : public GUI::Testing::ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        gui->SetScreenSize(800, 600);
        layer.SetPosition(0, 0);
        // A side of 101 pixels spans pixels 0 to 100, so a data range of 10 maps to exactly 10
        // pixels per unit. The colour set below is required too, as a layer without one draws
        // nothing.
        layer.SetMinimumSize(101, 101);
        layer.SetClampedWidth(101);
        layer.SetClampedHeight(101);
        layer.SetEnabledColor(0xFF00FF00u);
    }
    // The recorder lives only for this call, so the result holds the quads of a single draw.
    std::vector<QuadRecorder::Quad> Draw()
    {
        QuadRecorder recorder;
        layer.Draw();
        return recorder.quads;
    }
    // The segment a band stands for: the midpoints of its two ends.
    static std::pair<SPM::V2d, SPM::V2d> Segment(const QuadRecorder::Quad& q)
    {
        // Vertices 0 and 1 form one end of the band, 2 and 3 the other. Averaging each pair
        // removes the brush thickness.
        return {SPM::V2d((q.x[0] + q.x[1]) / 2, (q.y[0] + q.y[1]) / 2),
                SPM::V2d((q.x[2] + q.x[3]) / 2, (q.y[2] + q.y[3]) / 2)};
    }

    GUI::GraphLayer layer;
};

TEST_F(GraphLayerTest, DataRectanglesMapOntoTheWholeWidgetBothWays)
{
    const GUI::WidgetRect widget{0, 0, 101, 101};
    const GUI::GraphDataStore::DataRect data{0, 0, 10, 10};
    GUI::GraphRectTransformer toWidget;
    toWidget.SetDataToWidget(widget, data);
    // Data y grows upwards and pixel y downwards: pixel x is x * 100 / 10 and pixel y is 100 - y *
    // 100 / 10, so (10, 0) lands on (100, 100).
    const std::pair<SPM::V2d, SPM::V2d> cases[] = {
        {{0, 0}, {0, 100}}, {{10, 10}, {100, 0}}, {{5, 5}, {50, 50}}, {{10, 0}, {100, 100}}};
    for (const auto& [point, pixel] : cases) {
        const SPM::V2d mapped = toWidget.Transform(point);
        EXPECT_FLOAT_EQ(mapped.x, pixel.x) << point.x << "," << point.y;
        EXPECT_FLOAT_EQ(mapped.y, pixel.y) << point.x << "," << point.y;
    }
    GUI::GraphRectTransformer toData;
    toData.SetWidgetToData(widget, data);
    const SPM::V2d back = toData.Transform(SPM::V2d(0, 0));
    EXPECT_FLOAT_EQ(back.x, 0.0f);
    EXPECT_FLOAT_EQ(back.y, 10.0f);
}

TEST_F(GraphLayerTest, StoresAreSeparatePolylinesAndLonePointsDrawNothing)
{
    layer.AddStore(0, 0, 10, 10);
    layer.AddPoint(0, 0);
    EXPECT_TRUE(Draw().empty());
    layer.SetClosed(true);
    EXPECT_TRUE(Draw().empty()) << "closing a single point is a zero-length segment";
    layer.SetClosed(false);

    layer.AddPoint(10, 10);
    // The same point (10, 10) lies halfway in this store's range of 20, so it maps to pixel 50
    // instead of 100.
    layer.AddStore(0, 0, 20, 20);
    layer.AddPoint(0, 0);
    layer.AddPoint(10, 10);
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 2u) << "one segment each, no join between the stores";
    const auto first = Segment(quads[0]);
    const auto second = Segment(quads[1]);
    EXPECT_FLOAT_EQ(first.first.y, 100.0f);
    EXPECT_FLOAT_EQ(first.second.x, 100.0f);
    EXPECT_FLOAT_EQ(second.second.x, 50.0f) << "each store scaled by its own rectangle";
    EXPECT_EQ(quads[0].colour, 0xFF00FF00u);
    // The segment runs at 45 degrees, so a band one pixel wide differs in x between its two edge
    // vertices by 1 / sqrt(2), about 0.707.
    EXPECT_NEAR(std::fabs(quads[0].x[1] - quads[0].x[0]), 1.0f / std::sqrt(2.0f), 1e-5f) << "a band one pixel wide";

    layer.SetClosed(true);
    // Closing adds a segment from the last point back to the first in each store: two stores with
    // two segments each make 4.
    EXPECT_EQ(Draw().size(), 4u);
    layer.SetBrushThickness(0);
    EXPECT_TRUE(Draw().empty()) << "thickness 0 hides the layer";
}

TEST_F(GraphLayerTest, PointsComeOffTheLastStoreAndAColourlessLayerShowsNothing)
{
    layer.RemoveLastPoint();
    layer.ClearLastStore();
    layer.AddPoint(1, 1);
    EXPECT_TRUE(layer.GetStores().empty()) << "nothing happens without a store";
    // Reset leaves the layer with a store, so the points added next are kept. Of x values 0 to 4,
    // removing the last point leaves four, ending at 3.
    layer.Reset(0, 0, 10, 10);
    for (int i = 0; i < 5; ++i)
        layer.AddPoint(float(i), float(i));
    layer.RemoveLastPoint();
    ASSERT_EQ(layer.GetLastStore()->GetPoints().size(), 4u);
    EXPECT_EQ(layer.GetLastStore()->GetPoints().back().x, 3.0f);
    // Only the points go; the store itself stays and can still be fetched.
    layer.ClearLastStore();
    EXPECT_TRUE(layer.GetLastStore()->GetPoints().empty());

    // Same size and points as a layer that would draw, but no enabled colour is set.
    GUI::GraphLayer plain;
    plain.SetMinimumSize(101, 101);
    plain.SetClampedWidth(101);
    plain.SetClampedHeight(101);
    plain.AddStore(0, 0, 10, 10);
    plain.AddPoint(0, 0);
    plain.AddPoint(10, 10);
    QuadRecorder recorder;
    plain.Draw();
    EXPECT_TRUE(recorder.quads.empty());

    plain.AddRandomStore(true);
    ASSERT_EQ(plain.GetStores().size(), 2u);
    const auto& random = plain.GetStores()[1]->GetPoints();
    ASSERT_EQ(random.size(), 101u);
    EXPECT_FLOAT_EQ(random[100].x, 5.5f);
    // The values are random, so only their form is checked: whole numbers from 0 to 199.
    for (const SPM::V2d& point : random)
        EXPECT_TRUE(point.y >= 0.0f && point.y < 200.0f && point.y == std::floor(point.y));
}

TEST_F(GraphLayerTest, ScreenFileProperties)
{
    GUI::ParsedXML* const parsed = Load("graph.ui", "<widget class=\"Graph\" name=\"Chart\">"
                                                    "<property name=\"thickness\"><number>3</number></property>"
                                                    "<property name=\"closed\"><bool>true</bool></property>"
                                                    "<property name=\"random\"><bool>true</bool></property></widget>");
    ASSERT_NE(parsed, nullptr);
    // The caller owns the loaded widget, so the unique_ptr deletes it; the cast pointer below only
    // borrows it.
    std::unique_ptr<GUI::Widget> loaded(parsed->LoadWidget("Chart", static_cast<GUI::Container*>(nullptr)));
    auto* const graph = dynamic_cast<GUI::GraphLayer*>(loaded.get());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetBrushThickness(), 3u);
    EXPECT_TRUE(graph->IsClosed());
    // The "random" property alone creates the one store, as the document gives no points.
    EXPECT_EQ(graph->GetStores().size(), 1u);
}

class GraphLayerLuaTest : public GUITEST::LuaWidgetFixture
{
};

TEST_F(GraphLayerLuaTest, MethodsAndCoordinateMaps)
{
    GUI::GraphLayer layer;
    layer.SetMinimumSize(101, 101);
    layer.SetClampedWidth(101);
    layer.SetClampedHeight(101);
    Expose("graph", layer);
    EXPECT_NE(Fail("graph:WidgetToGraphCoord(0, 0)"), "") << "no store to map with";
    // The brush thickness loses its fraction, 2.7 becoming 2. Widget pixel (0, 0) is the top left,
    // which is data (0, 10).
    Run("graph:Reset(0, 0, 10, 10) graph:AddPoint(1, 2) graph:AddPoint(3, 4) graph:SetBrushThickness(2.7)"
        " x, y = graph:WidgetToGraphCoord(0, 0) u, v = graph:GraphCoordToWidget(10, 0) graph:SetClosed(true)");
    EXPECT_EQ(Global("x").GetNumber(), 0);
    EXPECT_EQ(Global("y").GetNumber(), 10);
    EXPECT_EQ(Global("u").GetNumber(), 100);
    EXPECT_EQ(Global("v").GetNumber(), 100);
    EXPECT_EQ(layer.GetBrushThickness(), 2u);
    EXPECT_TRUE(layer.IsClosed());
    EXPECT_EQ(layer.GetLastStore()->GetPoints().size(), 2u);
    // Arguments are checked strictly: a number is no substitute for a boolean, and AddStore needs
    // all four values.
    for (const char* bad : {"graph:AddPoint('a', 1)", "graph:SetClosed(1)", "graph:AddStore(0, 0, 1)",
                            "graph:SetBrushThickness('x')"})
        EXPECT_NE(Fail(bad).find("bad argument"), std::string::npos) << bad;
    // Unlike ClearLastStore, this removes the stores themselves.
    Run("graph:ClearStores()");
    EXPECT_TRUE(layer.GetStores().empty());
}

} // namespace
