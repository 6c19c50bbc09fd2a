/*
 * Turns stored data points into stroked lines on the screen and offers the same data to scripts
 * and XML screens. Draw maps a store's points from its data rectangle into the widget and feeds
 * them to the painter, which rounds them and calls back DrawLine on the layer itself, its brush.
 * The point methods and the script's coordinate mapping work on the last store, so a store has to
 * be added before points mean anything.
 */
#include "library/dev/src/gui/GraphLayer.h"

#include <cmath>

#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/RenderParameters.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/Random.h"

namespace GUI {

namespace {

struct GraphThicknessConversion
{
    // std::stoul throws by itself on text without a leading number. The check below adds refusal
    // of trailing characters: "3px" stops at 1 of 3 characters and throws.
    static uint32_t FromString(const std::string& text)
    {
        std::size_t end = 0;
        const unsigned long value = std::stoul(text, &end);
        if (end != text.size() || value > 0xFFFFFFFFul)
            throw std::invalid_argument("not an unsigned number");
        return static_cast<uint32_t>(value);
    }
    static std::string ToString(uint32_t value) { return std::to_string(value); }
};

float GraphNumberArgument(lua_State* L, int arg)
{
    // Stricter than luaL_checknumber: a numeric string such as "5" is refused too. luaL_argerror
    // does not return.
    if (lua_type(L, arg) != LUA_TNUMBER)
        luaL_argerror(L, arg, "bad argument");
    return static_cast<float>(lua_tonumber(L, arg));
}

int GraphSetBrushThicknessLua(GraphLayer& layer, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TNUMBER)
        return luaL_argerror(L, 2, "bad argument");
    const double number = lua_tonumber(L, 2);
    // Truncated, then read as unsigned.
    const int64_t whole = std::isfinite(number) ? static_cast<int64_t>(number) : 0;
    // 2.9 arrives as 2. NaN and infinity arrive as 0, which makes Draw skip the layer.
    layer.SetBrushThickness(static_cast<uint32_t>(whole));
    return 0;
}

// One body for both directions, chosen at compile time. The mapping is that of the last store, so
// with several stores of different ranges the answer fits the newest one.
template <bool ToWidget>
int GraphCoordinatesLua(GraphLayer& layer, lua_State* L)
{
    const float x = static_cast<float>(luaL_checknumber(L, 2));
    const float y = static_cast<float>(luaL_checknumber(L, 3));
    const GraphDataStore* const store = layer.GetLastStore();
    if (!store)
        return luaL_error(L, "The graph layer has no store to map coordinates with");
    GraphRectTransformer transformer;
    if (ToWidget)
        transformer.SetDataToWidget(layer.GetEffectiveGeometry(), store->GetDataRect());
    else
        transformer.SetWidgetToData(layer.GetEffectiveGeometry(), store->GetDataRect());
    const SPM::V2d mapped = transformer.Transform(SPM::V2d(x, y));
    lua_pushnumber(L, mapped.x);
    lua_pushnumber(L, mapped.y);
    return 2;
}

int GraphAddStoreLua(GraphLayer& layer, lua_State* L)
{
    // The new store is not returned to the script; later AddPoint calls reach it because it is now
    // the last one.
    layer.AddStore(GraphNumberArgument(L, 2), GraphNumberArgument(L, 3), GraphNumberArgument(L, 4),
                   GraphNumberArgument(L, 5));
    return 0;
}

int GraphResetLua(GraphLayer& layer, lua_State* L)
{
    // The numbers are read before Reset runs, so a bad argument raises its error while the old
    // stores are still in place.
    const float x = GraphNumberArgument(L, 2);
    const float y = GraphNumberArgument(L, 3);
    const float w = GraphNumberArgument(L, 4);
    const float h = GraphNumberArgument(L, 5);
    layer.Reset(x, y, w, h);
    return 0;
}

} // namespace

void GraphRectTransformer::SetDataToWidget(const WidgetRect& widget, const GraphDataStore::DataRect& data)
{
    scaleX = static_cast<float>(widget.width - 1u) / data.width;
    // Negative because screen rows grow downwards while data y grows upwards.
    scaleY = -(static_cast<float>(widget.height - 1u) / data.height);
    offsetX = static_cast<float>(widget.x) - data.x * scaleX;
    // The bottom row, summed in 64 bits before it becomes a float. Widget y 20 and height 51 with
    // data y 0 and height 100 give offset 70 and scale -0.5: data 100 lands on row 20.
    offsetY = static_cast<float>(int64_t(widget.y) + widget.height - 1) - scaleY * data.y;
}

// The inverse of SetDataToWidget, anchored at the top left pixel, which is data x and data y +
// height. With the x figures used there the scale is 0.05 and column 110 gives 5.5 back. Both
// widget sides must be at least two pixels, as the divisor is the size minus one.
void GraphRectTransformer::SetWidgetToData(const WidgetRect& widget, const GraphDataStore::DataRect& data)
{
    scaleX = data.width / static_cast<float>(widget.width - 1u);
    scaleY = -(data.height / static_cast<float>(widget.height - 1u));
    offsetX = data.x - static_cast<float>(widget.x) * scaleX;
    offsetY = (data.y + data.height) - scaleY * static_cast<float>(widget.y);
}

SPM::V2d GraphRectTransformer::Transform(const SPM::V2d& point) const
{
    const float x = scaleX * point.x;
    const float y = scaleY * point.y;
    return SPM::V2d(offsetX + x, offsetY + y);
}

uint32_t Brush::GetBrushThickness() const
{
    return static_cast<uint32_t>(std::lround(thickness));
}

void Painter::Begin()
{
    penDown = true;
}

// The first point after Begin sets the start without drawing; later ones draw from their
// predecessor. Halves round upwards, so 2.5 becomes 3 and -2.5 becomes -2. Neighbouring segments
// share the same rounded point and leave no gap.
void Painter::LineTo(const SPM::V2d& point)
{
    const SPM::V2d p(std::floor(point.x + 0.5f), std::floor(point.y + 0.5f));
    if (penDown) {
        if (hasCurrent)
            brush.DrawLine(current, p);
        hasCurrent = true;
    }
    // Kept with the pen up as well, but hasCurrent then stays false, so no segment starts from it.
    current = p;
}

void Painter::End()
{
    penDown = false;
    // Without this the next curve would be joined to the end of this one.
    hasCurrent = false;
}

// The painter stores just the reference here, so passing the unfinished layer is fine as long as
// the painter does not draw while being constructed.
GraphLayer::GraphLayer() : painter(*this) {}

GraphLayer::~GraphLayer()
{
    // Drops the pointers without deleting the stores, which belong to the collector.
    stores.clear();
    stores.shrink_to_fit();
}

void GraphLayer::ComputeWidth(uint32_t)
{
    // Asks for one pixel whatever is offered: curves have no size of their own, since Draw scales
    // them to the geometry the widget ends up with.
    SetClampedWidth(1);
}

void GraphLayer::ComputeHeight(uint32_t)
{
    SetClampedHeight(1);
}

GraphDataStore* GraphLayer::AddStore(float x, float y, float width, float height)
{
    GraphDataStore* const store = new GraphDataStore(x, y, width, height);
    stores.push_back(store);
    return store;
}

void GraphLayer::AddStore(GraphDataStore* store)
{
    // Null is kept out because Draw dereferences the entries unchecked.
    if (store)
        stores.push_back(store);
}

// Leaves exactly one store, empty and with the new range.
void GraphLayer::Reset(float x, float y, float width, float height)
{
    ClearStores();
    AddStore(x, y, width, height);
}

void GraphLayer::AddPoint(float x, float y)
{
    if (GraphDataStore* const store = GetLastStore())
        store->AddPoint(x, y);
}

void GraphLayer::ClearLastStore()
{
    if (GraphDataStore* const store = GetLastStore())
        store->ClearPoints();
}

void GraphLayer::RemoveLastPoint()
{
    if (GraphDataStore* const store = GetLastStore())
        store->RemoveLastPoint();
}

// The setter of the XML property "random": false does nothing, and true adds one more store on
// each call.
void GraphLayer::AddRandomStore(bool add)
{
    if (!add)
        return;
    GraphDataStore* const store = AddStore(0.5f, -10.0f, 5.0f, 210.0f);
    SYS::RndGenerator& random = SYS::GetRndGenerator();
    // x runs from 0.5 at i = 0 to 5.5 at i = 100, exactly the store's x range.
    for (int i = 0; i <= 100; ++i)
        store->AddPoint(static_cast<float>(i * 5.0 / 100.0 + 0.5), static_cast<float>(random.Rand(200)));
}

void GraphLayer::Draw()
{
    if (GetBrushThickness() == 0)
        return;
    const WidgetRect geometry = GetEffectiveGeometry();
    // Stores are drawn in the order they were added, so later curves cover earlier ones.
    for (const GraphDataStore* const store : stores) {
        GraphRectTransformer transformer;
        transformer.SetDataToWidget(geometry, store->GetDataRect());
        painter.Begin();
        const auto& points = store->GetPoints();
        for (const SPM::V2d& point : points)
            painter.LineTo(transformer.Transform(point));
        // The closing segment goes back to the first point. With a single point it has zero length
        // and DrawLine drops it.
        if (closed && !points.empty())
            painter.LineTo(transformer.Transform(points.front()));
        painter.End();
    }
}

void GraphLayer::DrawLine(const SPM::V2d& from, const SPM::V2d& to)
{
    SPM::V2d p0 = from;
    SPM::V2d p1 = to;
    // Without a window handler the segment is drawn unshifted.
    if (const WindowHandler* const gui = WindowHandler::PeekInstance()) {
        const SPM::V2d shift(static_cast<float>(gui->GetDrawingOffsetX()), static_cast<float>(gui->GetDrawingOffsetY()));
        p0 = SPM::V2d(p0.x + shift.x, p0.y + shift.y);
        p1 = SPM::V2d(p1.x + shift.x, p1.y + shift.y);
    }
    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A zero-length or non-finite segment has no band to draw.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    const uint32_t colour = GetCurrentColor();
    const float width = GetThickness();
    // Comes before the transparency test, so a textured line is handed over even when the colour's
    // alpha is 0.
    if (const Texture* const texture = GetCurrentTexture()) {
        texture->RenderLine(p0, p1, width, colour);
        return;
    }
    // A transparent band shows nothing.
    if ((colour >> 24) == 0)
        return;
    // (a, b) is half the width laid across the line. From (0,0) to (10,0) with width 2, k is 0.2,
    // a is 0 and b is 1, so the band covers y from -1 to 1.
    const float k = width / length;
    const float a = k * 0.5f * dy;
    const float b = k * 0.5f * dx;
    DPY::Immediate2dQuad quad;
    // Corners 0 and 1 lie at the start, 2 and 3 at the end, with matching sides in matching order.
    quad.SetCorner(0, SPM::V2d(p0.x - a, p0.y + b));
    quad.SetCorner(1, SPM::V2d(p0.x + a, p0.y - b));
    quad.SetCorner(2, SPM::V2d(p1.x - a, p1.y + b));
    quad.SetCorner(3, SPM::V2d(p1.x + a, p1.y - b));
    quad.SetColour(colour);
    RenderParameters::Submit(quad);
}

void GraphLayer::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    // The widget's methods, not the frame's.
    Widget::RegisterClassLuaMethods(methods);
    LuaMethods::Register(methods, "Clear", &GraphLayer::ClearStores);
    LuaMethods::Register(methods, "ClearStores", &GraphLayer::ClearStores);
    // The raw functions read the Lua stack themselves. AddStore and its overload need that, and so
    // do the coordinate calls, which return two values.
    LuaMethods::RegisterRaw<GraphLayer>(methods, "AddStore", &GraphAddStoreLua);
    LuaMethods::RegisterRaw<GraphLayer>(methods, "Reset", &GraphResetLua);
    LuaMethods::Register(methods, "AddPoint", &GraphLayer::AddPoint);
    LuaMethods::Register(methods, "ClearLastStore", &GraphLayer::ClearLastStore);
    LuaMethods::Register(methods, "RemoveLastPoint", &GraphLayer::RemoveLastPoint);
    LuaMethods::RegisterRaw<GraphLayer>(methods, "SetBrushThickness", &GraphSetBrushThicknessLua);
    LuaMethods::Register(methods, "SetClosed", &GraphLayer::SetClosed);
    LuaMethods::RegisterRaw<GraphLayer>(methods, "WidgetToGraphCoord", &GraphCoordinatesLua<false>);
    LuaMethods::RegisterRaw<GraphLayer>(methods, "GraphCoordToWidget", &GraphCoordinatesLua<true>);
}

void GraphLayer::RegisterXMLProperties()
{
    // Set on the first call, so that repeated calls do not add the properties again.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    using namespace Registration;
    using G = GraphLayer;
    GraphFactory& factory = *GraphFactory::Instance();
    using RandomPolicy = GuiBasePropertyPolicy<G, bool, &G::AddRandomStore, &G::Dummy, eBoolKind>;
    // Dummy reads back as false, because a random store is not remembered as such once added.
    factory.AddProperty<G>("random", &RandomPolicy::SetByXml, &RandomPolicy::WriteToXml);
    using ThicknessPolicy =
        GuiBasePropertyPolicy<G, uint32_t, &G::SetBrushThickness, &G::GetBrushThickness, eNumberKind,
                              GuiBasePropertyStringPolicy<G, uint32_t, &G::SetBrushThickness, &G::GetBrushThickness,
                                                          GraphThicknessConversion>>;
    factory.AddProperty<G>("thickness", &ThicknessPolicy::SetByXml, &ThicknessPolicy::WriteToXml);
    using ClosedPolicy = GuiBasePropertyPolicy<G, bool, &G::SetClosed, &G::IsClosed, eBoolKind>;
    factory.AddProperty<G>("closed", &ClosedPolicy::SetByXml, &ClosedPolicy::WriteToXml);
}

} // namespace GUI
