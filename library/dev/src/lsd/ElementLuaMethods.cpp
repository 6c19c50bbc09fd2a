// The element's script methods, shared per element type.
#include <list>
#include <string>

#include "library/dev/src/cln/GeometricObject.h"
#include "library/dev/src/cosplay/Doll.h"
#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/ModelDoll.h"
#include "library/dev/src/lsd/PathComponents.h"
#include "library/dev/src/lsd/SoundComponents.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/ChannelMixer.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/sys/Color.h"

namespace LSD {

namespace {

using LuaPlus::LuaObject;
using SYS::Symbol;

// Reads, adds and writes back through SetAttribute. With IsWalking at 1, another move request
// makes it 2; nothing in these methods sets it back.
void EltAddToAttribute(Element& e, Symbol key, double amount)
{
    e.SetAttribute(key, e.GetAttribute(key) + amount);
}

// Without computations the time step is 0, so the move calls still run but with no elapsed time.
float EltDelta(Element& e)
{
    GameComputationsInterface* const computations = e.GetComputations();
    return computations ? float(computations->GetGameDeltaTime()) : 0.0f;
}

// Null when the element has no mixer or the mixer returns no clip, so callers test one pointer for
// both cases.
MDL::AbstractClip* EltClip(Element& e, Symbol clip)
{
    MDL::AnimationMixer_ABC* const mixer = e.GetMixer();
    return mixer ? mixer->GetAnimation(clip) : nullptr;
}

// A dynamic_cast of null gives null, so no mixer and a mixer of another class look the same. The
// channel methods then do nothing or answer nil.
MDL::ChannelMixer* EltChannelMixer(Element& e)
{
    return dynamic_cast<MDL::ChannelMixer*>(e.GetMixer());
}

// The model, its doll model and the doll may each be missing. Null from here means the doll
// methods below have nothing to act on.
CosPlay::Doll* EltDoll(Element& e)
{
    ModelDoll* const model = e.GetModel() ? e.GetModel()->GetDoll() : nullptr;
    return model ? model->GetCosPlayDoll() : nullptr;
}

// Guards the calls that ask the model about animations; a model that exists but is not ready
// counts as not loaded.
bool EltModelLoaded(Element& e)
{
    return e.GetModel() && e.GetModel()->IsReady();
}

// A number, or nil for the element's negative "no such clip" answer.
void EltPushNonNegative(lua_State* L, float value)
{
    // Zero is a real answer and stays a number: 0.0 is pushed as 0, while -1.0 becomes nil. One
    // value is pushed either way, so callers return 1.
    if (value < 0.0f)
        lua_pushnil(L);
    else
        lua_pushnumber(L, value);
}

// A vector table or three numbers from argument `first` on.
SPM::V3d EltReadVector(lua_State* L, int first)
{
    // Argument 1 is the element, so callers pass 2 as `first`. SetPos(1, 2, 3) then reads
    // arguments 2, 3 and 4, while SetPos with one table reads argument 2 alone.
    if (lua_type(L, first) == LUA_TTABLE)
        return LUA::GetV3d(LuaObject(LuaPlus::LuaState::CastState(L), L, first));
    return SPM::V3d(float(LuaPlus::CheckNumber(L, first)), float(LuaPlus::CheckNumber(L, first + 1)),
                    float(LuaPlus::CheckNumber(L, first + 2)));
}

// Leaves one array table on the stack, numbered from 1 as Lua expects. An empty list gives an
// empty table, so callers that want nil must test beforehand.
void EltPushSymbolList(lua_State* L, const std::list<std::string>& names)
{
    lua_createtable(L, int(names.size()), 0);
    int index = 1;
    for (const std::string& name : names) {
        lua_pushlstring(L, name.data(), name.size());
        lua_rawseti(L, -2, index++);
    }
}

// Movement.

void EltMoveForward(Element& e)
{
    // The direction flag is set to 1 however often this is called, while IsWalking counts the
    // requests. Both are written before MoveForward runs with the current frame's time step.
    e.SetAttribute(Key::IsWalkingForward, 1.0);
    EltAddToAttribute(e, Key::IsWalking, 1.0);
    e.MoveForward(EltDelta(e));
}

void EltMoveBackward(Element& e)
{
    e.SetAttribute(Key::IsWalkingBackward, 1.0);
    EltAddToAttribute(e, Key::IsWalking, 1.0);
    e.MoveBackward(EltDelta(e));
}

void EltMoveLeft(Element& e)
{
    // Unlike the forward and backward moves, this applies no motion itself: it records the request
    // and sets the attributes.
    e.SetMoveRequested(true);
    e.SetAttribute(Key::IsRotatingLeft, 1.0);
    EltAddToAttribute(e, Key::IsWalking, 1.0);
}

void EltMoveRight(Element& e)
{
    e.SetMoveRequested(true);
    e.SetAttribute(Key::IsRotatingRight, 1.0);
    EltAddToAttribute(e, Key::IsWalking, 1.0);
}

float EltGetCurrentSpeed(Element& e)
{
    return e.GetCurrentSpeed();
}

// Removes both kinds of follower, so starting either kind replaces whichever path was active. Both
// script names for stopping a path lead here.
void EltStopMotionPaths(Element& e)
{
    e.RemoveComponent("ScriptedFollowPath");
    e.RemoveComponent("FollowPath");
}

// An empty path only stops the current one. The speed is handed over unscaled, unlike in
// EltLaunchSimpleMotionPath.
void EltLaunchScriptedMotionPath(Element& e, std::string path, float speed, std::string defaultAnim)
{
    EltStopMotionPaths(e);
    if (!path.empty())
        e.AddComponent(new ScriptedFollowPathComponent(path, speed, defaultAnim));
}

void EltLaunchSimpleMotionPath(Element& e, std::string path, float speed, float start, bool synchronised)
{
    EltStopMotionPaths(e);
    if (path.empty())
        return;
    // Scripts give the speed in thousandths of what the component takes: 1500 becomes 1.5. StartAt
    // comes before AddComponent, so the follower has its starting point when the element receives
    // it.
    auto* const follower = new FollowPathComponent(path, speed * 0.001f, 0.0f, synchronised);
    follower->StartAt(start);
    e.AddComponent(follower);
}

// Transform.

SPM::Mtx4x3 EltGetMatrix(Element& e)
{
    return e.GetTransform().GetLocalMatrix();
}

// A value that is no table is ignored without an error, and the element keeps its matrix.
void EltSetMatrix(Element& e, LuaObject matrix)
{
    if (matrix.IsTable())
        e.SetMatrix(LUA::GetMtx4x3(matrix));
}

// Reads the world matrix, whereas EltGetMatrix returns the local one. For a node below a moved
// parent, the position here differs from the one in that matrix.
SPM::V3d EltGetPos(Element& e)
{
    return e.GetTransform().GetNode().GetWorldMatrix().pos;
}

int EltSetPos(Element& e, lua_State* L)
{
    e.SetPos(EltReadVector(L, 2));
    return 0;
}

// World rotation as Euler angles in degrees, taken from the same matrix as EltGetPos.
SPM::V3d EltGetAngle(Element& e)
{
    SPM::V3d angles;
    e.GetTransform().GetNode().GetWorldMatrix().GetRotation().GetEulerAnglesDegrees(&angles.x, &angles.y, &angles.z);
    return angles;
}

int EltSetAngle(Element& e, lua_State* L)
{
    e.SetAngle(EltReadVector(L, 2));
    return 0;
}

void EltSetScale(Element& e, float x, float y, float z)
{
    e.SetScale(x, y, z);
}

void EltSetBoneScale(Element& e, std::string bone, SPM::V3d scale)
{
    e.SetBoneScale(bone, scale);
}

// The `at` axis of the local matrix, so a parent's rotation is not included, unlike in
// EltGetAngle.
SPM::V3d EltGetOrientation(Element& e)
{
    return e.GetTransform().GetLocalMatrix().at;
}

// Gives three results in the order position, `at`, `up`. An unknown hot point gives none, so the
// script sees nil in all three, and `matrix` is read only after GetHotPoint has succeeded.
int EltGetHotPoint(Element& e, lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    SPM::Mtx4x3 matrix;
    if (!e.GetHotPoint(name, matrix))
        return 0;
    LUA::PushVectorTable(L, matrix.pos);
    LUA::PushVectorTable(L, matrix.at);
    LUA::PushVectorTable(L, matrix.up);
    return 3;
}

int EltGetHotPointMatrix(Element& e, lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    SPM::Mtx4x3 matrix;
    if (!e.GetHotPoint(name, matrix))
        return 0;
    LUA::PushMatrixTable(L, matrix);
    return 1;
}

// Has the same contract as EltGetHotPointMatrix, one matrix table or nothing, but asks for the
// local matrix.
int EltGetHotPointLocalMatrix(Element& e, lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    SPM::Mtx4x3 matrix;
    if (!e.GetHotPointLocalMatrix(name, matrix))
        return 0;
    LUA::PushMatrixTable(L, matrix);
    return 1;
}

// Arguments are the hot point, a time and an animation name. The matrix comes from the animation
// named, so the script can ask about a moment other than the present one.
int EltGetHotPointInTime(Element& e, lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    const float time = float(LuaPlus::CheckNumber(L, 3));
    const Symbol animation = Symbol::FromCString(LuaPlus::CheckString(L, 4));
    SPM::Mtx4x3 matrix;
    if (!e.GetHotPointInTime(name, time, animation, matrix))
        return 0;
    LUA::PushMatrixTable(L, matrix);
    return 1;
}

int EltGetHotPointNode(Element& e, lua_State* L)
{
    const Symbol name = Symbol::FromCString(LuaPlus::CheckString(L, 2));
    SPM::TNode* const node = e.GetModel() ? e.GetModel()->FindNode(name) : nullptr;
    if (!node)
        return 0;
    // A bare pointer: Lua neither owns the node nor keeps it alive, so a script must not hold it
    // longer than the model keeps the node.
    lua_pushlightuserdata(L, node);
    return 1;
}

// Two results, the minimum corner first and then the maximum, taken from the collision volume.
int EltGetBoundingVolume(Element& e, lua_State* L)
{
    SPM::V3d min;
    SPM::V3d max;
    e.GetCollisionVolume().GetAABB(min, max);
    LUA::PushVectorTable(L, min);
    LUA::PushVectorTable(L, max);
    return 2;
}

int EltTransformWorldToLocalMatrix(Element& e, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TTABLE)
        return 0;
    const SPM::Mtx4x3 world = LUA::GetMtx4x3(LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    // The order of the product matters: multiplying the result by the element's local matrix gives
    // the world matrix back, as (W * inverse(L)) * L = W.
    LUA::PushMatrixTable(L, world * e.GetTransform().GetLocalMatrix().GetInverse());
    return 1;
}

// Measured between the centres of the collision volumes, not between the positions EltGetPos
// returns. A missing or deleted other element gives nil rather than 0, which would mean the
// centres coincide.
int EltDistance(Element& e, lua_State* L)
{
    Element* const other = LuaGetElement(L, 2);
    if (!other) {
        lua_pushnil(L);
        return 1;
    }
    const SPM::V3d offset = e.GetCollisionVolume().GetCenter() - other->GetCollisionVolume().GetCenter();
    lua_pushnumber(L, offset.GetLength());
    return 1;
}

// Without a usable other element the call does nothing; a deleted one has been logged by
// LuaGetElement.
int EltSuperimposeOn(Element& e, lua_State* L)
{
    if (Element* const other = LuaGetElement(L, 2))
        e.SuperimposeOn(*other);
    return 0;
}

// The other element is passed on even when it is null, and the boolean the script gets is
// AttachElement's answer.
int EltAttachElement(Element& e, lua_State* L)
{
    Element* const other = LuaGetElement(L, 2);
    const std::string hook = LuaPlus::CheckString(L, 3);
    lua_pushboolean(L, e.AttachElement(other, hook));
    return 1;
}

int EltDetachElement(Element& e, lua_State* L)
{
    Element* const other = LuaGetElement(L, 2);
    // Only an element that is attached to something is handed on. Whether it hangs on `e` is not
    // tested here.
    if (other && other->GetAttachedTo())
        e.DetachElement(other);
    return 0;
}

// Lua callbacks.

void EltSetComputeFunction(Element& e, LuaObject function)
{
    // CallComputeFunction later calls this with the element's table as its only argument, and
    // skips a nil function.
    e.SetComputeFunction(function);
}

LuaObject EltGetComputeFunction(Element& e)
{
    return e.GetComputeFunction();
}

void EltSetOnAnimationEndsFunction(Element& e, LuaObject function)
{
    e.SetAnimationEndsFunction(function);
}

// The function may run before this call returns, when the model is ready. Without a model instance
// it is dropped, so scripts should set it once the element has its model.
void EltSetOnModelLoadedFunction(Element& e, LuaObject function)
{
    e.SetOnModelLoadedFunction(function);
}

void EltSetOnDeviceRecoveredFunction(Element& e, LuaObject function)
{
    // Stored before the element registers for recovery, so the function is there when a recovery
    // is reported.
    e.SetDeviceRecoveredFunction(function);
    e.RegisterDeviceRecovery();
}

// False only when a model exists, is ready and has stopped loading. No model at all counts as
// still loading, and so does a ready model whose IsStillLoading is true.
bool EltIsStillLoadingModel(Element& e)
{
    AbstractModel* const model = e.GetModel();
    return !(model && model->IsReady() && !model->IsStillLoading());
}

// An untyped pointer that may be null and does not keep the model alive.
void* EltGetModel(Element& e)
{
    return e.GetModel();
}

// Appearance.

void EltSetRenderColor(Element& e, std::string colour)
{
    e.SetRenderColor(::GetColorByString(colour));
}

void EltSetOutlineColor(Element& e, std::string colour)
{
    e.SetOutlineColor(::GetColorByString(colour));
}

int EltStartTwinkle(Element& e, lua_State* L)
{
    const double period = LuaPlus::CheckNumber(L, 2);
    const uint32_t first = ::GetColorByString(LuaPlus::CheckString(L, 3));
    // The second colour is optional, and only a real string counts. Otherwise it is opaque black,
    // in the ARGB order that EltChangeSlotRenderColor unpacks.
    const uint32_t second = lua_type(L, 4) == LUA_TSTRING ? ::GetColorByString(lua_tostring(L, 4)) : 0xFF000000u;
    // The period passes through a whole number, so a fraction such as the .7 in 250.7 does not
    // survive.
    e.StartTwinkle(float(LuaPlus::NumberTo<int32_t>(period)), first, second);
    return 0;
}

void EltStopTwinkle(Element& e)
{
    e.StopTwinkle();
}

void EltSetRenderAsGhost(Element& e, bool ghost)
{
    e.SetRenderAsGhost(ghost);
}

// Copies one map: the element's own or, if it has none, that of the nearest ancestor that has one.
// Maps are not merged, so an element with a single attribute of its own shows just that one. The
// script may change the result without touching the element.
int EltGetAttributesTable(Element& e, lua_State* L)
{
    const AttributeMap* map = e.GetOwnMap();
    for (const AttributeHolder* holder = e.GetParent(); !map && holder; holder = holder->GetParent())
        map = holder->GetOwnMap();
    // Created before the test, so a script gets an empty table, not nil, when no map exists along
    // the chain.
    lua_newtable(L);
    if (map) {
        for (const auto& entry : *map) {
            const std::string& key = entry.first.ToString();
            lua_pushlstring(L, key.data(), key.size());
            lua_pushnumber(L, entry.second);
            lua_rawset(L, -3);
        }
    }
    return 1;
}

// Goes through SetAttribute pair by pair. Attributes the table does not mention keep their values,
// so this adds and overwrites but does not clear.
void EltSetAttributesTable(Element& e, LuaObject table)
{
    if (!table.IsTable())
        return;
    for (LuaPlus::LuaTableIterator it(table); it; it.Next())
        e.SetAttribute(Symbol::FromString(it.GetKey().ToString()), it.GetValue().ToNumber());
}

// Effects.

void EltPlayEffectOnHotPoint(Element& e, std::string effect, std::string hotPoint)
{
    e.PlayEffectOnHotPoint(effect, hotPoint);
}

void EltStopEffectOnHotPoint(Element& e, std::string effect, std::string hotPoint)
{
    e.StopEffectOnHotPoint(effect, hotPoint);
}

void EltKillEffectOnHotPoint(Element& e, std::string effect, std::string hotPoint)
{
    e.KillEffectOnHotPoint(effect, hotPoint);
}

void EltPlayEffect(Element& e, std::string effect)
{
    e.PlayEffect(effect);
}

bool EltIsPlayingEffect(Element& e, std::string effect)
{
    return e.IsPlayingEffect(effect);
}

void EltStopEffect(Element& e, std::string effect)
{
    e.StopEffect(effect);
}

void EltKillEffect(Element& e, std::string effect)
{
    e.KillEffect(effect);
}

void EltStopAllEffects(Element& e)
{
    e.StopAllEffects();
}

void EltKillAllEffects(Element& e)
{
    e.KillAllEffects();
}

// Sounds go through the element's emitter component.

void* EltPlaySound(Element& e, Symbol sound, Symbol source)
{
    // Without an emitter component nothing plays and the answer is null. The sound is passed on as
    // text while the source stays a symbol.
    SoundEmitterComponent* const emitters = e.GetSoundEmitterComponent();
    return emitters ? emitters->PlaySound(sound.ToString(), source) : nullptr;
}

// The request is left to GetSource; true means it returned a source. An element without an emitter
// component answers false.
bool EltCreateSoundSource(Element& e, Symbol source)
{
    SoundEmitterComponent* const emitters = e.GetSoundEmitterComponent();
    return emitters && emitters->GetSource(source) != nullptr;
}

void EltStopAllSounds(Element& e)
{
    if (SoundEmitterComponent* const emitters = e.GetSoundEmitterComponent())
        emitters->StopAll();
}

// Keywords.

void EltAddKeywordGroup(Element& e, std::string group)
{
    // Asked before AddKeywordGroup, after which the group would look known. Only a new group
    // reports an attribute change, so adding the same one again does not cause another.
    const bool known = e.GetKeywordGroups().count(Symbol::FromString(group)) != 0;
    e.AddKeywordGroup(group);
    if (!known)
        e.OnAttributeChanged();
}

void EltClearKeywordsAnims(Element& e)
{
    e.ClearKeywordsAnims();
}

int EltPushAnimKeywords(Element& e, lua_State* L)
{
    std::string keyword;
    // Nil and a missing argument are ignored, which lets scripts pass on an optional keyword
    // untested. Numbers need their own case: Lua can turn a number into text, so the default case
    // could take 12 as the keyword "12" instead of symbol 12.
    switch (lua_type(L, 2)) {
    case LUA_TNIL:
    case LUA_TNONE:
        return 0;
    case LUA_TNUMBER: {
        // The range is tested on the double, before the conversion to uint32_t. With 100 symbols,
        // 99 is accepted, while 100 and -1 push nothing.
        const double index = lua_tonumber(L, 2);
        // Only a symbol that exists names a keyword.
        if (index < 0.0 || index >= double(SYS::SymbolManager::Get().GetCount()))
            return 0;
        keyword = Symbol(uint32_t(index)).ToString();
        break;
    }
    default:
        keyword = LuaPlus::CheckString(L, 2);
        break;
    }
    // The count is optional: anything other than a number, a numeric string included, gives 0.
    const int32_t count = lua_type(L, 3) == LUA_TNUMBER ? LuaPlus::NumberTo<int32_t>(lua_tonumber(L, 3)) : 0;
    e.PushAnimKeywords(keyword, count);
    return 0;
}

void EltPopAnimKeywords(Element& e)
{
    e.PopAnimKeywords();
}

// Reads the evaluated set, not the words of the current pushed entry. An empty set gives no
// result, so the script must expect nil instead of an empty table.
int EltGetKeywordsAnim(Element& e, lua_State* L)
{
    const KeywordSet& keywords = e.GetKeywordHolder().GetKeywordSet();
    if (keywords.empty())
        return 0;
    std::list<std::string> names;
    for (const Symbol keyword : keywords)
        names.push_back(keyword.ToString());
    EltPushSymbolList(L, names);
    return 1;
}

// Nil means the model is not loaded; an empty table means it is loaded and listed no animations.
int EltGetAnimNameList(Element& e, lua_State* L)
{
    if (!EltModelLoaded(e))
        return 0;
    std::list<std::string> names;
    e.GetModel()->GetAnimNameList(names);
    EltPushSymbolList(L, names);
    return 1;
}

// An unloaded model gives an empty string, so scripts have to compare with that and not with nil.
std::string EltGetCurrentAnimName(Element& e)
{
    return EltModelLoaded(e) ? e.GetModel()->GetCurrentAnimName() : std::string();
}

// Animation.

void EltEnableAnimation(Element& e, bool enabled)
{
    e.EnableAnimation(enabled);
}

void EltSetAnimProgression(Element& e, float progression)
{
    e.SetAnimProgression(progression);
}

void EltAnimate(Element& e, float dt)
{
    e.Animate(dt);
}

float EltGetAnimDuration(Element& e)
{
    return e.GetAnimDuration();
}

// Without a model instance the answer is -1. It reaches the script as a number, since this method
// does not go through EltPushNonNegative.
float EltGetAnimCustomEventTime(Element& e, std::string animation, std::string event)
{
    MDL::Model* const instance = e.GetModel() ? e.GetModel()->GetInstance() : nullptr;
    return instance ? instance->GetCustomEventTime(animation, event) : -1.0f;
}

float EltGetAnimTime(Element& e)
{
    return e.GetAnimTime();
}

// Takes a LuaObject so that a nil or another non-string value can be ignored here. An unloaded
// model ignores the request as well; the name is not kept for later.
void EltSetAnim(Element& e, LuaObject animation)
{
    if (!animation.IsString() || !EltModelLoaded(e))
        return;
    // The reset comes before the new clip starts, so it cannot act on the clip being played.
    e.GetModel()->ResetAnimation(false);
    if (MDL::Model* const instance = e.GetModel()->GetInstance())
        instance->PlayDefaultClip(Symbol::FromCString(animation.GetString()));
}

void EltSetMeshBlending(Element& e, float value)
{
    e.SetMeshBlending(value);
}

void EltPlayBlendAnim(Element& e, Symbol clip)
{
    // Acts on the clip directly; an unknown name or a missing mixer is ignored without telling the
    // script.
    if (MDL::AbstractClip* const found = EltClip(e, clip))
        found->Play();
}

// Goes through the element, unlike play and pause, which fetch the clip and act on it themselves.
void EltStopBlendAnim(Element& e, Symbol clip)
{
    e.StopBlendAnim(clip);
}

void EltPauseBlendAnim(Element& e, Symbol clip)
{
    if (MDL::AbstractClip* const found = EltClip(e, clip))
        found->Pause();
}

void EltAnimateBlendAnim(Element& e, Symbol clip, float dt)
{
    MDL::AbstractClip* const found = EltClip(e, clip);
    // Only a playing clip is advanced, so a paused or stopped one keeps its place however often a
    // script calls this.
    if (found && found->IsPlaying())
        found->Update(dt, true);
}

bool EltIsValidBlendAnimName(Element& e, Symbol clip)
{
    return e.IsValidBlendAnimName(clip);
}

void EltAnimateAllBlendAnims(Element& e, float dt)
{
    e.AnimateAllBlendAnims(dt);
}

void EltPlayAllBlendAnim(Element& e)
{
    // An element without a mixer ignores this call, as it does the stop and pause calls for all
    // clips below.
    if (MDL::AnimationMixer_ABC* const mixer = e.GetMixer())
        mixer->PlayAll();
}

void EltStopAllBlendAnim(Element& e)
{
    if (MDL::AnimationMixer_ABC* const mixer = e.GetMixer())
        mixer->StopAll();
}

void EltPauseAllBlendAnim(Element& e)
{
    if (MDL::AnimationMixer_ABC* const mixer = e.GetMixer())
        mixer->PauseAll();
}

// A negative answer from the element becomes nil, so a script can tell a missing clip from one at
// progression 0. The getters for speed, time, duration and transition time work the same way.
int EltGetBlendAnimProgression(Element& e, lua_State* L)
{
    EltPushNonNegative(L, e.GetBlendAnimProgression(Symbol::FromCString(LuaPlus::CheckString(L, 2))));
    return 1;
}

void EltSetBlendAnimProgression(Element& e, Symbol clip, float progression)
{
    e.SetBlendAnimProgression(clip, progression);
}

// Nil means only that there is no mixer. For an unknown clip the script gets whatever weight the
// mixer reports, and no sign test is made.
int EltGetBlendAnimWeight(Element& e, lua_State* L)
{
    const Symbol clip = Symbol::FromCString(LuaPlus::CheckString(L, 2));
    MDL::AnimationMixer_ABC* const mixer = e.GetMixer();
    if (mixer)
        lua_pushnumber(L, mixer->GetWeight(clip));
    else
        lua_pushnil(L);
    return 1;
}

void EltSetBlendAnimWeight(Element& e, Symbol clip, float weight)
{
    if (MDL::AnimationMixer_ABC* const mixer = e.GetMixer())
        mixer->SetTrackWeight(clip, weight);
}

// The clip name comes first and the channel second, the same order the setter uses. Nil again
// stands for a missing mixer, not for an unknown clip or channel.
int EltGetBlendAnimWeightOnChannel(Element& e, lua_State* L)
{
    const Symbol clip = Symbol::FromCString(LuaPlus::CheckString(L, 2));
    const Symbol channel = Symbol::FromCString(LuaPlus::CheckString(L, 3));
    MDL::AnimationMixer_ABC* const mixer = e.GetMixer();
    if (mixer)
        lua_pushnumber(L, mixer->GetWeightOnChannel(clip, channel));
    else
        lua_pushnil(L);
    return 1;
}

void EltSetBlendAnimWeightOnChannel(Element& e, Symbol clip, Symbol channel, float weight)
{
    e.SetBlendAnimWeightOnChannel(clip, channel, weight);
}

void EltSetDefaultAnimTransitionTime(Element& e, float seconds)
{
    e.SetDefaultAnimTransitionTime(seconds);
}

int EltGetAnimSpeed(Element& e, lua_State* L)
{
    EltPushNonNegative(L, e.GetAnimSpeed(Symbol::FromCString(LuaPlus::CheckString(L, 2))));
    return 1;
}

void EltSetAnimSpeed(Element& e, Symbol clip, float speed)
{
    e.SetAnimSpeed(clip, speed);
}

int EltGetBlendAnimTime(Element& e, lua_State* L)
{
    EltPushNonNegative(L, e.GetBlendAnimTime(Symbol::FromCString(LuaPlus::CheckString(L, 2))));
    return 1;
}

void EltSetBlendAnimTime(Element& e, Symbol clip, float time)
{
    e.SetBlendAnimTime(clip, time);
}

int EltGetBlendAnimDuration(Element& e, lua_State* L)
{
    EltPushNonNegative(L, e.GetBlendAnimDuration(Symbol::FromCString(LuaPlus::CheckString(L, 2))));
    return 1;
}

// Has three answers: nil without a mixer, false for a clip the mixer lacks or one that does not
// loop, true for a looping one. The `&&` makes sure looping is asked only of a clip that exists.
int EltIsBlendAnimLoop(Element& e, lua_State* L)
{
    const Symbol clip = Symbol::FromCString(LuaPlus::CheckString(L, 2));
    MDL::AnimationMixer_ABC* const mixer = e.GetMixer();
    if (mixer)
        lua_pushboolean(L, mixer->GetAnimation(clip) && mixer->IsAnimationLooping(clip));
    else
        lua_pushnil(L);
    return 1;
}

// The mixer keeps no restart-on-fade-in flag yet.
void EltSetBlendAnimMustRestartOnFadeIn(Element&, Symbol, bool) {}

// A clip the mixer does not know gives 0, so 0 alone does not prove that a switch is due. Nil is
// kept for an element without a mixer.
int EltGetBlendAnimTimeToSwitch(Element& e, lua_State* L)
{
    const Symbol clip = Symbol::FromCString(LuaPlus::CheckString(L, 2));
    MDL::AnimationMixer_ABC* const mixer = e.GetMixer();
    if (mixer)
        lua_pushnumber(L, mixer->GetAnimation(clip) ? double(mixer->GetAnimationTimeToSwitch(clip)) : 0.0);
    else
        lua_pushnil(L);
    return 1;
}

int EltAddAnimFadeIn(Element& e, lua_State* L)
{
    const Symbol clip = Symbol::FromCString(LuaPlus::CheckString(L, 2));
    const float duration = float(LuaPlus::CheckNumber(L, 3));
    // The optional fourth argument selects the overload. Scripts give clip, duration, name, while
    // the element takes the name between clip and duration, so the order changes here.
    if (lua_type(L, 4) == LUA_TSTRING)
        e.AddAnimFadeIn(clip, Symbol::FromCString(lua_tostring(L, 4)), duration);
    else
        e.AddAnimFadeIn(clip, duration);
    return 0;
}

int EltAddAnimFadeOut(Element& e, lua_State* L)
{
    const Symbol clip = Symbol::FromCString(LuaPlus::CheckString(L, 2));
    const float duration = float(LuaPlus::CheckNumber(L, 3));
    // Picks the overload as EltAddAnimFadeIn does; a fourth argument that is not a string is
    // ignored and the shorter form runs.
    if (lua_type(L, 4) == LUA_TSTRING)
        e.AddAnimFadeOut(clip, Symbol::FromCString(lua_tostring(L, 4)), duration);
    else
        e.AddAnimFadeOut(clip, duration);
    return 0;
}

void EltSetAnimTransitionTime(Element& e, Symbol from, Symbol to, float seconds)
{
    e.SetAnimTransitionTime(from, to, seconds);
}

int EltGetAnimTransitionTime(Element& e, lua_State* L)
{
    const Symbol from = Symbol::FromCString(LuaPlus::CheckString(L, 2));
    const Symbol to = Symbol::FromCString(LuaPlus::CheckString(L, 3));
    // A pair for which the element answers with a negative time gives nil, while a time of 0 is
    // passed on as 0.
    EltPushNonNegative(L, e.GetAnimTransitionTime(from, to));
    return 1;
}

void EltCopyChannelAnimsToChannel(Element& e, Symbol from, Symbol to)
{
    // Needs a ChannelMixer; with another kind of mixer the call has no effect.
    if (MDL::ChannelMixer* const mixer = EltChannelMixer(e))
        mixer->CopyChannelAnimsToChannel(from, to);
}

int EltGetActiveAnimsOnChannel(Element& e, lua_State* L)
{
    const Symbol channel = Symbol::FromCString(LuaPlus::CheckString(L, 2));
    MDL::ChannelMixer* const mixer = EltChannelMixer(e);
    const MDL::ChannelMixer::Values* const active = mixer ? mixer->GetActiveAnimPreviewOnChannel(channel) : nullptr;
    // Nil covers both a mixer without channels and a channel for which it returns no values.
    if (!active) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    for (const auto& entry : *active) {
        // Key and value are the same name: an active "walk" gives { walk = "walk" }. A script can
        // test for a name or loop over the names; the numbers held by the mixer are not passed on.
        lua_pushstring(L, entry.first.ToCString());
        lua_pushstring(L, entry.first.ToCString());
        lua_rawset(L, -3);
    }
    return 1;
}

void EltClearChannel(Element& e, Symbol channel)
{
    if (MDL::ChannelMixer* const mixer = EltChannelMixer(e))
        mixer->ClearChannel(channel);
}

void EltComputeBlendAnim(Element& e)
{
    e.ComputeBlendAnim();
}

void EltSetMixerActive(Element& e, bool active)
{
    // The switch sits on the model instance, not on the mixer, so before an instance exists the
    // setting is lost and has to be made again.
    MDL::Model* const instance = e.GetModel() ? e.GetModel()->GetInstance() : nullptr;
    if (instance)
        instance->SetUseMixer(active);
}

// Dolls.

void EltSetRootAndCleanSlots(Element& e, std::string root)
{
    if (CosPlay::Doll* const doll = EltDoll(e)) {
        // The slots are emptied before the root changes, so what was worn on the old root is not
        // carried over to the new one.
        doll->ClearSlots();
        doll->SetRootModel(root);
    }
}

// An element without a doll and a doll without a root both give an empty string.
std::string EltGetRootModelName(Element& e)
{
    CosPlay::Doll* const doll = EltDoll(e);
    MDL::Model* const root = doll ? doll->GetRootModel() : nullptr;
    return root ? root->GetName().ToString() : std::string();
}

void EltChangeShading(Element& e, std::string slot, std::string shading)
{
    if (CosPlay::Doll* const doll = EltDoll(e))
        doll->ChangeShading(Symbol::FromString(slot), Symbol::FromString(shading));
}

void EltChangeSlotRenderColor(Element& e, std::string slot, std::string colour)
{
    if (CosPlay::Doll* const doll = EltDoll(e)) {
        float red;
        float green;
        float blue;
        float alpha;
        // The colour text becomes one packed ARGB number and then four separate parts. The floats
        // above are left unset because this call fills them.
        LUA::UnpackArgbColor(::GetColorByString(colour), red, green, blue, alpha);
        doll->SetSlotRenderColor(Symbol::FromString(slot), red, green, blue, alpha);
    }
}

void EltChangeModel(Element& e, std::string slot, std::string modelName)
{
    if (CosPlay::Doll* const doll = EltDoll(e))
        doll->ChangeModel(Symbol::FromString(slot), Symbol::FromString(modelName));
}

void EltChangeModelShading(Element& e, std::string slot, std::string modelName, Symbol shading)
{
    if (CosPlay::Doll* const doll = EltDoll(e)) {
        // The model changes first, so that the shading is applied to the new model in the slot and
        // not to the one being replaced.
        doll->ChangeModel(Symbol::FromString(slot), Symbol::FromString(modelName));
        doll->ChangeShading(Symbol::FromString(slot), shading);
    }
}

// Without a doll there is no result; a doll without a shading name for the slot gives an explicit
// nil. Both read as nil in an assignment and differ only in the number of results.
int EltGetUnionSlotShadingName(Element& e, lua_State* L)
{
    const Symbol slot = Symbol::FromCString(LuaPlus::CheckString(L, 2));
    CosPlay::Doll* const doll = EltDoll(e);
    if (!doll)
        return 0;
    const Symbol shading = doll->GetUnionSlotShadingName(slot);
    if (shading.ToString().empty())
        lua_pushnil(L);
    else
        lua_pushstring(L, shading.ToCString());
    return 1;
}

void EltChangeAllTextures(Element& e, std::string texture)
{
    e.ChangeAllTextures(texture);
}

void EltChangeShader(Element& e, std::string shader)
{
    e.ChangeShader(shader);
}

void EltSetBoneStretch(Element& e, std::string bone, float factor)
{
    e.SetBoneStretch(bone, factor);
}

void EltSetHeight(Element& e, float height, bool uniform)
{
    e.SetHeight(height, uniform);
}

std::string EltGetName(Element& e)
{
    return e.GetName();
}

std::string EltGetTitle(Element& e)
{
    return e.GetTitle();
}

std::string EltGetRealName(Element& e)
{
    return e.GetRealName();
}

// The one list behind both registering and naming, so the two cannot drift apart. Direct suits
// plain typed signatures. Raw is for functions that read the stack themselves, as with optional
// arguments, several results or a nil answer: SetPos takes a table or three numbers. The order of
// the lines is the order of the names that GetElementLuaMethodNames returns.
void EltRegisterMethods(ElementMethodRegistrar& r)
{
    r.Direct("MoveForward", &EltMoveForward);
    r.Direct("MoveBackward", &EltMoveBackward);
    r.Direct("MoveLeft", &EltMoveLeft);
    r.Direct("MoveRight", &EltMoveRight);
    r.Direct("GetCurrentSpeed", &EltGetCurrentSpeed);
    r.Direct("LaunchScriptedMotionPath", &EltLaunchScriptedMotionPath);
    r.Direct("StopScriptedMotionPath", &EltStopMotionPaths);
    r.Direct("LaunchSimpleMotionPath", &EltLaunchSimpleMotionPath);
    r.Direct("StopSimpleMotionPath", &EltStopMotionPaths);
    r.Direct("GetMatrix", &EltGetMatrix);
    r.Direct("SetMatrix", &EltSetMatrix);
    r.Direct("GetPos", &EltGetPos);
    r.Raw("SetPos", &EltSetPos);
    r.Direct("GetAngle", &EltGetAngle);
    r.Raw("SetAngle", &EltSetAngle);
    r.Direct("SetScale", &EltSetScale);
    r.Direct("SetBoneScale", &EltSetBoneScale);
    r.Direct("GetOrientation", &EltGetOrientation);
    r.Raw("GetHotPoint", &EltGetHotPoint);
    r.Raw("GetHotPointMatrix", &EltGetHotPointMatrix);
    r.Raw("GetHotPointLocalMatrix", &EltGetHotPointLocalMatrix);
    r.Raw("GetHotPointInTime", &EltGetHotPointInTime);
    r.Raw("GetHotPointNode", &EltGetHotPointNode);
    r.Raw("GetBoundingVolume", &EltGetBoundingVolume);
    r.Raw("TransformWorldToLocalMatrix", &EltTransformWorldToLocalMatrix);
    r.Raw("Distance", &EltDistance);
    r.Raw("SuperimposeOn", &EltSuperimposeOn);
    r.Raw("AttachElement", &EltAttachElement);
    r.Raw("DetachElement", &EltDetachElement);
    r.Direct("SetComputeFunction", &EltSetComputeFunction);
    r.Direct("GetComputeFunction", &EltGetComputeFunction);
    r.Direct("SetOnAnimationEndsFunction", &EltSetOnAnimationEndsFunction);
    r.Direct("SetOnModelLoadedFunction", &EltSetOnModelLoadedFunction);
    r.Direct("SetOnDeviceRecoveredFunction", &EltSetOnDeviceRecoveredFunction);
    r.Direct("IsStillLoadingModel", &EltIsStillLoadingModel);
    r.Direct("GetModel", &EltGetModel);
    r.Direct("SetRenderColor", &EltSetRenderColor);
    r.Direct("SetOutlineColor", &EltSetOutlineColor);
    r.Raw("StartTwinkle", &EltStartTwinkle);
    r.Direct("StopTwinkle", &EltStopTwinkle);
    r.Direct("SetRenderAsGhost", &EltSetRenderAsGhost);
    r.Raw("GetAttributesTable", &EltGetAttributesTable);
    r.Direct("SetAttributesTable", &EltSetAttributesTable);
    r.Direct("PlayEffectOnHotPoint", &EltPlayEffectOnHotPoint);
    r.Direct("StopEffectOnHotPoint", &EltStopEffectOnHotPoint);
    r.Direct("KillEffectOnHotPoint", &EltKillEffectOnHotPoint);
    r.Direct("PlayEffect", &EltPlayEffect);
    r.Direct("IsPlayingEffect", &EltIsPlayingEffect);
    r.Direct("StopEffect", &EltStopEffect);
    r.Direct("KillEffect", &EltKillEffect);
    r.Direct("StopAllEffects", &EltStopAllEffects);
    r.Direct("KillAllEffects", &EltKillAllEffects);
    r.Direct("PlaySound", &EltPlaySound);
    r.Direct("CreateSoundSource", &EltCreateSoundSource);
    r.Direct("StopAllSounds", &EltStopAllSounds);
    r.Direct("AddKeywordGroup", &EltAddKeywordGroup);
    r.Direct("ClearKeywordsAnims", &EltClearKeywordsAnims);
    r.Raw("PushAnimKeywords", &EltPushAnimKeywords);
    r.Direct("PopAnimKeywords", &EltPopAnimKeywords);
    r.Raw("GetKeywordsAnim", &EltGetKeywordsAnim);
    r.Raw("GetAnimNameList", &EltGetAnimNameList);
    r.Direct("GetCurrentAnimName", &EltGetCurrentAnimName);
    r.Direct("EnableAnimation", &EltEnableAnimation);
    r.Direct("SetAnimProgression", &EltSetAnimProgression);
    r.Direct("Animate", &EltAnimate);
    r.Direct("GetAnimDuration", &EltGetAnimDuration);
    r.Direct("GetAnimCustomEventTime", &EltGetAnimCustomEventTime);
    r.Direct("GetAnimTime", &EltGetAnimTime);
    r.Direct("SetAnim", &EltSetAnim);
    r.Direct("SetMeshBlending", &EltSetMeshBlending);
    r.Direct("PlayBlendAnim", &EltPlayBlendAnim);
    r.Direct("StopBlendAnim", &EltStopBlendAnim);
    r.Direct("PauseBlendAnim", &EltPauseBlendAnim);
    r.Direct("AnimateBlendAnim", &EltAnimateBlendAnim);
    r.Direct("IsValidBlendAnimName", &EltIsValidBlendAnimName);
    r.Direct("AnimateAllBlendAnims", &EltAnimateAllBlendAnims);
    r.Direct("PlayAllBlendAnim", &EltPlayAllBlendAnim);
    r.Direct("StopAllBlendAnim", &EltStopAllBlendAnim);
    r.Direct("PauseAllBlendAnim", &EltPauseAllBlendAnim);
    r.Raw("GetBlendAnimProgression", &EltGetBlendAnimProgression);
    r.Direct("SetBlendAnimProgression", &EltSetBlendAnimProgression);
    r.Raw("GetBlendAnimWeight", &EltGetBlendAnimWeight);
    r.Direct("SetBlendAnimWeight", &EltSetBlendAnimWeight);
    r.Raw("GetBlendAnimWeightOnChannel", &EltGetBlendAnimWeightOnChannel);
    r.Direct("SetBlendAnimWeightOnChannel", &EltSetBlendAnimWeightOnChannel);
    r.Direct("SetDefaultAnimTransitionTime", &EltSetDefaultAnimTransitionTime);
    r.Raw("GetAnimSpeed", &EltGetAnimSpeed);
    r.Direct("SetAnimSpeed", &EltSetAnimSpeed);
    r.Raw("GetBlendAnimTime", &EltGetBlendAnimTime);
    r.Direct("SetBlendAnimTime", &EltSetBlendAnimTime);
    r.Raw("GetBlendAnimDuration", &EltGetBlendAnimDuration);
    r.Raw("IsBlendAnimLoop", &EltIsBlendAnimLoop);
    r.Direct("SetBlendAnimMustRestartOnFadeIn", &EltSetBlendAnimMustRestartOnFadeIn);
    r.Raw("GetBlendAnimTimeToSwitch", &EltGetBlendAnimTimeToSwitch);
    r.Raw("AddAnimFadeIn", &EltAddAnimFadeIn);
    r.Raw("AddAnimFadeOut", &EltAddAnimFadeOut);
    r.Direct("SetAnimTransitionTime", &EltSetAnimTransitionTime);
    r.Raw("GetAnimTransitionTime", &EltGetAnimTransitionTime);
    r.Direct("CopyChannelAnimsToChannel", &EltCopyChannelAnimsToChannel);
    r.Raw("GetActiveAnimsOnChannel", &EltGetActiveAnimsOnChannel);
    r.Direct("ClearChannel", &EltClearChannel);
    r.Direct("ComputeBlendAnim", &EltComputeBlendAnim);
    r.Direct("SetMixerActive", &EltSetMixerActive);
    r.Direct("SetRootAndCleanSlots", &EltSetRootAndCleanSlots);
    r.Direct("GetRootModelName", &EltGetRootModelName);
    r.Direct("ChangeShading", &EltChangeShading);
    r.Direct("ChangeSlotRenderColor", &EltChangeSlotRenderColor);
    r.Direct("ChangeModel", &EltChangeModel);
    r.Direct("ChangeModelShading", &EltChangeModelShading);
    r.Raw("GetUnionSlotShadingName", &EltGetUnionSlotShadingName);
    r.Direct("ChangeAllTextures", &EltChangeAllTextures);
    r.Direct("ChangeShader", &EltChangeShader);
    r.Direct("SetBoneStretch", &EltSetBoneStretch);
    r.Direct("SetHeight", &EltSetHeight);
    r.Direct("GetName", &EltGetName);
    r.Direct("GetTitle", &EltGetTitle);
    r.Direct("GetRealName", &EltGetRealName);
}

} // namespace

// Passes no name list, so this only fills the table. FillLuaObject calls it for the first element
// of a type name and puts the live check around the functions afterwards; they carry no such check
// when they leave here.
void Element::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    ElementMethodRegistrar registrar(&table, nullptr);
    EltRegisterMethods(registrar);
}

// With a null table the registrar only records names, so no Lua state is needed and nothing is
// registered.
std::vector<std::string> GetElementLuaMethodNames()
{
    std::vector<std::string> names;
    ElementMethodRegistrar registrar(nullptr, &names);
    EltRegisterMethods(registrar);
    return names;
}

} // namespace LSD
