/*
 * Moves elements along motion paths, either looping at constant speed or walked once for a cut
 * scene. A path is fetched from the path manager on construction and handed back on destruction.
 * Each Compute works out a new distance, stores it through SetPathPosition and then has
 * PlaceOnPath turn it into a matrix for the element and its physics body. The cut scene follower
 * also acts on the tags SetPathPosition collected, between those two calls, and they can change
 * its speed, pause it, start animations, effects and sounds, or run a Lua script.
 */
#include "library/dev/src/lsd/PathComponents.h"

#include <cerrno>
#include <cstdlib>

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/MotionPathManager.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lsd/SoundComponents.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ScriptLoader.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace LSD {

namespace {

const SYS::Symbol kPathMovingSpeed = SYS::Symbol::FromCString("MovingSpeed");
const SYS::Symbol kPathOffset = SYS::Symbol::FromCString("MotionPathOffset");
const SYS::Symbol kPathLateralOffset = SYS::Symbol::FromCString("MotionPathLateralOffset");
const SYS::Symbol kPathReverse = SYS::Symbol::FromCString("ReverseMotionPath");
const char* const kGroundProbeActor = "Body_Ray";
const char* const kCutSceneScripts = "Scripts/CutSceneScripts/";
const char* const kHotPointSeparator = "_HotPoint_";
const char* const kCutSceneSoundSource = "CutSceneScript";

// A manager set in the element services wins over the one of the running engine. The result is
// null when neither exists or the current engine is not an LSD one, so callers must check it.
MotionPathManager* PathManager()
{
    if (MotionPathManager* const set = GetElementEngineServices().motionPaths)
        return set;
    auto* const engine = dynamic_cast<GameEngine*>(GAF::GameEngine::GetCurrent());
    return engine ? engine->GetMotionPathManager() : nullptr;
}

// The services hold a pointer to the clock, read afresh on each call. Without a clock or an engine
// the time is 0.
uint64_t PathGameTime()
{
    if (const uint64_t* const set = GetElementEngineServices().gameTime)
        return *set;
    const GAF::GameEngine* const engine = GAF::GameEngine::GetCurrent();
    return engine ? engine->GetCurrentTime() : 0u;
}

// The whole text must be a number.
bool ParseTagNumber(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    // The end pointer must reach the end of the text: "1.5" passes, "1.5x" does not. On failure
    // out keeps its old value.
    if (errno != 0 || end != text.c_str() + text.size())
        return false;
    out = value;
    return true;
}

} // namespace

// The path stays null when there is no manager, and the other methods test for that instead of
// relying on it.
ElementWithMotionPathComponent::ElementWithMotionPathComponent(const std::string& pathName)
    : ElementComponent(7), pathName(pathName)
{
    if (MotionPathManager* const manager = PathManager())
        path = manager->GetMotionPath(pathName);
}

ElementWithMotionPathComponent::~ElementWithMotionPathComponent()
{
    if (!path)
        return;
    if (MotionPathManager* const manager = PathManager())
        manager->ReleaseMotionPath(path);
}

// Without an element or its computations the frame lasts 0 ms, which adds no distance.
uint32_t ElementWithMotionPathComponent::GetFrameTime() const
{
    GameComputationsInterface* const computations = element ? element->GetComputations() : nullptr;
    return computations ? computations->GetGameDeltaTime() : 0u;
}

float ElementWithMotionPathComponent::FindTag(const std::string& name) const
{
    SPM::TrackTag tag;
    return path && path->GetTag(name, tag) ? tag.distance : -1.0f;
}

// v is a distance in path units, while tags are placed by fraction of the length, so both ends of
// the step are divided by the length before comparing. On a path of 200 units, a move from 50 to
// 60 covers 0.25 to 0.30 and collects a tag at 0.28.
void ElementWithMotionPathComponent::SetPathPosition(float v)
{
    const float length = GetPathLength();
    if (reversed) {
        position = length - v;
        return;
    }
    // Emptied first, so a step back or no step at all leaves no tags from the previous move to be
    // handled again.
    passedTags.clear();
    if (path && v > position && length > 0.0f) {
        const float from = position / length;
        const float to = v / length;
        for (const SPM::TrackTag& tag : path->GetTags()) {
            if (from <= tag.distance && tag.distance <= to)
                passedTags.push_back(tag);
        }
    }
    position = v;
}

// Builds the matrix in a fixed order: facing, path point, sideways shift, then ground height. The
// sideways shift needs the finished rotation, and the ground height replaces whatever y the
// earlier steps gave.
void ElementWithMotionPathComponent::PlaceOnPath()
{
    if (!path || !element)
        return;
    SPM::PointWithTangent<SPM::V3d> point;
    path->Evaluate(point, position, 0);
    SPM::V3d forward = point.tangent;
    // Flattening the tangent keeps the element upright on slopes. An element with the attribute
    // leans along the path instead.
    if (!element->HasAttribute(Key::KeepMotionPathOrientation))
        forward.y = 0.0f;
    if (reversed)
        forward = -forward;
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    // A tangent that is zero, or was vertical before flattening, has no direction to normalise;
    // the identity rotation is kept then.
    if (!forward.IsZero())
        matrix.GetRotation().SetFromAtAndUp(forward.GetNormalized(), SPM::V3d(0.0f, 1.0f, 0.0f));
    matrix.pos = point.position;
    // The shift follows the element's own right axis, so it stays on the same side of the path
    // through bends.
    if (lateralOffset != 0.0f)
        matrix.pos += matrix.right * lateralOffset;

    auto* const physic = element->HasPhysic() ? dynamic_cast<PhysicElement*>(element) : nullptr;
    if (PHY::Element* const body = physic ? physic->GetBody() : nullptr) {
        // The body is brought to the element's present transform before colliding, so the probe's
        // contacts are taken where the element stands before this move.
        element->UpdateModelToPhysic();
        if (const PHY::Actor* const probe = body->FindActorByName(kGroundProbeActor)) {
            // Contacts kept from an earlier collision would otherwise count as ground in the loop
            // below.
            body->ClearContacts();
            body->CollideWithWorld();
            bool found = false;
            float highest = 0.0f;
            for (const PHY::Geoms::Geom* geom : probe->GetGeoms()) {
                for (const PHY::ContactRecord& contact : geom->GetContacts()) {
                    const float height = contact.GetPosition().y;
                    // The found flag lets the first contact through whatever its height. With a
                    // bare comparison against 0, ground at -3 would be missed. Of several contacts
                    // the highest wins, and with none the path's own height stays.
                    if (!found || height > highest)
                        highest = height;
                    found = true;
                }
            }
            if (found)
                matrix.pos.y = highest;
        }
        // Body and element get the same matrix, so the physics does not stay at the place used for
        // probing.
        body->SetMatrix(matrix);
    }
    element->SetMatrix(matrix);
}

// Speed and offset given here hold until OnElementInitialized, which replaces both from the
// element's attributes.
FollowPathComponent::FollowPathComponent(const std::string& pathName, float speed, float startOffset,
                                         bool synchronised)
    : ElementWithMotionPathComponent(pathName), startOffset(startOffset), synchronised(synchronised)
{
    this->speed = speed;
}

const std::string& FollowPathComponent::GetName() const
{
    static const std::string name = "FollowPath";
    return name;
}

// Stores the offset as a distance because the synchronised branch of Compute adds it to the
// clock's distance each frame. A fraction of 0.25 on a path of 80 units gives 20.
void FollowPathComponent::StartAt(float fraction)
{
    startOffset = GetPathLength() * fraction;
    SetPathPosition(startOffset);
}

void FollowPathComponent::OnElementInitialized()
{
    if (!element)
        return;
    // IsWalking is a counter that several sources can raise, so it is incremented and not set to
    // 1.
    element->SetAttribute(Key::IsWalking, element->GetAttribute(Key::IsWalking) + 1.0);
    element->SetAttribute(Key::IsWalkingForward, 1.0);
    // The attribute is in units per second and Compute multiplies by milliseconds: 1500 becomes
    // 1.5.
    speed = float(element->GetAttribute(kPathMovingSpeed) * 0.001);
    StartAt(float(element->GetAttribute(kPathOffset)));
    lateralOffset = float(element->GetAttribute(kPathLateralOffset));
    reversed = element->HasAttribute(kPathReverse);
}

// A synchronised follower derives its place from the clock alone, so skipped or uneven frames add
// no drift. At time 1000 with speed 0.25 and offset 5 the distance is 255, which on a path of 100
// units wraps to 55.
void FollowPathComponent::Compute()
{
    if (!path)
        return;
    // Doubles: a float game clock would lose whole units after a few hours.
    const double c = synchronised ? double(PathGameTime()) * double(speed) + double(startOffset)
                                  : double(position) + double(speed) * double(GetFrameTime());
    // The remainder is taken on whole numbers, so the length loses its fraction; a length of 0
    // must be kept away from the modulo.
    const int64_t length = static_cast<int64_t>(GetPathLength());
    // A path shorter than one unit keeps the follower at its start.
    const uint64_t v = length > 0 ? uint64_t(static_cast<int64_t>(c)) % uint64_t(length) : 0u;
    SetPathPosition(float(v));
    PlaceOnPath();
}

ScriptedFollowPathComponent::ScriptedFollowPathComponent(const std::string& pathName, float speed,
                                                         const std::string& defaultAnim)
    : ElementWithMotionPathComponent(pathName), defaultAnim(defaultAnim)
{
    this->speed = speed * 0.001f;
}

const std::string& ScriptedFollowPathComponent::GetName() const
{
    static const std::string name = "ScriptedFollowPath";
    return name;
}

void ScriptedFollowPathComponent::OnAttach()
{
    StartDefaultAnimation();
}

// Clears the queued keywords first, so the default animation replaces what was playing. An empty
// name leaves the current animations alone.
void ScriptedFollowPathComponent::StartDefaultAnimation()
{
    if (defaultAnim.empty() || !element)
        return;
    element->ClearKeywordsAnims();
    element->PushAnimKeywords(defaultAnim, 0);
    // The push counts as an animation end: only later ends restart it.
    animCounterTarget = static_cast<uint32_t>(element->GetAttribute(Key::AnimCounterDone));
}

// Runs sleep, animation, movement, tags and placement in that order. Tags are handled after the
// move, so a new speed or sleep takes effect from the next frame.
void ScriptedFollowPathComponent::Compute()
{
    if (!path || !element)
        return;
    float e = float(GetFrameTime());
    if (sleepRemaining > 0.0f) {
        sleepRemaining -= e;
        // Time left over when the sleep ends is still walked: 10 ms of sleep in a 16 ms frame
        // leaves -6, so 6 ms of movement.
        e = sleepRemaining < 0.0f ? -sleepRemaining : 0.0f;
    }
    // Tested before the early return below, so the default animation is also restarted while the
    // element sleeps.
    if (element->GetAttribute(Key::AnimCounterDone) > double(animCounterTarget))
        StartDefaultAnimation();
    if (e == 0.0f)
        return;
    SetPathPosition(position + e * speed);
    // Handling may launch another path, which would replace this list.
    const std::vector<SPM::TrackTag> tags = passedTags;
    for (const SPM::TrackTag& tag : tags)
        HandleTag(tag.name);
    PlaceOnPath();
}

// Cuts at the first separator for the effect and after the last one for the hot point.
// "Spark_HotPoint_Hand" gives "Spark" and "Hand".
void ScriptedFollowPathComponent::SplitEffectTag(const std::string& value, std::string& effect,
                                                 std::string& hotPoint)
{
    const std::string::size_type at = value.find(kHotPointSeparator);
    effect = value.substr(0, at);
    const std::string::size_type last = value.rfind(kHotPointSeparator);
    hotPoint = last == std::string::npos ? std::string() : value.substr(last + std::string(kHotPointSeparator).size());
}

// The kind is the text before the first "__" and the value the text after the last, so anything
// between is ignored: "Sound__2__Bell" plays "Bell". A text without "__" is both kind and value.
// Unknown kinds do nothing.
void ScriptedFollowPathComponent::HandleTag(const std::string& text)
{
    const std::string kind = text.substr(0, text.find("__"));
    const std::string::size_type last = text.rfind("__");
    const std::string value = last == std::string::npos ? text : text.substr(last + 2);
    if (kind == "Anim") {
        element->PushAnimKeywords(value, 1);
        // Taking the counter after the push makes Compute wait for a later animation end before it
        // goes back to the default.
        animCounterTarget = static_cast<uint32_t>(element->GetAttribute(Key::AnimCounterDone));
    } else if (kind == "DefaultAnim") {
        defaultAnim = value;
        StartDefaultAnimation();
    } else if (kind == "Effect") {
        std::string effect, hotPoint;
        SplitEffectTag(value, effect, hotPoint);
        if (hotPoint.empty())
            element->PlayEffect(effect);
        else
            element->PlayEffectOnHotPoint(effect, hotPoint);
    } else if (kind == "Sound") {
        if (SoundEmitterComponent* const emitters = element->GetSoundEmitterComponent())
            emitters->PlaySound(value, SYS::Symbol::FromCString(kCutSceneSoundSource));
    } else if (kind == "AmbientSound") {
        HandleTagAmbientSound(value);
    } else if (kind == "Speed") {
        HandleTagSpeed(value);
    } else if (kind == "Sleep") {
        HandleTagSleep(value);
    } else if (kind == "Script") {
        HandleTagScript(value);
    }
}

void ScriptedFollowPathComponent::HandleTagAmbientSound(const std::string& value)
{
    // The engine's own group: the sound does not move with the element.
    const GAF::GameEngine* const engine = GAF::GameEngine::GetCurrent();
    SND::SoundManager* const sounds = SND::SoundManager::PeekInstance();
    if (engine && sounds && !value.empty())
        sounds->PlayOnGroup(engine->GetSoundSourceName(), value);
}

// Units per second, as in the constructor. "Speed__1500" gives 1.5 per millisecond; a bad number
// leaves the old speed.
void ScriptedFollowPathComponent::HandleTagSpeed(const std::string& value)
{
    float number = 0.0f;
    if (!ParseTagNumber(value, number)) {
        SYS_LOG_ERROR(Logger(), "ScriptedFollowPath", "Speed value '%s' is not a number", value.c_str());
        return;
    }
    speed = number * 0.001f;
}

// The value is in milliseconds and replaces any sleep still running; it is not added to it.
void ScriptedFollowPathComponent::HandleTagSleep(const std::string& value)
{
    float number = 0.0f;
    if (!ParseTagNumber(value, number)) {
        SYS_LOG_ERROR(Logger(), "ScriptedFollowPath", "Sleep value '%s' is not a number", value.c_str());
        return;
    }
    sleepRemaining = number;
}

// Runs the file, which must return a function, then calls that function with the element's Lua
// object. The file is loaded again each time such a tag is handled.
void ScriptedFollowPathComponent::HandleTagScript(const std::string& name)
{
    const std::string path = kCutSceneScripts + name + ".lua";
    if (!SYS::MultiFileSystem::Instance().Exists(path)) {
        SYS_LOG_ERROR(Logger(), "ScriptedFollowPath", "CutScene script does not exist : %s ", path.c_str());
        return;
    }
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    lua_State* const L = state->GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    // The handler has to lie below the chunk, as lua_pcall takes its stack index. That index also
    // marks where the chunk's results begin.
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
    const int handler = lua_gettop(L);
    if (LUA::LoadFile(L, path.c_str()) != 0)
        return;
    if (lua_pcall(L, 0, LUA_MULTRET, handler) != 0) {
        const char* const text = lua_tostring(L, -1);
        LUA::ReportError(text ? text : "CutScene script failed");
        return;
    }
    // With no results the top of the stack is the handler itself, which could pass for the
    // returned function, so the count is tested first.
    if (lua_gettop(L) == handler || !lua_isfunction(L, -1)) {
        LUA::ReportError("CutScene script " + path + " did not return a function");
        return;
    }
    const LuaPlus::LuaObject function(state, L, -1);
    LuaPlus::LuaObject self = element ? element->GetLuaObject(state) : LuaPlus::LuaObject();
    // An object from no state or another one cannot be passed to this call; the function receives
    // nil instead.
    if (self.GetState() != state)
        self.AssignNil(state);
    // A script error is reported here and does not cut short the Compute that passed the tag.
    try {
        LuaPlus::LuaFunction<void>{function}(self);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

} // namespace LSD
