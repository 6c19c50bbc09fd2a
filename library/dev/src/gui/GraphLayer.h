#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace GUI {

// A polyline and the data range it is shown in: x from x to x + width, y
// from y to y + height, y growing upwards on the screen. Left to the
// collector once no layer refers to it.
class GraphDataStore : public SYS::GcObject
{
public:
    struct DataRect
    {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    GraphDataStore() = default;
    GraphDataStore(float x, float y, float width, float height) : dataRect{x, y, width, height} {}

    void AddPoint(float x, float y) { points.push_back(SPM::V2d(x, y)); }
    void RemoveLastPoint()
    {
        if (!points.empty())
            points.pop_back();
    }
    void ClearPoints() { points.clear(); }
    const SYS::PointerFreeVector<SPM::V2d>& GetPoints() const { return points; }
    const DataRect& GetDataRect() const { return dataRect; }
    void SetDataRect(const DataRect& value) { dataRect = value; }

private:
    SYS::PointerFreeVector<SPM::V2d> points;
    DataRect dataRect;
};

// The affine map between data and widget pixels.
class GraphRectTransformer
{
public:
    virtual ~GraphRectTransformer() = default;
    // Data x lands on the first column, x + width on the last; data y on the
    // bottom row, y + height on the top one.
    void SetDataToWidget(const WidgetRect& widget, const GraphDataStore::DataRect& data);
    void SetWidgetToData(const WidgetRect& widget, const GraphDataStore::DataRect& data);
    SPM::V2d Transform(const SPM::V2d& point) const;

private:
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// Stroke width and the drawing of one segment.
class Brush
{
public:
    virtual ~Brush() = default;
    virtual void DrawLine(const SPM::V2d& from, const SPM::V2d& to) = 0;

    void SetBrushThickness(uint32_t value) { thickness = static_cast<float>(value); }
    float GetThickness() const { return thickness; }
    uint32_t GetBrushThickness() const;

private:
    float thickness = 1.0f;
};

// Pen state turning successive points into segments on its brush.
class Painter
{
public:
    explicit Painter(Brush& brush) : brush(brush) {}
    virtual ~Painter() = default;

    void Begin();
    // Rounded to whole pixels; draws from the current point while down.
    void LineTo(const SPM::V2d& point);
    void End();

private:
    Brush& brush;
    SPM::V2d current{0.0f, 0.0f};
    bool hasCurrent = false;
    bool penDown = false;
};

// Curves from data stores, each scaled into the whole widget and stroked in
// the widget's colour, textured with the frame's current texture when it has
// one. Several layers stacked make one chart.
class GraphLayer : public Frame, public Brush
{
public:
    GraphLayer();
    ~GraphLayer() override;

    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    void Draw() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "GraphLayer"; }
    void DrawLine(const SPM::V2d& from, const SPM::V2d& to) override;

    void ClearStores() { stores.clear(); }
    GraphDataStore* AddStore(float x, float y, float width, float height);
    void AddStore(GraphDataStore* store);
    void Reset(float x, float y, float width, float height);
    // The last store's; nothing without a store.
    void AddPoint(float x, float y);
    void ClearLastStore();
    void RemoveLastPoint();
    const std::vector<GraphDataStore*>& GetStores() const { return stores; }
    GraphDataStore* GetLastStore() const { return stores.empty() ? nullptr : stores.back(); }
    void SetClosed(bool value) { closed = value; }
    bool IsClosed() const { return closed; }
    // A preview curve of 101 random points, for screens without a script.
    void AddRandomStore(bool add);
    bool Dummy() const { return false; }

    // The graph's XML properties, into its factory's register; once.
    static void RegisterXMLProperties();

private:
    Painter painter;
    std::vector<GraphDataStore*> stores;
    bool closed = false;
};

} // namespace GUI
