/*
 * Gives the scripts control over a skier by registering Lua methods that forward to his motion
 * model. A script calls a method on the element's table, the element is cast to a race skier, and
 * the call goes to the physics linked to him. That link is missing until the multiplayer physics
 * has set it up, which a script asks for with InitPhysics, so this call has to come before the
 * methods that need the model. Most methods raise an error without a physics, while a few return
 * no value. The destructor takes the skier out of the multiplayer physics again.
 */
#include "alpena/src/client/AlpenaAgent.h"

#include <stdexcept>
#include <string>

#include <lua.hpp>

#include "alpena/src/client/AlpenaGameEngine.h"
#include "alpena/src/client/AlpenaPhysics.h"
#include "alpena/src/client/MultiplayerPhysics.h"
#include "alpena/src/common/AlpenaLog.h"
#include "library/dev/src/lua/ScriptValues.h"

namespace Alpena {

namespace {

// Registration is typed on the base element, so the cast happens on each call. An element of
// another kind gives an exception that names it, not a null pointer for the caller to handle.
Agent& AgentOf(LSD::Element& element)
{
    auto* const agent = dynamic_cast<Agent*>(&element);
    if (!agent)
        throw std::runtime_error("not a skier element: " + element.GetName());
    return *agent;
}

// The methods that act on the model need one: a Lua error tells the script.
Physics& PhysicsOf(LSD::Element& element, const char* method)
{
    // The method's name is passed in just for the message, so the script's author can see which
    // call came too early.
    Agent& agent = AgentOf(element);
    if (!agent.GetPhysics())
        throw std::runtime_error(std::string(method) + ": skier " + agent.GetName() +
                                 " has no physics (InitPhysics first)");
    return *agent.GetPhysics();
}

// Typed skier methods; the object is the element's table.
template <class R, class... A>
void Method(LuaPlus::LuaObject& table, const char* name, R (*function)(LSD::Element&, A...))
{
    // The null pointer is there for its type; the element comes from the table at the call. R and
    // A are deduced from the function pointer and fix the types of the arguments and the result.
    table.RegisterObjectDirect(name, static_cast<LSD::Element*>(nullptr), function);
}

// For functions that push their own results and return how many there are. This lets them answer
// with no value at all, which a typed method with a fixed result cannot do.
void Raw(LuaPlus::LuaObject& table, const char* name, int (*function)(LSD::Element&, lua_State*))
{
    table.RegisterObjectFunctor(name, static_cast<LSD::Element*>(nullptr), function);
}

} // namespace

// SetPhysics clears the owner together with the physics, so a skier who was already unlinked skips
// the call.
Agent::~Agent()
{
    // The physics would go on stepping this element otherwise.
    if (physicsOwner)
        physicsOwner->RemovePlayerOf(*this);
}

void Agent::InitPhysics(std::uint32_t playerNumber)
{
    // The cast fails both when no engine runs and when the running one is not the ski race's.
    // Either way the script goes on and the skier stays without a physics.
    auto* const engine = dynamic_cast<GameEngine*>(GAF::GameEngine::GetCurrent());
    if (!engine) {
        SYS_LOG_ERROR(GetLogger(), "Element", "InitPhysics: no ski race engine runs for skier %s", GetName().c_str());
        return;
    }
    // The skier is handed over by name, not by pointer, so the name must be the one the level
    // knows him by.
    engine->GetMultiplayerPhysics().InitPlayer(playerNumber, GetName());
}

void Agent::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    // The inherited methods go in first, so a race method of the same name would replace the
    // inherited one.
    LSD::PhysicElement::RegisterLuaMethods(table);
    // The unary plus turns the lambda into a plain function pointer. Without it the template could
    // not deduce the result and argument types.
    Method(table, "StartStateStarting", +[](LSD::Element& e) { PhysicsOf(e, "StartStateStarting").StartStateStarting(); });
    Method(table, "StartStateGateMissed",
           +[](LSD::Element& e) { PhysicsOf(e, "StartStateGateMissed").StartStateGateMissed(); });
    Method(table, "StartStateGateNearMissed_Left", +[](LSD::Element& e) {
        PhysicsOf(e, "StartStateGateNearMissed_Left").StartStateGateNearMissed_Left();
    });
    Method(table, "StartStateGateNearMissed_Right", +[](LSD::Element& e) {
        PhysicsOf(e, "StartStateGateNearMissed_Right").StartStateGateNearMissed_Right();
    });
    Method(table, "StartStateWin", +[](LSD::Element& e) { PhysicsOf(e, "StartStateWin").StartStateWin(); });
    Method(table, "StartStateLose", +[](LSD::Element& e) { PhysicsOf(e, "StartStateLose").StartStateLose(); });
    Method(table, "RequestGateFall", +[](LSD::Element& e) { PhysicsOf(e, "RequestGateFall").RequestGateFall(); });
    // The script gives the value as a number: 0 switches the state off, and any other number, such
    // as 1 or -1, switches it on.
    Method(table, "SetState", +[](LSD::Element& e, std::string name, double value) {
        PhysicsOf(e, "SetState").SetState(name, value != 0.0);
    });
    Method(table, "SetSuperStartActive",
           +[](LSD::Element& e) { PhysicsOf(e, "SetSuperStartActive").SetSuperStartActive(); });
    Method(table, "SetTrickInducedAcceleration", +[](LSD::Element& e, float factor) {
        PhysicsOf(e, "SetTrickInducedAcceleration").SetTrickInducedAcceleration(factor);
    });
    // Unlike the typed methods around it, this one logs a missing physics and returns no value, so
    // the script goes on instead of stopping with an error.
    Raw(table, "AdaptToGround", +[](LSD::Element& e, lua_State* L) {
        Agent& agent = AgentOf(e);
        if (!agent.GetPhysics()) {
            SYS_LOG_ERROR(GetLogger(), "Element", "No Physics found for agent in AdaptToGround !");
            return 0;
        }
        lua_pushboolean(L, agent.GetPhysics()->AdaptToGround());
        return 1;
    });
    Method(table, "StopPhysics", +[](LSD::Element& e) { PhysicsOf(e, "StopPhysics").StopPhysics(); });
    Method(table, "ResumePhysics", +[](LSD::Element& e) { PhysicsOf(e, "ResumePhysics").ResumePhysics(); });
    Method(table, "SetPhysicsToStartingState",
           +[](LSD::Element& e) { PhysicsOf(e, "SetPhysicsToStartingState").SetPhysicsToStartingState(); });
    Method(table, "CancelStartingStates",
           +[](LSD::Element& e) { PhysicsOf(e, "CancelStartingStates").CancelStartingStates(); });
    // Uses AgentOf and not PhysicsOf, since the physics does not exist before this call.
    Method(table, "InitPhysics", +[](LSD::Element& e, std::uint32_t player) { AgentOf(e).InitPhysics(player); });
    // The order of the vectors is position, forward, up, velocity. All four have the same type, so
    // a swap would compile without a warning.
    Method(table, "OnPhysicStatusReceived",
           +[](LSD::Element& e, std::uint32_t lagInMs, SPM::V3d position, SPM::V3d forward, SPM::V3d up,
               SPM::V3d velocity, bool flag) {
               PhysicsOf(e, "OnPhysicStatusReceived").OnPhysicStatusReceived(lagInMs, position, forward, up, velocity,
                                                                             flag);
           });
    Method(table, "ResetAnimations", +[](LSD::Element& e) { PhysicsOf(e, "ResetAnimations").ResetAnimations(); });
    // The three counters answer nothing without a physics.
    Raw(table, "GetSchussTimeInMs", +[](LSD::Element& e, lua_State* L) {
        const Physics* const physics = AgentOf(e).GetPhysics();
        if (!physics)
            return 0;
        // The time is cut to an unsigned 32-bit whole number before it becomes a Lua number, so
        // scripts see no fraction.
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::uint32_t>(physics->GetSchussTime())));
        return 1;
    });
    Raw(table, "GetDistanceSkied", +[](LSD::Element& e, lua_State* L) {
        const Physics* const physics = AgentOf(e).GetPhysics();
        if (!physics)
            return 0;
        // The distance also reaches the scripts as a whole number.
        lua_pushnumber(L, static_cast<lua_Number>(LuaPlus::NumberTo<std::uint32_t>(physics->GetDistance())));
        return 1;
    });
    Raw(table, "GetNbFalls", +[](LSD::Element& e, lua_State* L) {
        const Physics* const physics = AgentOf(e).GetPhysics();
        if (!physics)
            return 0;
        lua_pushnumber(L, static_cast<lua_Number>(physics->GetFallCount()));
        return 1;
    });
    // From here on a missing physics raises an error again, so a script must not ask for speeds or
    // locators before InitPhysics.
    Method(table, "GetSpeedKMH", +[](LSD::Element& e) { return PhysicsOf(e, "GetSpeedKMH").GetSpeedKmh(); });
    Method(table, "GetMaxSpeedKMH", +[](LSD::Element& e) { return PhysicsOf(e, "GetMaxSpeedKMH").GetMaxSpeedKmh(); });
    Method(table, "GetLateralSpeedRatio",
           +[](LSD::Element& e) { return PhysicsOf(e, "GetLateralSpeedRatio").GetLateralSpeedRatio(); });
    // What the scripts call the previous locator is the model's current one, the counterpart of
    // GetNextLocatorId.
    Method(table, "GetPreviousLocatorId",
           +[](LSD::Element& e) { return PhysicsOf(e, "GetPreviousLocatorId").GetCurrentLocator(); });
    Method(table, "GetNextLocatorId", +[](LSD::Element& e) { return PhysicsOf(e, "GetNextLocatorId").GetNextLocator(); });
    Method(table, "GetFartherLocatorId", +[](LSD::Element& e, std::uint32_t n) {
        return PhysicsOf(e, "GetFartherLocatorId").GetFartherLocator(n);
    });
}

} // namespace Alpena
