/*
 * Gives a player's element its head look-at angles, matrix blending, aura and Lua methods, and
 * ties it to its ghost agent. The look-at compares the animated neck and the direction to the
 * target with the element's own axes, then applies limits that scripts can set. Scripts reach
 * these through functors that first check that the element really is an Agent. The choice between
 * outline and aura effect rests on one display test shared by all elements.
 */
#include "zandor/src/Agent.h"

#include <cmath>

#include <lua.hpp>

#include "library/dev/src/gaf/GraphicOption.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/spm/Quat.h"
#include "zandor/src/AgentDispatcher.h"
#include "zandor/src/HsmAgentHolderLua.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/LuaArguments.h"

namespace Zandor {

namespace {

// Scales radians so that a quarter turn is 1: π/2 × 0.63661975 ≈ 1.
constexpr double kTwoOverPi = 0.63661975;
const char* const kNeckHotPoint = "_JT_DRV_neck_Base";
const char* const kAuraEffect = "Player_Aura_A.vfa";

Agent::ShadingSupport shadingSupport = &GAF::GraphicOption::DoesSupportShadingEffect;

// A vector shorter than 0.01 (squared, 0.0001) becomes zero, which avoids dividing by a length
// near zero.
SPM::V3d NormaliseOrZero(const SPM::V3d& v)
{
    const float lengthSq = v.GetSquaredLength();
    return lengthSq < 0.0001f ? SPM::V3d(0.0f, 0.0f, 0.0f) : v * (1.0f / std::sqrt(lengthSq));
}

// The angle from u to w about the unit axis, in radians.
double SignedAngle(const SPM::V3d& axis, const SPM::V3d& u, const SPM::V3d& w)
{
    // Removes the part along the axis, so only the turn about it is measured; this needs an axis
    // of length 1.
    const SPM::V3d uu = NormaliseOrZero(u - axis * SPM::V3d::Dot(u, axis));
    const SPM::V3d ww = NormaliseOrZero(w - axis * SPM::V3d::Dot(w, axis));
    const SPM::V3d cross = SPM::V3d::Cross(uu, ww);
    const float crossSq = cross.GetSquaredLength();
    double s = crossSq < 0.0001f ? 0.0 : std::sqrt(crossSq);
    const SPM::V3d n = NormaliseOrZero(cross);
    // The cross product points along the axis for a positive turn and against it for a negative
    // one. About z, x to y gives +π/2 and y to x gives -π/2.
    if (std::fabs(n.x - axis.x) >= 1e-5f || std::fabs(n.y - axis.y) >= 1e-5f || std::fabs(n.z - axis.z) >= 1e-5f)
        s = -s;
    double c = SPM::V3d::Dot(uu, ww);
    // Rounding can carry the dot product just past ±1, where acos would give NaN.
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    const double angle = std::acos(c);
    return s >= 0.0 ? angle : -angle;
}

Agent& AgentOf(LSD::Element& element)
{
    auto* const agent = dynamic_cast<Agent*>(&element);
    if (!agent)
        LuaPlus::ThrowObjectExpected(1, LuaPlus::KindOf<Agent>().Name(), "another element");
    return *agent;
}

SPM::Mtx4x3 MatrixArgument(lua_State* L, int index)
{
    CheckLuaTable(L, index);
    return LUA::GetMtx4x3(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), index));
}

} // namespace

Agent::~Agent()
{
    // The ghost can outlive this element, so both its holder and the ghost itself must drop their
    // pointers to it.
    if (hsmAgent) {
        if (auto* const holder = dynamic_cast<HsmAgentHolderLua*>(hsmAgent->GetHsmHolder()))
            holder->ForgetElement();
        hsmAgent->SetPlayerElement(nullptr);
    }
}

HsmGhost* Agent::CreateHsmGhost(AgentDispatcher& dispatcher, Factory& factory, LuaPlus::LuaState* state)
{
    HSM::HsmAgentHolderLua* const holder =
        dispatcher.CreateAgent(AgentDispatcher::Kind::kGhost, GetName(), this, factory, state);
    // Null both when no holder was created and when its agent is not a ghost.
    return holder ? dynamic_cast<HsmGhost*>(holder->GetAgent()) : nullptr;
}

LuaPlus::LuaObject Agent::CreateLuaObject(LuaPlus::LuaObject& parent)
{
    pathfinder.CreateLuaObject(parent.GetState());
    return LSD::Agent::CreateLuaObject(parent);
}

Agent::HeadAngles Agent::ComputeHeadIkLookAtPos(const SPM::V3d& target) const
{
    SPM::Mtx4x3 neck = SPM::Mtx4x3::Identity();
    // On failure the matrix is reset, so nothing a failed lookup may have written is used.
    if (!GetHotPoint(kNeckHotPoint, neck))
        neck = SPM::Mtx4x3::Identity();
    const SPM::V3d d = target - neck.pos;
    const SPM::Mtx4x3 own = const_cast<Agent*>(this)->GetTransform().GetLocalMatrix();
    const SPM::V3d up = own.up;
    const SPM::V3d at = own.at;
    const SPM::V3d side = SPM::V3d::Cross(at, up);

    const double g = SignedAngle(side, neck.up, up);
    const double h = SignedAngle(side, d, at);
    // With the neck aligned to the body g is 0, and a target 45° above forward gives h = -π/4,
    // hence a pitch of 0.5.
    double pitch = (g - h) * kTwoOverPi;
    // The limits act differently: below minPitch the head returns to the level look, which is what
    // h = 0 gives, while above maxPitch it is held at the limit.
    if (pitch < minPitch)
        pitch = g * kTwoOverPi;
    else if (pitch > maxPitch)
        pitch = maxPitch;

    const double m = SignedAngle(up, neck.at, at);
    const double k = SignedAngle(up, d, at);
    double yaw = (k - m) * kTwoOverPi;
    // Two steps: with the defaults 1 and 0.3, a yaw of 1.2 is held at 1, while 1.4 gives up on the
    // target and looks straight ahead. The pitch goes level in both cases.
    if (std::fabs(yaw) > maxYaw + yawMargin) {
        yaw = -m * kTwoOverPi;
        pitch = g * kTwoOverPi;
    } else if (std::fabs(yaw) > maxYaw) {
        yaw = yaw >= 0.0 ? 1.0 : -1.0;
        pitch = g * kTwoOverPi;
    }
    return {yaw, pitch};
}

void Agent::SetHeadIKParameters(double minPitchValue, double maxPitchValue, double maxYawValue, double yawMarginValue)
{
    minPitch = minPitchValue;
    maxPitch = maxPitchValue;
    maxYaw = maxYawValue;
    yawMargin = yawMarginValue;
}

SPM::Mtx4x3 Agent::SlerpMatrix(const SPM::Mtx4x3& a, const SPM::Mtx4x3& b, double t)
{
    SPM::Quat from;
    SPM::Quat to;
    from.SetFromMatrix(a);
    to.SetFromMatrix(b);
    const auto f = static_cast<float>(t);
    SPM::Mtx4x3 result = SPM::Mtx4x3::Identity();
    static_cast<SPM::Mtx3&>(result) = SPM::Quat::Slerp(from, to, f).GetMatrix();
    // The rotation follows the quaternions, but the position moves in a straight line: x from 0 to
    // 8 at t = 0.25 gives 2. t is not clamped here.
    result.pos = a.pos + (b.pos - a.pos) * f;
    return result;
}

void Agent::SetShadingSupport(ShadingSupport test)
{
    // Null brings back the display's own test, so the pointer can be called without a check.
    shadingSupport = test ? test : &GAF::GraphicOption::DoesSupportShadingEffect;
}

void Agent::SetAura(LSD::Element* element, bool on)
{
    if (!element)
        return;
    // Switching off undoes only the path chosen now, so the test must answer the same as when the
    // aura was switched on.
    if (shadingSupport())
        element->SetAttribute(LSD::Key::IsOutlined, on ? 1.0 : 0.0);
    else if (on)
        element->PlayEffect(kAuraEffect);
    else
        element->StopEffect(kAuraEffect);
}

void Agent::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LSD::Agent::RegisterLuaMethods(table);
    // The functors take an LSD::Element, so AgentOf has to recover the Agent in each one. Index 1
    // is the element, and the script's arguments start at 2.
    LSD::Element* const self = this;
    table.RegisterObjectFunctor("ComputeHeadIkLookAtPos", self, +[](LSD::Element& element, lua_State* L) {
        Agent& agent = AgentOf(element);
        CheckLuaTable(L, 2);
        const HeadAngles angles =
            agent.ComputeHeadIkLookAtPos(LUA::ToV3d(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), 2)));
        lua_pushnumber(L, angles.yaw);
        lua_pushnumber(L, angles.pitch);
        return 2;
    });
    table.RegisterObjectFunctor("SlerpMatrix", self, +[](LSD::Element& element, lua_State* L) {
        AgentOf(element);
        const SPM::Mtx4x3 a = MatrixArgument(L, 2);
        const SPM::Mtx4x3 b = MatrixArgument(L, 3);
        // Without a fourth argument t is 1, which gives the second matrix's pose.
        const double t = lua_isnoneornil(L, 4) ? 1.0 : CheckLuaNumber(L, 4);
        LUA::PushMatrixTable(L, SlerpMatrix(a, b, t));
        return 1;
    });
    table.RegisterObjectFunctor("GetPathfinder", self, +[](LSD::Element& element, lua_State* L) {
        Agent& agent = AgentOf(element);
        // Scripts get nil as long as the pathfinder has no table; CreateLuaObject makes it.
        if (agent.pathfinder.GetLuaObject().IsTable())
            agent.pathfinder.GetLuaObject().Push(L);
        else
            lua_pushnil(L);
        return 1;
    });
    // Unchecked: a non-number reads as 0.
    table.RegisterObjectFunctor("SetHeadIKParameters", self, +[](LSD::Element& element, lua_State* L) {
        AgentOf(element).SetHeadIKParameters(lua_tonumber(L, 2), lua_tonumber(L, 3), lua_tonumber(L, 4),
                                             lua_tonumber(L, 5));
        return 0;
    });
}

} // namespace Zandor
