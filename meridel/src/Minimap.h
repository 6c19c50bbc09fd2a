/*
 * Holds the state that turns world positions into places on a square map. Bind and InitC fill in
 * the script's settings and SetupScaling the corner, axes and factors; each update then reads them
 * for the records in objects. Elements and widgets are raw pointers that the map does not own, so
 * a record has to go before what it points to does.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <lua.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Symbol.h"

namespace GUI {
class Frame;
class Widget;
} // namespace GUI

namespace LSD {
class Element;
}

namespace Meridel {

// A small map of the level with one marker widget per tracked object; the
// map is a frame whose zoom and texture centre it drives. Scripts drive it
// through the table it is bound to.
class Minimap : public virtual LuaPlus::Bound
{
public:
    struct Object
    {
        LSD::Element* element = nullptr;
        GUI::Widget* widget = nullptr;
        std::string group;
        uint32_t width = 0;
        uint32_t height = 0;
        bool oriented = false;
        bool shown = false;
        bool hasPhysicBody = false;
    };

    // Its square is taken from the squared radius in the round visibility test, so the circle does
    // not shrink by 35 pixels: on a 200 pixel map the radius goes from 100 to about 94.
    static const int32_t kMargin = 35;

    Minimap() = default;
    Minimap(const Minimap&) = delete;
    Minimap& operator=(const Minimap&) = delete;
    ~Minimap();

    // Forgets the widgets and the objects; the markers are left as they are.
    void Reset();
    void Bind(const LuaPlus::LuaObject& table);

    void InitC();
    bool AddObject(const std::string& id, LSD::Element* element, GUI::Widget* widget, const std::string& group,
                   bool oriented, bool shown);
    bool RemoveObject(const std::string& id);
    void UpdatePositions(double elapsedTime);
    void IncreaseZoom() { ChangeZoom(zoom + zoomStep); }
    void DecreaseZoom() { ChangeZoom(zoom - zoomStep); }
    void UpdateZoomButtonsEnable();
    std::string GetObjectGroup(const std::string& id) const;
    void SetObjectGroup(const std::string& id, const std::string& group);
    void SetObjectSize(const std::string& id, double width, double height);
    void SetRoundShape(bool value) { roundShape = value; }
    // Hiding only stops the updates; the frame and the markers stay as they are.
    void HideShow(bool value) { shown = value; }
    bool LoadFromXML(const std::string& levelName, double mapSize);
    void RegisterWidgets(GUI::Widget* map, GUI::Widget* zoomIn, GUI::Widget* zoomOut);
    bool SetUpdatePeriod(double period);
    // False when the quad is not a square; the scaling is set up anyway.
    bool SetupScaling(uint32_t size, const SPM::V3d& a, const SPM::V3d& b, const SPM::V3d& c);

    const Object* FindObject(const std::string& id) const;
    const LuaPlus::LuaObject& GetLuaObject() const { return table; }
    float GetZoom() const { return zoom; }
    double GetElapsed() const { return elapsed; }
    const SPM::V3d& GetCentre() const { return centre; }
    uint32_t GetMapSize() const { return mapSize; }
    bool IsShown() const { return shown; }
    GUI::Frame* GetMapWidget() const { return mapWidget; }

private:
    void ChangeZoom(float value);
    void UpdateObject(Object& object);
    bool IsMarkerVisible(const SPM::V3d& position, float px, float py, int64_t left, int64_t top,
                         GUI::Widget& widget) const;
    void OrientMarker(Object& object);
    SPM::V3d PixelOffset(const SPM::V3d& offset) const;
    Object* Find(const std::string& id);
    void RegisterLuaMethods();

    int LuaGetObjectAgent(lua_State* L);
    int LuaGetObjectWidget(lua_State* L);
    bool LuaAddObject(std::string id, LSD::Element* element, LuaPlus::LuaObject widget, std::string group,
                      bool oriented, bool shown);
    void LuaRegisterWidgets(LuaPlus::LuaObject map, LuaPlus::LuaObject zoomIn, LuaPlus::LuaObject zoomOut);

    // Null until Bind has been given a real table.
    std::unique_ptr<LuaPlus::LuaObject> zoomSaver;
    LuaPlus::LuaObject table;
    // Keyed by the symbol made from the script's id, so an id has at most one record.
    std::map<SYS::Symbol, Object> objects;
    float zoomStep = 0.0f;
    // Both limits are themselves allowed zoom values.
    uint32_t minZoom = 0;
    uint32_t maxZoom = 0;
    // Unit vectors along the two sides that meet at origin, once SetupScaling has run.
    SPM::V3d axisU;
    SPM::V3d axisV;
    SPM::V3d origin;
    // Pixels per world unit at zoom 1: a side of 512 on a 256 pixel map gives 0.5.
    float pixelFactor = 0.0f;
    // One over the length of the quad's U side.
    float scale = 0.0f;
    uint32_t mapSize = 0;
    int32_t margin = kMargin;
    float zoom = 0.0f;
    // Time gathered toward the next periodic update; it does not grow while periodic is false.
    double elapsed = 0.0;
    double updatePeriod = 0.0;
    // World point at the middle of the map: the middle of the quad, or the position of "self" on a
    // centred map.
    SPM::V3d centre;
    GUI::Widget* zoomInButton = nullptr;
    GUI::Widget* zoomOutButton = nullptr;
    GUI::Frame* mapWidget = nullptr;
    bool roundShape = false;
    bool centred = false;
    bool shown = false;
    bool hasZoomButtons = false;
    bool periodic = false;
    std::string levelName;
    std::string type;
};

} // namespace Meridel
