/*
 * Places marker widgets on a square level map and keeps the map frame's centre and zoom in step
 * with them. Bind ties the object to a script table and has to come before InitC, which uses the
 * type read there. The map file then gives the corner and axes that turn world x and z into
 * pixels. From there UpdatePositions drives the work: it settles the centre, then has each record
 * placed, shown or hidden, and turned if it is oriented. Zoom changes pass through ChangeZoom,
 * which runs an update at once and hands the new value to the script.
 */
#include "meridel/src/Minimap.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/spm/MathsXml.h"
#include "library/dev/src/spm/V2d.h"
#include "meridel/src/MeridelLog.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace Meridel {

namespace {

const double kRadiansToDegrees = 57.29577951308232;

// With a unit axis and scale at 1 / side, this is the share of the quad's side covered by the
// offset: 50 units along a side of 200 give 0.25.
float MapFraction(const SPM::V3d& axis, const SPM::V3d& offset, float scale)
{
    return SPM::V3d::Dot(axis, offset) * scale;
}

// Scripts give sizes and limits as numbers; negative or NaN ones are 0.
uint32_t TruncateToUnsigned(double value)
{
    // The negated test also catches NaN, for which value > 0.0 is false.
    if (!(value > 0.0))
        return 0;
    // Converting a double that does not fit is undefined, so large values stop at the 32-bit
    // maximum.
    if (value >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(value);
}

} // namespace

Minimap::~Minimap()
{
    zoomSaver.reset();
    // Scripts can hold the table longer than the map lives; clearing the field cuts their link to
    // it. This has to come before the Reset below lets go of the table.
    if (table.IsTable())
        table.SetNil("__object");
    table.Reset();
}

void Minimap::Reset()
{
    mapWidget = nullptr;
    zoomInButton = nullptr;
    zoomOutButton = nullptr;
    objects.clear();
}

void Minimap::Bind(const LuaPlus::LuaObject& value)
{
    table = value;
    if (!table.IsTable())
        return;
    LuaPlus::BindObject(table, this);
    RegisterLuaMethods();
    // SaveZoom is looked up once, here: a function put in the table later is not the one
    // ChangeZoom calls.
    zoomSaver.reset(new LuaPlus::LuaObject(table["SaveZoom"]));
    bool isCentred = false;
    LUA::GetTableField(isCentred, "_centered", table);
    centred = isCentred;
    std::string kind;
    LUA::GetTableField(kind, "_type", table);
    type = kind;
    zoom = 0.0f;
}

void Minimap::RegisterLuaMethods()
{
    table.RegisterObjectDirect("InitC", this, &Minimap::InitC);
    table.RegisterObjectDirect("AddObjectC", this, &Minimap::LuaAddObject);
    table.RegisterObjectDirect("RemoveObjectC", this, &Minimap::RemoveObject);
    table.RegisterObjectDirect("UpdatePositions", this, &Minimap::UpdatePositions);
    table.RegisterObjectDirect("IncreaseZoom", this, &Minimap::IncreaseZoom);
    table.RegisterObjectDirect("DecreaseZoom", this, &Minimap::DecreaseZoom);
    table.RegisterObjectDirect("UpdateZoomButtonsEnable", this, &Minimap::UpdateZoomButtonsEnable);
    table.RegisterObjectDirect("GetObjectGroup", this, &Minimap::GetObjectGroup);
    table.RegisterObjectDirect("SetObjectGroup", this, &Minimap::SetObjectGroup);
    table.RegisterObjectFunctor("GetObjectAgent", &Minimap::LuaGetObjectAgent);
    table.RegisterObjectFunctor("GetObjectWidget", &Minimap::LuaGetObjectWidget);
    table.RegisterObjectDirect("SetObjectSize", this, &Minimap::SetObjectSize);
    table.RegisterObjectDirect("SetRoundShape", this, &Minimap::SetRoundShape);
    table.RegisterObjectDirect("HideShow", this, &Minimap::HideShow);
    table.RegisterObjectDirect("LoadFromXML", this, &Minimap::LoadFromXML);
    table.RegisterObjectDirect("RegisterWidgets", this, &Minimap::LuaRegisterWidgets);
    table.RegisterObjectDirect("SetUpdatePeriod", this, &Minimap::SetUpdatePeriod);
}

void Minimap::InitC()
{
    std::string name;
    LUA::GetTableField(name, "_levelname", table);
    levelName = name;
    bool zoomButtons = false;
    LUA::GetTableField(zoomButtons, "_haszoombuttons", table);
    hasZoomButtons = zoomButtons;
    // The shape goes back to square here, so SetRoundShape has to be called after InitC.
    roundShape = false;
    // A map of type "mega" starts hidden, and UpdatePositions does nothing for it until
    // HideShow(true).
    shown = type != "mega";
    float startZoom = 0.0f;
    LUA::GetTableField(startZoom, "_zoom", table);
    zoom = startZoom;
    const LuaPlus::LuaObject conf = table.IsTable() ? table["_conf"] : LuaPlus::LuaObject();
    float step = 0.0f;
    float lowest = 0.0f;
    float highest = 0.0f;
    if (conf.IsTable()) {
        LUA::GetTableField(step, "zoomStep", conf);
        LUA::GetTableField(lowest, "minZoom", conf);
        LUA::GetTableField(highest, "maxZoom", conf);
    }
    zoomStep = step;
    // The limits lose their fraction: a maxZoom of 3.5 lets the zoom reach 3 and no more.
    minZoom = TruncateToUnsigned(lowest);
    maxZoom = TruncateToUnsigned(highest);
}

Minimap::Object* Minimap::Find(const std::string& id)
{
    const auto found = objects.find(SYS::Symbol::FromString(id));
    return found == objects.end() ? nullptr : &found->second;
}

const Minimap::Object* Minimap::FindObject(const std::string& id) const
{
    const auto found = objects.find(SYS::Symbol::FromString(id));
    return found == objects.end() ? nullptr : &found->second;
}

bool Minimap::AddObject(const std::string& id, LSD::Element* element, GUI::Widget* widget, const std::string& group,
                        bool oriented, bool /*isShown: the next update decides*/)
{
    // Every update places the element's marker: a record without either
    // would be used blind.
    if (!element || !widget) {
        SYS_LOG_WARN(Logger(), "Minimap", "Minimap object %s refused: it needs an element and a widget", id.c_str());
        return false;
    }
    Object object;
    // Both pointers are borrowed and later used without a check, so the record has to be removed
    // before either object is destroyed.
    object.element = element;
    object.widget = widget;
    object.group = group;
    object.oriented = oriented;
    // Hidden until an update has placed it: the next update shows it where
    // it fits. A record that said "shown" for a widget an earlier record had
    // hidden left that marker hidden for good, and one shown blindly stood
    // off the map until its next update.
    object.shown = false;
    const auto* const physic = dynamic_cast<LSD::PhysicElement*>(element);
    // Read once: OrientMarker goes by this flag, so a body gained later is not used until the
    // object is added again.
    object.hasPhysicBody = physic && physic->HasPhysic();
    // emplace keeps an existing record, so a second add with the same id returns false. The widget
    // is hidden only after this test, which leaves a marker already on the map undisturbed.
    if (!objects.emplace(SYS::Symbol::FromString(id), object).second)
        return false;
    widget->SetVisible(false);
    return true;
}

bool Minimap::RemoveObject(const std::string& id)
{
    // Only the record goes; the widget keeps its last place and visibility, so hiding the marker
    // is up to the caller.
    return objects.erase(SYS::Symbol::FromString(id)) > 0;
}

std::string Minimap::GetObjectGroup(const std::string& id) const
{
    const Object* const object = FindObject(id);
    return object ? object->group : std::string();
}

void Minimap::SetObjectGroup(const std::string& id, const std::string& group)
{
    if (Object* const object = Find(id))
        object->group = group;
}

void Minimap::SetObjectSize(const std::string& id, double width, double height)
{
    if (Object* const object = Find(id)) {
        // This size only centres the marker on its point; the fit test uses the widget's own size.
        // Until it is set, both values are 0 and the marker's top-left corner sits on the point.
        object->width = TruncateToUnsigned(width);
        object->height = TruncateToUnsigned(height);
    }
}

void Minimap::RegisterWidgets(GUI::Widget* map, GUI::Widget* zoomIn, GUI::Widget* zoomOut)
{
    mapWidget = dynamic_cast<GUI::Frame*>(map);
    zoomInButton = zoomIn;
    zoomOutButton = zoomOut;
}

bool Minimap::SetUpdatePeriod(double period)
{
    // Zero, negative and NaN periods turn the timer off, and a shown map then updates on each
    // call.
    periodic = period > 0.0;
    updatePeriod = periodic ? period : 0.0;
    return periodic;
}

bool Minimap::LoadFromXML(const std::string& name, double size)
{
    const std::string path = "Levels/" + name + ".mnp";
    if (!SYS::MultiFileSystem::Instance().Exists(path)) {
        SYS_LOG_ERROR(Logger(), "Minimap", "map file %s not found on disk", path.c_str());
        return false;
    }
    SYS_LOG_INFO(Logger(), "Minimap", "Loading map file %s ", path.c_str());
    SPM::V3d vertices[4];
    try {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlFromFileSystem(path));
        const XML::Element* const root = document ? document->GetRoot() : nullptr;
        if (!root)
            return false;
        std::string formatText;
        double format = 0.0;
        if (root->GetAttribute("format", formatText)) {
            char* end = nullptr;
            const double value = std::strtod(formatText.c_str(), &end);
            // Text that does not start with a number leaves end where it was, and format stays 0
            // as if the attribute were absent.
            if (end != formatText.c_str())
                format = value;
        }
        const XML::Element* parent = root;
        // Files with a positive format keep the vertices inside a quad element, the others
        // directly under the root.
        if (format > 0.0) {
            parent = root->FindChild("quad");
        } else {
            SYS_LOG_INFO(Logger(), "Minimap", "Minimap file is not up to date, please re-export : %s", path.c_str());
        }
        const XML::Element* vertex = parent ? parent->FindChild("vertex") : nullptr;
        for (int i = 0; i < 4 && vertex; ++i, vertex = vertex->FindNextSibling("vertex")) {
            if (const XML::Element* const position = vertex->FindChild("pos"))
                SPM::ReadV3dFromXML(position, vertices[i]);
        }
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(Logger(), "Minimap", "Error when loading Minimap file : %s", error.what());
        return false;
    }
    // A failed load returns before this point and keeps the previous scaling. Vertex order
    // matters: the first is the corner both axes start from, the second ends the U side, the third
    // the V side. A quad that is not square is logged but still counts as loaded.
    SetupScaling(TruncateToUnsigned(size), vertices[0], vertices[1], vertices[2]);
    return true;
}

bool Minimap::SetupScaling(uint32_t size, const SPM::V3d& a, const SPM::V3d& b, const SPM::V3d& c)
{
    mapSize = size;
    origin = a;
    axisU = b - a;
    axisV = c - a;
    // The frame of a map that is not centred gets its centre only here, so RegisterWidgets has to
    // come before the map is loaded.
    if (!centred) {
        // b and c are opposite corners, so their midpoint is the middle of the quad: (200, 0, 0)
        // and (0, 0, 200) give (100, 0, 100).
        centre = (b + c) * 0.5f;
        if (mapWidget)
            mapWidget->SetCenter(SPM::V2d(0.5f, 0.5f));
    }
    // This makes the axes unit vectors, which MapFraction, PixelOffset and OrientMarker count on.
    const float lengthU = axisU.NormalizeAndGetLength();
    const float lengthV = axisV.NormalizeAndGetLength();
    scale = 1.0f / lengthU;
    pixelFactor = scale * static_cast<float>(size);
    // The sides may differ by one part in a thousand: 0.2 for a side of 200. U's length serves for
    // both axes either way.
    if (std::fabs(lengthU - lengthV) > lengthU / 1000.0f) {
        SYS_LOG_ERROR(Logger(), "Minimap", "The quad is not a square : %.3f * %.3f", lengthU, lengthV);
        return false;
    }
    return true;
}

SPM::V3d Minimap::PixelOffset(const SPM::V3d& offset) const
{
    // Height is dropped before the offset is split along the axes. At zoom 2 with a pixelFactor of
    // 0.5, 40 units along axisU give x = 40 pixels.
    const SPM::V3d flat = SPM::V3d(offset.x, 0.0f, offset.z) * (zoom * pixelFactor);
    return SPM::V3d(SPM::V3d::Dot(axisU, flat), SPM::V3d::Dot(axisV, flat), 0.0f);
}

void Minimap::UpdatePositions(double elapsedTime)
{
    if (!shown || levelName.empty())
        return;
    if (periodic) {
        elapsed += elapsedTime;
        if (elapsed < updatePeriod)
            return;
        // The remainder carries over. With a period of 0.5, steps of 0.4 and 0.2 reach 0.6: one
        // update runs and 0.1 stays. A single step of 1.3 also runs one update and keeps 0.3.
        elapsed = std::fmod(elapsed, updatePeriod);
    }
    if (centred) {
        // A centred map follows the record whose id is "self"; without it no marker is updated.
        Object* const self = Find("self");
        if (!self)
            return;
        centre = self->element->GetWorldPosition();
        if (mapWidget) {
            const SPM::V3d d(centre.x - origin.x, 0.0f, centre.z - origin.z);
            mapWidget->SetCenter(SPM::V2d(MapFraction(axisU, d, scale), MapFraction(axisV, d, scale)));
        }
    }
    for (auto& entry : objects)
        UpdateObject(entry.second);
}

bool Minimap::IsMarkerVisible(const SPM::V3d& position, float px, float py, int64_t left, int64_t top,
                              GUI::Widget& widget) const
{
    if (position.x == 0.0f && position.y == 0.0f)
        return false;
    const int64_t w = widget.GetWidth();
    const int64_t h = widget.GetHeight();
    const int64_t size = mapSize;
    if (roundShape) {
        // Signed: an unsigned bound wraps for maps under twice the margin and
        // would show every marker.
        const int64_t bound = (size * size) / 4 - int64_t(margin) * margin;
        // The marker's half diagonal, squared, is added to its squared distance from the middle.
        // On a map of 200 the bound is 10000 - 1225 = 8775; a 16 by 16 marker adds 128, so it
        // shows up to just under 93 pixels out.
        const double distance = double(px) * px + double(py) * py + double((w * w) / 4 + (h * h) / 4);
        return distance < double(bound);
    }
    // The whole widget has to fit: on a 200 pixel map one 16 pixels wide shows at left = 184 but
    // not at 185.
    return 0 <= left && left + w <= size && 0 <= top && top + h <= size;
}

void Minimap::UpdateObject(Object& object)
{
    const SPM::V3d position = object.element->GetWorldPosition();
    const SPM::V3d pixel = PixelOffset(position - centre);
    // Middle of the map plus offset, less half the marker: 128 + 40 - 8 = 160 for a map of 256 and
    // a width of 16.
    const float left = float(mapSize >> 1) + pixel.x - float(object.width >> 1);
    const float top = float(mapSize >> 1) + pixel.y - float(object.height >> 1);
    // A degenerate quad gives no usable pixel: such markers stay hidden.
    const bool placeable = std::fabs(left) < 1e9f && std::fabs(top) < 1e9f;
    // The 1e9 limit also keeps the later cast to int32_t in range. This cast cuts toward zero, so
    // a left of -0.5 becomes 0 and still fits.
    const int64_t leftPixel = placeable ? static_cast<int64_t>(left) : 0;
    const int64_t topPixel = placeable ? static_cast<int64_t>(top) : 0;
    const bool visible =
        placeable && IsMarkerVisible(position, pixel.x, pixel.y, leftPixel, topPixel, *object.widget);
    // The widget is told only of changes, so shown has to mirror its real state; a change made to
    // it elsewhere goes unnoticed here.
    if (visible != object.shown) {
        object.shown = visible;
        object.widget->SetVisible(visible);
    }
    if (!visible)
        return;
    object.widget->SetPosition(static_cast<int32_t>(leftPixel), static_cast<int32_t>(topPixel));
    object.widget->MarkAsDirtyUpToRoot();
    if (object.oriented)
        OrientMarker(object);
}

void Minimap::OrientMarker(Object& object)
{
    SPM::V3d direction;
    const auto* const physic = dynamic_cast<LSD::PhysicElement*>(object.element);
    if (object.hasPhysicBody && physic)
        direction = physic->GetPhysicAxisZ();
    else
        direction = object.element->GetTransform().GetLocalMatrix().at;
    if (direction.y != 0.0f) {
        direction.y = 0.0f;
        direction.NormalizeOrZero();
    }
    // The angle is measured from axisV: acos gives 0 to 180 degrees and the sign of the U part
    // picks the side. A direction along axisU gives 90, the opposite one -90. The clamp absorbs
    // rounding, since a dot product slightly above 1 would make acos return NaN.
    double angle = std::acos(std::clamp(double(SPM::V3d::Dot(axisV, direction)), -1.0, 1.0));
    if (SPM::V3d::Dot(axisU, direction) < 0.0f)
        angle = -angle;
    if (auto* const frame = dynamic_cast<GUI::Frame*>(object.widget))
        frame->SetAngle(static_cast<float>(angle * kRadiansToDegrees));
}

void Minimap::ChangeZoom(float value)
{
    if (!hasZoomButtons || value == zoom)
        return;
    // A step past a limit is refused, not shortened: at zoom 3.5 with a step of 1 and a maxZoom of
    // 4, the zoom stays at 3.5.
    if (value < float(minZoom) || value > float(maxZoom))
        return;
    zoom = value;
    if (mapWidget)
        mapWidget->SetZoom(value);
    UpdateZoomButtonsEnable();
    // Passing a whole period gets through the timer at once, and fmod then puts the elapsed time
    // back: with a period of 0.5, 0.2 becomes 0.7 and then 0.2 again.
    UpdatePositions(updatePeriod);
    // Called last, when zoom, frame and buttons already agree, with the table as first argument as
    // in a colon call.
    LuaPlus::LuaFunction<void>(zoomSaver ? *zoomSaver : LuaPlus::LuaObject())(table, value);
}

void Minimap::UpdateZoomButtonsEnable()
{
    if (!hasZoomButtons)
        return;
    if (zoomInButton)
        zoomInButton->SetEnabled(zoom < float(maxZoom));
    if (zoomOutButton)
        zoomOutButton->SetEnabled(float(minZoom) < zoom);
}

int Minimap::LuaGetObjectAgent(lua_State* L)
{
    // Index 1 is the table the method was called on, so the id is at 2. An argument that is
    // neither a string nor a number gives null and is handled like an unknown id.
    const char* const id = lua_tostring(L, 2);
    const Object* const object = id ? FindObject(id) : nullptr;
    LSD::LuaPushElement(L, object ? object->element : nullptr);
    return 1;
}

int Minimap::LuaGetObjectWidget(lua_State* L)
{
    const char* const id = lua_tostring(L, 2);
    const Object* const object = id ? FindObject(id) : nullptr;
    GUI::PushWidgetToLua(L, object ? object->widget : nullptr);
    return 1;
}

bool Minimap::LuaAddObject(std::string id, LSD::Element* element, LuaPlus::LuaObject widget, std::string group,
                           bool oriented, bool isShown)
{
    return AddObject(id, element, GUI::GetWidgetFromLua(widget), group, oriented, isShown);
}

void Minimap::LuaRegisterWidgets(LuaPlus::LuaObject map, LuaPlus::LuaObject zoomIn, LuaPlus::LuaObject zoomOut)
{
    RegisterWidgets(GUI::GetWidgetFromLua(map), GUI::GetWidgetFromLua(zoomIn), GUI::GetWidgetFromLua(zoomOut));
}

} // namespace Meridel
