/*
 * Links the native race code to its scripts in both directions. LoadFromLua caches the script
 * tables, the functions and the tuning numbers in one pass; the call methods later use those
 * cached references without looking them up again, so a script that replaces a function is heard
 * only after another load. Errors during the load are caught and logged, while errors in the later
 * calls go on to the caller.
 */
#include "sledra/src/client/LuaInterface.h"

#include "sledra/src/client/MotionBlurManager.h"
#include "sledra/src/client/SledraNetwork.h"
#include "sledra/src/common/SledraLog.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"

namespace Sledra {

namespace {

// A field that must be a table or function to go on: a missing one raises,
// as indexing nil does in the scripts.
LuaPlus::LuaObject Field(LuaPlus::LuaState* state, const LuaPlus::LuaObject& table, const char* key)
{
    // Only the container is tested. An absent key comes back as nil and raises at its next use, be
    // it in Field, Number or RequireFunction.
    if (!table.IsTable())
        throw LuaPlus::LuaException(std::string("attempt to index a nil value (field '") + key + "')", state);
    return table.GetByName(key);
}

// Raises before writing, so a failed read leaves the old value in place. For an integer field the
// cast drops the fraction: 250.9 is stored as 250.
template <class T>
void Number(LuaPlus::LuaState* state, const LuaPlus::LuaObject& table, const char* key, T& out)
{
    const LuaPlus::LuaObject value = Field(state, table, key);
    if (!value.IsNumber())
        throw LuaPlus::LuaException(std::string("number expected for '") + key + "'", state);
    out = static_cast<T>(value.GetNumber());
}

// Writes straight into the law, one coefficient at a time: if "solid" is missing, the new "fluid"
// and "semifluid" are already in force.
void Friction(LuaPlus::LuaState* state, const LuaPlus::LuaObject& laws, const char* axis, FrictionLaw& law)
{
    const LuaPlus::LuaObject table = Field(state, laws, axis);
    Number(state, table, "fluid", law.fluid);
    Number(state, table, "semifluid", law.semifluid);
    Number(state, table, "solid", law.solid);
}

// Applied when a function is about to be called, not when it is fetched, so a script lacking one
// callback can still load all its tuning values.
void RequireFunction(LuaPlus::LuaState* state, const LuaPlus::LuaObject& function, const char* name)
{
    if (!function.IsFunction())
        throw LuaPlus::LuaException(std::string("attempt to call a non-function (") + name + ")", state);
}

} // namespace

LuaInterface::LuaInterface()
{
    // The other tuning numbers have initialisers in the record; the vector has none there, so it
    // gets its start value here.
    tuning.gravity = SPM::V3d(0.0f, 0.0f, 0.0f);
}

LuaInterface::~LuaInterface()
{
    // The blur manager holds a bare pointer to this object's member. It is cleared only if it is
    // ours, so a ramp set by someone else stays active.
    if (MotionBlurManager::GetParameters() == &motionBlurRamp)
        MotionBlurManager::SetParameters(nullptr);
}

void LuaInterface::LoadFromLua(GameEngine* owner, LuaPlus::LuaState* state)
{
    // Stored ahead of the null check, so GetGameEngine answers even when there is no Lua state.
    engine = owner;
    if (!state)
        return;
    try {
        Read(state);
    } catch (const LuaPlus::LuaException& exception) {
        SYS_LOG_ERROR(GetLogger(), "LuaInterface", "Unable to load the LUA variables : %s", exception.what());
    }
    // Copied after a failed load too, with whatever the tuning then holds. The values are assigned
    // into the same member, so a pointer the blur manager already has stays valid and sees the new
    // numbers.
    motionBlurRamp = GameTools::MotionBlurRamp{tuning.MotionBlurMinimumBlur, tuning.MotionBlurMaxSpeedInducedBlur,
                                               tuning.MotionBlurMinBlurSpeedKMH, tuning.MotionBlurMaxBlurSpeedKMH,
                                               tuning.MotionBlurBoostBlurAddition, tuning.MotionBlurBlurLossPerSecond};
}

// The order of reads decides what survives an error: everything after the first failure keeps its
// earlier value or default. A bad friction table, for instance, leaves the two acceleration
// durations at the end unread, although they come from "GameDesigners".
void LuaInterface::Read(LuaPlus::LuaState* state)
{
    collisionTriggerManager = state->GetGlobal("CollisionTriggerManager");
    sledra = state->GetGlobal("Sledra");
    interfaceHelper = state->GetGlobal("InterfaceHelper");
    sounds = Field(state, sledra, "Sounds");
    getSledFromId = state->GetGlobal("GetSledFromId");
    compute = Field(state, collisionTriggerManager, "Compute");
    updateCollisionWidgets = Field(state, interfaceHelper, "UpdateCollisionWidgets");
    updateBorderAlert = Field(state, sounds, "UpdateBorderAlert");
    onBorderImpact = Field(state, sounds, "OnBorderImpact");

    const LuaPlus::LuaObject designers = state->GetGlobal("GameDesigners");
    Number(state, designers, "FinishFrictionFactor", tuning.FinishFrictionFactor);
    Number(state, designers, "FinishSpeedInKMH", tuning.FinishSpeedInKMH);
    Number(state, designers, "elasticity", tuning.elasticity);
    Number(state, designers, "MinTimeBetweenTwoBorderTouchInMs", tuning.MinTimeBetweenTwoBorderTouchInMs);
    float gravity = 0.0f;
    Number(state, designers, "Gravity", gravity);
    // The script gives gravity as a positive downward amount: 9.81 becomes (0, -9.81, 0).
    tuning.gravity = SPM::V3d(0.0f, -gravity, 0.0f);
    Number(state, designers, "MotionBlurMinimumBlur", tuning.MotionBlurMinimumBlur);
    Number(state, designers, "MotionBlurMaxSpeedInducedBlur", tuning.MotionBlurMaxSpeedInducedBlur);
    Number(state, designers, "MotionBlurMinBlurSpeedKMH", tuning.MotionBlurMinBlurSpeedKMH);
    Number(state, designers, "MotionBlurMaxBlurSpeedKMH", tuning.MotionBlurMaxBlurSpeedKMH);
    Number(state, designers, "MotionBlurBoostBlurAddition", tuning.MotionBlurBoostBlurAddition);
    Number(state, designers, "MotionBlurBlurLossPerSecond", tuning.MotionBlurBlurLossPerSecond);
    const LuaPlus::LuaObject tricks = Field(state, sledra, "TricksConfig");
    Number(state, tricks, "AerodynamismInfluence", tuning.AerodynamismInfluence);
    Number(state, tricks, "SuperCollision", tuning.SuperCollision);
    Number(state, designers, "RelocationPeriodicityInMs", tuning.RelocationPeriodicityInMs);
    Number(state, designers, "InterpolationTimeMs", tuning.InterpolationTimeMs);
    Number(state, designers, "MaxDistanceBeforeTeleportInMeters", tuning.MaxDistanceBeforeTeleportInMeters);
    Number(state, designers, "InterpolationSpeedIncrementInMetersPerFrame",
           tuning.InterpolationSpeedIncrementInMetersPerFrame);

    const LuaPlus::LuaObject settings = state->GetGlobal("GameSettings");
    const LuaPlus::LuaObject getSledSet = Field(state, settings, "GetSledSet");
    RequireFunction(state, getSledSet, "GetSledSet");
    const LuaPlus::LuaFunction<LuaPlus::LuaObject> call(getSledSet);
    // The settings table is passed as the first argument, which is what the script's colon call
    // GameSettings:GetSledSet() would do.
    const LuaPlus::LuaObject sledSet = call(settings);
    const LuaPlus::LuaObject friction = Field(state, sledSet, "friction");
    Friction(state, friction, "frontal", tuning.frontal);
    Friction(state, friction, "lateral", tuning.lateral);
    Friction(state, friction, "wall", tuning.wall);
    Number(state, sledSet, "lateralCollisionDistance", tuning.lateralCollisionDistance);
    Number(state, sledSet, "lateralNearCollisionDistance", tuning.lateralNearCollisionDistance);
    Number(state, designers, "AccelerationPhaseDuration", tuning.AccelerationPhaseDuration);
    Number(state, designers, "WaitDurationBeforeAcceleration", tuning.WaitDurationBeforeAcceleration);
}

void LuaInterface::ComputeCollisionTriggers()
{
    RequireFunction(collisionTriggerManager.GetState(), compute, "Compute");
    const LuaPlus::LuaFunction<void> call(compute);
    call(collisionTriggerManager);
}

void LuaInterface::UpdateBorderAlert(bool touched, bool near, bool left, float distanceCm)
{
    RequireFunction(interfaceHelper.GetState(), updateCollisionWidgets, "UpdateCollisionWidgets");
    const LuaPlus::LuaFunction<void> widgets(updateCollisionWidgets);
    widgets(interfaceHelper, touched, near, left);
    // Checked only after the widgets were called, so a missing sound function raises with the
    // widgets already updated. With touched and near both true, the widgets receive both flags but
    // the sound gets false: the alert is for nearness without contact.
    RequireFunction(sounds.GetState(), updateBorderAlert, "UpdateBorderAlert");
    const LuaPlus::LuaFunction<void> alert(updateBorderAlert);
    alert(sounds, near && !touched, left, static_cast<double>(distanceCm));
}

void LuaInterface::OnBorderImpact(LSD::Element* sled, bool left, float speedKmh)
{
    RequireFunction(sounds.GetState(), onBorderImpact, "OnBorderImpact");
    const LuaPlus::LuaFunction<void> impact(onBorderImpact);
    impact(sounds, sled, left, static_cast<double>(speedKmh));
}

LSD::Element* LuaInterface::GetSledFromId(std::uint32_t avatarId)
{
    RequireFunction(getSledFromId.GetState(), getSledFromId, "GetSledFromId");
    const LuaPlus::LuaFunction<LuaPlus::LuaObject> call(getSledFromId);
    const LuaPlus::LuaObject result = call(static_cast<double>(avatarId));
    if (!result.IsTable())
        return nullptr;
    // The element is read through the raw Lua stack: the table is pushed, read at the top index
    // and popped again, so the stack keeps its height from call to call.
    lua_State* const L = result.GetCState();
    result.Push(L);
    LSD::Element* const element = LSD::LuaGetElement(L, lua_gettop(L));
    lua_pop(L, 1);
    return element;
}

void LuaInterface::ApplyRemoteInputs(Network& network, std::uint32_t avatarId, std::uint8_t inputs)
{
    // With no network table the inputs are dropped silently; the argument table below must be made
    // in that table's own Lua state.
    const LuaPlus::LuaObject networkTable = network.GetLuaNetworkTable();
    if (!networkTable.IsTable())
        return;
    LuaPlus::LuaObject argument;
    argument.AssignNewTable(networkTable.GetState());
    argument.SetNumber("avatarId", avatarId);
    argument.SetNumber("inputs", inputs);
    network.CallLuaCallback("ApplyRemoteInputs", argument);
}

} // namespace Sledra
