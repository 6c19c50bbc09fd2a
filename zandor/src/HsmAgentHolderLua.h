#pragma once

#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/spm/V3d.h"

struct lua_State;
namespace LSD { class Element; }
namespace PHY { class Element; }

namespace Zandor {

class AvatarMarkerComponent;
class HsmGhost;

// The Lua table of a ball-game agent. With an element, keys missing from the
// agent's table are looked up in the element's: plain values as they are,
// functions through the global "lsdFunctionAdapter"(agent table, function).
class HsmAgentHolderLua : public HSM::HsmAgentHolderLua
{
public:
    // The element is not owned.
    HsmAgentHolderLua(HSM::HsmAgent* agent, LSD::Element* element);

    void RegisterMethods(LuaPlus::LuaObject& table) override;
    // The base's table, then the element fallback.
    virtual void CreateLuaObject(LuaPlus::LuaState* state);

    LSD::Element* GetElement() const { return element; }
    // For an element the level deleted first.
    void ForgetElement() { element = nullptr; }

private:
    static int IndexFallback(lua_State* L);

    LSD::Element* element;
};

// Tells "ZandorInst".SetReferee(ZandorInst, nil) when it goes.
class HsmRefereeHolderLua : public HsmAgentHolderLua
{
public:
    using HsmAgentHolderLua::HsmAgentHolderLua;
    ~HsmRefereeHolderLua() override;
};

// Masters and AI masters: the tick period.
class HsmPeriodicTickHolderLua : public HsmAgentHolderLua
{
public:
    using HsmAgentHolderLua::HsmAgentHolderLua;
    void RegisterMethods(LuaPlus::LuaObject& table) override;
};

// A player's handle for the scripts: animation, place, repulsion data.
class HsmGhostHolderLua : public HsmAgentHolderLua
{
public:
    using HsmAgentHolderLua::HsmAgentHolderLua;
    void RegisterMethods(LuaPlus::LuaObject& table) override;

private:
    HsmGhost* GetGhost() const;
    PHY::Element* GetBody() const;
    // Row 0 right, 1 up, 2 at of the body's matrix, updated from its root
    // actor first.
    SPM::V3d GetUpdatedAxis(int row) const;
    // The player element's "AvatarMarker" component; null without one.
    AvatarMarkerComponent* GetMarkers() const;
    void CreateMarkersLua(lua_State* L);
    void SetMarkerParametersLua(lua_State* L);
    template <void (AvatarMarkerComponent::*Method)(bool)>
    static int MarkerFlag(HsmGhostHolderLua& holder, lua_State* L);
    template <void (AvatarMarkerComponent::*Method)()>
    static int MarkerCall(HsmGhostHolderLua& holder, lua_State* L);
};

} // namespace Zandor
