/*
 * Simulates one skier in fixed steps: reads the body, gathers its contacts, turns them into state
 * flags and lets one handler per step shape acceleration and rotation before the body is written
 * back. Positions and velocities are kept in centimetres between steps and in metres inside one,
 * so the conversions in Step bracket the passes. Lua scripts supply friction, impulses and turn
 * rates, and receive the state changes. Each frame then publishes the state and drives animations,
 * effects and ski blades, while received network states are blended in through a correction
 * offset.
 */
#include "alpena/src/client/AlpenaPhysics.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

#include <ode/ode.h>

#include "alpena/src/client/AlpenaGameEngine.h"
#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/client/LocatorsManager.h"
#include "alpena/src/client/MotionBlurManager.h"
#include "alpena/src/client/RaceCameraController.h"
#include "alpena/src/client/SkiBlade.h"
#include "alpena/src/common/Actions.h"
#include "alpena/src/common/AlpenaLog.h"
#include "arbor/src/replay/MotionFault.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/ContactRecord.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"

namespace Alpena {

namespace {

using Ref = AlpenaLuaAccessor;
constexpr float kDt = AlpenaLuaAccessor::kPhysicsStep;
// In metres per second, as inside a step; below it the handlers skip the work that needs a
// direction of travel.
constexpr float kMinSpeed = 0.0001f;
constexpr float kBackwardFallSpeed = 9.722222f; // 35 km/h
constexpr float kDegrees = 57.29577951308232f;

SPM::V3d Unit(const SPM::V3d& v)
{
    return v.GetNormalizedFast();
}

float Dot(const SPM::V3d& a, const SPM::V3d& b)
{
    return SPM::V3d::Dot(a, b);
}

SPM::V3d Cross(const SPM::V3d& a, const SPM::V3d& b)
{
    return SPM::V3d::Cross(a, b);
}

// A disabled shape produces no contacts.
void EnableGeom(PHY::Geoms::Geom* geom, bool enabled)
{
    // Optional shapes may be absent from an element, so a null shape or one without its ODE
    // geometry is passed over.
    if (!geom || !geom->GetOdeGeom())
        return;
    if (enabled)
        dGeomEnable(geom->GetOdeGeom());
    else
        dGeomDisable(geom->GetOdeGeom());
}

// The physic element behind the other side of a contact, or null.
LSD::PhysicElement* TouchedElement(const PHY::Geoms::Geom* other)
{
    PHY::Element* const body = other ? other->GetElement() : nullptr;
    // A body whose collision handler is some other type also gives null, and its contact is then
    // ignored by AddContacts.
    return body ? dynamic_cast<LSD::PhysicElement*>(body->GetCollisionHandler()) : nullptr;
}

bool Finite(const SPM::V3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The angle in degrees between up and the ground, signed by which side it leans.
float SignedSlope(const SPM::V3d& up, const SPM::V3d& normal, const SPM::V3d& forward)
{
    // Rounding can push the product of two unit vectors just past 1, where acos gives NaN; the
    // clamp prevents that.
    const float a = std::acos(std::clamp(Dot(up, normal), -1.0f, 1.0f)) * kDegrees;
    // With up along +y and forward along +z, a normal leaning towards +x gives a negative angle,
    // one leaning towards -x a positive one.
    return Dot(Cross(up, normal), forward) >= 0.0f ? a : -a;
}

// Rodrigues' rotation of v about the unit axis by degrees.
SPM::V3d Rotate(const SPM::V3d& v, const SPM::V3d& axis, float degrees)
{
    const float r = degrees / kDegrees;
    const float c = std::cos(r);
    const float s = std::sin(r);
    // Example: +z turned by 90 degrees about +y has c = 0 and s = 1, which leaves Cross(+y, +z) =
    // +x. The axis must have length 1, or the result is scaled.
    return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1.0f - c));
}

} // namespace

Physics::Physics(std::string elementName, std::uint32_t playerNumber)
    : elementName(std::move(elementName)), playerNumber(playerNumber),
      animations(std::make_unique<SkierAnimationsManager>())
{
    // Blades without an element stand in until Initialize, because the reset and animation methods
    // use both blades without a null check.
    blades[0] = std::make_unique<SkiBlade>(0);
    blades[1] = std::make_unique<SkiBlade>(1);
}

Physics::~Physics() = default;

void Physics::Initialize(const AlpenaLuaAccessor& record, LuaPlus::LuaState* state, GameEngine* owner)
{
    // A second call changes nothing. The flag is set as the last act of the try block, so after an
    // exception Step keeps returning at once.
    if (initialized)
        return;
    try {
        design = &record;
        lua = state;
        engine = owner;
        if (!cameras && engine)
            cameras = engine->GetRaceCameraController();
        if (lua) {
            // The skier's own Lua object is universe.Level.All[elementName]. Each level must be a
            // table before the next lookup; if one is not, skierLua stays as it was.
            const LuaPlus::LuaObject universe = lua->GetGlobals().GetByName("universe");
            if (universe.IsTable()) {
                const LuaPlus::LuaObject level = universe.GetByName("Level");
                const LuaPlus::LuaObject all = level.IsTable() ? level.GetByName("All") : LuaPlus::LuaObject();
                if (all.IsTable())
                    skierLua = all.GetByName(elementName.c_str());
            }
        }
        // Must come before the mass test and the later reads, since the attributes, the body and
        // the shapes are filled in here.
        BindElement();
        // Friction divides by the mass, so zero, a negative value and NaN all fail this test and
        // switch friction off.
        massUsable = attributes.mass > 0.0f;
        if (!massUsable)
            SYS_LOG_ERROR(GetLogger(), "Physics", "Skier %s has no positive PHY_Mass (%f): no friction is applied",
                          elementName.c_str(), static_cast<double>(attributes.mass));
        if (IsLocalPlayer())
            MotionBlurManager::Init(design);
        ReadNightFlag();
        ReadMixer();
        animations = std::make_unique<SkierAnimationsManager>(element);
        if (element) {
            // Replaces the blades made by the constructor. This has to precede the reset below,
            // which then acts on the blades bound to the element.
            blades[0] = std::make_unique<SkiBlade>(element, 0, *design);
            blades[1] = std::make_unique<SkiBlade>(element, 1, *design);
        }
        SetPhysicsToStartingState();
        initialized = true;
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(GetLogger(), "Physics", "Error when initializing the player's physics : %s ", e.what());
    }
}

void Physics::ReadNightFlag()
{
    // Any missing link in the chain yields an empty object, so the level then counts as a day
    // level.
    const LuaPlus::LuaObject table = design ? design->Get(Ref::ScriptTable) : LuaPlus::LuaObject();
    const LuaPlus::LuaObject levels = table.IsTable() ? table.GetByName("LevelsManager") : LuaPlus::LuaObject();
    const LuaPlus::LuaObject level = levels.IsTable() ? levels.GetByName("currentLevel_") : LuaPlus::LuaObject();
    const LuaPlus::LuaObject night = level.IsTable() ? level.GetByName("isNight") : LuaPlus::LuaObject();
    const bool isNight = night.IsBoolean() ? night.GetBoolean() : false;
    const char* const names[4] = {"FootLeftProjectionSmall", "FootRightProjectionSmall", "FootLeftProjectionBig",
                                  "FootRightProjectionBig"};
    // Even indices are the left foot and odd ones the right, the small effects before the big
    // ones; UpdateEffects relies on that order. At night index 0 becomes
    // "FootLeftProjectionSmall_Night".
    for (int i = 0; i < 4; ++i)
        footEffects[i] = std::string(names[i]) + (isNight ? "_Night" : "");
}

void Physics::ReadMixer()
{
    MDL::AnimationMixer_ABC* const mixer = element ? element->GetMixer() : nullptr;
    auto clip = [mixer](const char* name) {
        return mixer ? mixer->FindAnimation(SYS::Symbol::FromCString(name)) : nullptr;
    };
    auto length = [&clip](const char* name) {
        const MDL::AbstractClip* const found = clip(name);
        // A missing mixer or clip gives a length of 0. The state timed by it then ends almost at
        // once: a start of length 0 finishes on the first step of StartSequence.
        return found ? found->GetDuration() : 0.0f;
    };
    startLength = length("StartWeight");
    superStartLength = length("SuperStartWeight");
    takeOffLength = length("FlightTransitionWeight");
    accelerationLength = length("AccelerationTransitionWeight");
    landingLength = length("LandingSchussWeight");
    // StartSequence holds the skier still for this many seconds of the start clip before the push
    // begins.
    pushOffLead = 0.74f;
    // The three acceleration clips are played to last the acceleration's length / 1.28.
    const float accelerated = length("AccelerationWeight") / 1.28f;
    if (accelerated <= 0.0f)
        return;
    for (const char* name : {"AccelerationWeight", "AccelerationFootLeftWeight", "AccelerationFootRightWeight"}) {
        // Example: an "AccelerationWeight" of 2.56 s gives a common length of 2 s, so that clip
        // runs at speed 1.28 and a foot clip of 3 s at 1.5; all three then end together.
        if (MDL::AbstractClip* const found = clip(name); found && found->GetDuration() > 0.0f)
            found->SetSpeed(found->GetDuration() / accelerated);
    }
}

void Physics::RewindTakeOffClip()
{
    // The symbol is made once and shared by all skiers, as this is reached from the step loop.
    static const SYS::Symbol name = SYS::Symbol::FromCString("FlightTransitionWeight");
    MDL::AnimationMixer_ABC* const mixer = element ? element->GetMixer() : nullptr;
    if (MDL::AbstractClip* const clip = mixer ? mixer->FindAnimation(name) : nullptr)
        clip->SetTime(0.0f);
}

float Physics::CallNumber(std::size_t reference)
{
    // The design must be set, as it is read unchecked. The skier's Lua object is the sole
    // argument, and a result that is not a number counts as 0.
    const LuaPlus::LuaFunction<LuaPlus::LuaObject> function(design->Get(static_cast<Ref::Reference>(reference)));
    const LuaPlus::LuaObject result = function(skierLua);
    return result.IsNumber() ? static_cast<float>(result.GetNumber()) : 0.0f;
}

void Physics::CallScript(std::size_t reference)
{
    const LuaPlus::LuaFunction<void> function(design->Get(static_cast<Ref::Reference>(reference)));
    function(skierLua);
}

void Physics::CallAlpena(const char* name, bool withSkier)
{
    const LuaPlus::LuaObject table = design->Get(Ref::ScriptTable);
    const LuaPlus::LuaFunction<void> function(table.IsTable() ? table.GetByName(name) : LuaPlus::LuaObject());
    // The script table goes first, as the self argument of a Lua method call with a colon; the
    // skier follows when asked for.
    if (withSkier)
        function(table, skierLua);
    else
        function(table);
}

bool Physics::ReadAlpenaFlag(const char* name) const
{
    const LuaPlus::LuaObject table = design ? design->Get(Ref::ScriptTable) : LuaPlus::LuaObject();
    if (!table.IsTable())
        return false;
    const LuaPlus::LuaObject value = table.GetByName(name);
    // Follows Lua's own rule of truth: nil and false are false, everything else is true, the
    // number 0 included.
    return value.IsBoolean() ? value.GetBoolean() : !value.IsNil();
}

bool Physics::InTutorialWithoutFalls() const
{
    return ReadAlpenaFlag("isInTutorialMode") && !ReadAlpenaFlag("tutorialAllowFalls");
}

void Physics::SetPhysicsToStartingState()
{
    // A schuss running at the reset counts up to it; the next one starts afresh.
    EndstateSchuss();
    schussStart = 0;
    // Holds his horizontal velocity at zero in each step until the start or CancelStartingStates
    // clears it.
    preStart = true;
    startPending = starting = landing = turning = schuss = slowDown = deadening = won = lost = false;
    flying = polePush = gateMissed = falling = nearMissLeft = nearMissRight = raising = false;
    backward = onGround = hitGround = resting = moving = takeOff = accelerationTransition = false;
    respawnRequested = false;
    left = right = upHeld = down = absorb = previousAbsorb = onGroundBefore = false;
    flightTimer = footRestCountdown = 0.0f;
    restingTurnBlend = load = loadTarget = restingTurnTarget = 0.0f;
    winTimer = loseTimer = raiseTimer = startTimer = 0.0f;
    // The gate timers rest at their full duration, the same values StartGateTimer and Timers put
    // back.
    gateMissedTimer = 1.64f;
    nearMissLeftTimer = nearMissRightTimer = 1.44f;
    polePushCooldown = accelerationTimer = takeOffTimer = landingTimer = 0.0f;
    polePushImpulse = startImpulse = 0.0f;
    turn = 0.0f;
    flightPitch = 0.0f;
    airTime = 0.0f;
    gripAlong = gripAcross = 0;
    targetForward = rotation = SPM::V3d();
    // Nothing to snap to: the next Orientation blends as usual instead of jumping to the target.
    orientationSettled = true;
    forward = SPM::V3d(0.0f, 0.0f, 1.0f);
    // The previous normal must be reset too, since ContactPass starts from it and uses it as the
    // direction of its lift.
    up = groundNormal = previousGroundNormal = SPM::V3d(0.0f, 1.0f, 0.0f);
    velocity = acceleration = correctionOffset = correctionVelocity = SPM::V3d();
    position = displacement = SPM::V3d();
    // What a race leaves in the model besides its flags and timers: a second
    // race with the same inputs must be the first one again.
    side = direction = turnOutDirection = brakeDirection = SPM::V3d();
    speed = lateralRatio = lean = recovery = 0.0f;
    wallCount = groundCount = 0;
    pendingContacts = SkierContacts();
    skipBladeUpdate = false;
    trickFactor = 1.0f;
    superStartActive = false;
    crashProjectionPending = false;
    blades[0]->Reset();
    blades[1]->Reset();
    animations->Reset();
    // Any skier's reset to the start clears the blur, a remote one's too.
    MotionBlurManager::Reset();
    currentLocator = 0;
    // At the origin, upright along +z, at rest: the scripts place him next.
    WriteBody();
    EnableBoxes(true, true, false);
    // The brushing shapes collide for the local player alone; a remote skier has them switched
    // off.
    EnableGeom(brushingBoxes[0], IsLocalPlayer());
    EnableGeom(brushingBoxes[1], IsLocalPlayer());
}

void Physics::ClearStepInputs()
{
    for (std::size_t i = 0; i < SkierAnimationsManager::kInputCount; ++i) {
        const auto input = static_cast<Input>(i);
        // These three outlive a step. Resting is rewritten by every StatePass, while the two start
        // inputs are set once by StartStateStarting and cleared when the start ends or is
        // cancelled.
        if (input == Input::Resting || input == Input::Start || input == Input::SuperStart)
            continue;
        const bool fallInput =
            input == Input::FrontFall || input == Input::FrontLowSpeedFall || input == Input::BackFall;
        // The kind of fall is chosen once, in StartstateFalling, so its input has to survive until
        // Recover clears it.
        if (fallInput && falling)
            continue;
        SetInput(input, 0.0f);
    }
}

void Physics::Step()
{
    // Nothing moves before Initialize has succeeded or while running is off.
    if (!initialized || !running)
        return;
    // The body is read before the sweep box moves on it: its placement is
    // read back through one of its shapes.
    ReadBody();
    SweepAndEnableBoxes();
    if (element) {
        // Each step collides the body where it is, so that the step count of
        // a frame, not its length, decides the trajectory.
        element->ClearCollisions();
        element->Collide();
        pendingContacts = GatherContacts();
    }
    // Has to see the position before KeepOnCourse clamps it: a skier standing exactly on an edge
    // gets no barrier, so in the other order no edge would ever turn him back.
    AddCourseEdges(pendingContacts);
    KeepOnCourse();
    // The body: metres inside the step.
    position = position * 0.01f;
    // From here until the scaling near the end, lengths are in metres and speeds in metres per
    // second; thresholds such as kBackwardFallSpeed are compared in these units.
    velocity = velocity * 0.01f;
    // Acceleration is rebuilt from gravity in each step, so a push lasts only as long as a handler
    // adds it again.
    acceleration = gravity;
    side = SPM::V3d();
    gripAlong = gripAcross = 0;
    targetForward = Unit(targetForward);
    forward = Unit(forward);

    // Must precede the passes, which raise again the inputs that still hold. An input nobody
    // raises in this step is therefore 0 for the animations.
    ClearStepInputs();
    ContactPass(pendingContacts);
    // Emptied once used: without an element nothing replaces the set, and the course edges would
    // pile up from step to step.
    pendingContacts = SkierContacts();

    speed = velocity.GetLength();
    // Measured after ContactPass, so it follows the bounce and the ground. At speed 0 the
    // direction is the zero vector, which avoids a division by zero.
    direction = speed != 0.0f ? velocity * (1.0f / speed) : SPM::V3d();
    maxSpeed = std::max(maxSpeed, speed);

    // Runs before StatePass and so picks its friction by the flags the previous step left.
    Friction();
    StatePass();
    // Back to the minimum in each step; LeanAndYaw sets the smoothing again from the lean when it
    // runs.
    blades[0]->SetContactSmoothing(SkiBlade::kMinContactSmoothing);
    blades[1]->SetContactSmoothing(SkiBlade::kMinContactSmoothing);

    if (starting)
        StartSequence();
    // Exactly one branch runs, in order of priority: the finish overrides a fall, and a fall
    // overrides flight and ground. With no branch taken, gravity and friction alone act on him.
    if (won || lost)
        FinishBraking();
    else if (raising)
        RaiseHandler();
    else if (falling)
        FallHandler();
    else if (flying || takeOff)
        FlightHandler();
    else if (onGround)
        GroundHandler();

    if (backward && !falling && speed > kBackwardFallSpeed)
        StartstateFalling("");

    // StatePass raises this for one step on touching down. Clearing orientationSettled makes
    // Orientation snap to the new slope in this same step, and a fallen skier gets no landing
    // animation.
    if (hitGround) {
        flightPitch = 0.0f;
        orientationSettled = false;
        if (!falling) {
            landing = true;
            landingTimer = 0.0f;
        }
        hitGround = false;
    }
    Timers();
    LandingFallChecks();

    // Until the push-off the horizontal motion is dropped, so slope and impulses cannot carry him
    // away from the start.
    if (preStart || startPending) {
        velocity.x = velocity.z = 0.0f;
        acceleration.x = acceleration.z = 0.0f;
    } else {
        velocity = velocity * 100.0f;
        acceleration = acceleration * 100.0f;
    }
    position = position * 100.0f;
    // Handed to the next ContactPass, which keeps this normal when it finds no ground.
    previousGroundNormal = groundNormal;

    // Recovery is put off until the handlers are done and the position is back in centimetres, so
    // the script works in the units kept between steps. After the finish the request stays
    // pending.
    if (respawnRequested && !won && !lost) {
        CrashRecovery();
        if (lua && design)
            CallScript(Ref::Respawn);
        respawnRequested = false;
        // UpdateFrame skips the blades once after a respawn, then clears this.
        skipBladeUpdate = true;
    }
    // Progress along the course stands still during a fall.
    if (!falling) {
        LocatorsManager* const locators = LocatorsManager::PeekInstance();
        if (locators && locators->GetCount() > 0)
            currentLocator = locators->Progress(currentLocator, position);
    }
    // The order matters: the body is turned and its axes read back, then the position moves, and
    // WriteBody sends both together.
    Orientation();
    Integration();
    WriteBody();
}

void Physics::BindElement()
{
    LSD::LevelEngine* const level = engine ? engine->GetLevelEngine() : nullptr;
    if (!element && level)
        element = dynamic_cast<LSD::PhysicElement*>(level->FindElement(elementName));
    // Without an element the attributes and shapes keep their defaults, and the model still runs
    // on its own vectors.
    if (!element)
        return;
    auto read = [this](const char* name) {
        return static_cast<float>(element->GetAttribute(SYS::Symbol::FromCString(name)));
    };
    attributes.flyingTimerNoCollisionThreshold = read("PHY_Flying_TimerNoCollisionThreshold");
    attributes.mass = read("PHY_Mass");
    attributes.restingSpeedTurn = read("PHY_Resting_SpeedTurn");
    attributes.animSmoothness = read("PHY_AnimSmoothness");
    attributes.refreshFootAtRestTime = read("PHY_RefreshFootAtRestTime");
    attributes.maxTurn = read("PHY_MaxTurn");
    attributes.projectionEffectStrength = read("PHY_ProjectionEffectStrength");
    PHY::Element* const body = element->GetBody();
    if (!body)
        return;
    centralRay = body->FindGeomByName("CentralRay");
    // The order is fixed: index 0 is the sliding box, 1 the resting box, 2 to 4 the fallen ones.
    // EnableBoxes and GatherContacts go by these indices, so each lookup takes its slot whatever
    // it returns.
    for (const char* name : {"BoxSliding", "BoxResting", "BoxFallenSkier", "BoxFallenSkis", "BoxFallenSkierTop"})
        boxes.push_back(body->FindGeomByName(name));
    brushingBoxes[0] = body->FindGeomByName("BoxBrushingLeft");
    brushingBoxes[1] = body->FindGeomByName("BoxBrushingRight");
    if (const auto* sweep = dynamic_cast<const PHY::Geoms::Box*>(boxes[0])) {
        // Kept so that each sweep starts from the resting size; growing the box from its current
        // size would add up step after step.
        sweepRestLengths = sweep->GetLengths();
        sweepRestOffset = sweep->GetOffset();
    }
}

void Physics::EnableBoxes(bool sliding, bool restingBox, bool fallen)
{
    // The flags are recorded even when the shapes are missing, because GatherContacts chooses by
    // them which contacts to read.
    slidingEnabled = sliding;
    restingEnabled = restingBox;
    fallenEnabled = fallen;
    if (boxes.size() < 5)
        return;
    EnableGeom(boxes[0], sliding);
    EnableGeom(boxes[1], restingBox);
    for (std::size_t i = 2; i < boxes.size(); ++i)
        EnableGeom(boxes[i], fallen);
}

void Physics::SweepAndEnableBoxes()
{
    // Grows ahead by the last step's travel so that a fast skier cannot pass a thin wall.
    if (auto* sweep = boxes.empty() ? nullptr : dynamic_cast<PHY::Geoms::Box*>(boxes[0])) {
        const float d = displacement.GetLength();
        // Example: a last step of 40 cm adds 40 to the length and 20 to the width. Moving the
        // centre 20 ahead keeps the rear face in place, so all the extra length lies in front.
        sweep->SetLengths(SPM::V3d(sweepRestLengths.x + d / 2.0f, sweepRestLengths.y, sweepRestLengths.z + d));
        SPM::Mtx4x3 offset = sweepRestOffset;
        offset.pos.z += d / 2.0f;
        if (sweep->GetBody())
            sweep->SetOffset(offset);
    }
    // The flags are those of the previous step: a fall uses the three fallen boxes, braking the
    // resting box, anything else the sliding box.
    if (falling)
        EnableBoxes(false, false, true);
    else
        EnableBoxes(!slowDown, slowDown, false);
}

void Physics::ReadBody()
{
    if (!element || !element->GetBody())
        return;
    element->GetBody()->UpdateMatrixFromRootActor();
    // Taken on every step, before the early return below, so the speed comes from the body even
    // when the placement is kept.
    velocity = element->GetPhysicSpeed();
    // The placement comes back through the first of the body's shapes, which
    // go by address, and an offset shape rounds it: a body nobody moved
    // since the last step keeps the model's own exact values.
    if (bodyWritten && std::memcmp(&element->GetBody()->GetMatrix(), &bodyAsWritten, sizeof bodyAsWritten) == 0)
        return;
    position = element->GetPhysicPos();
    forward = element->GetPhysicAxisZ();
    up = element->GetPhysicAxisY();
}

void Physics::AddContacts(const PHY::Geoms::Geom* geom, bool onRay, SkierContacts& contacts) const
{
    if (!geom)
        return;
    for (const PHY::ContactRecord& record : geom->GetContacts()) {
        // The shape may stand on either side of the record, so the other party has to be looked
        // for.
        const PHY::Geoms::Geom* other = record.GetGeom1() == geom ? record.GetGeom2() : record.GetGeom1();
        LSD::PhysicElement* const touched = TouchedElement(other);
        if (!touched)
            continue;
        // Land is tested first, then checkpoints, which never obstruct. Of the rest only triangle
        // meshes become walls; other shapes are ignored.
        if (touched->GetAttribute(SYS::Symbol::FromCString("IsLand")) != 0.0) {
            contacts.ground.push_back({record.GetNormal().GetNormalizedFast(), record.GetDepth(), onRay});
        } else if (touched->GetAttribute(SYS::Symbol::FromCString("IsCheckPoint")) != 0.0) {
            continue;
        } else if (const auto* mesh = dynamic_cast<const PHY::Geoms::TriMesh*>(other)) {
            // ODE stores the triangle index per side, so it must be taken from the side on which
            // the mesh stands.
            const int triangle = record.GetGeom1() == other ? record.geometry->side1 : record.geometry->side2;
            // The mesh gives its corners placed in the world: its rotation is already in them.
            contacts.walls.push_back(mesh->GetTriangleNormal(triangle));
        }
    }
}

SkierContacts Physics::GatherContacts() const
{
    SkierContacts contacts;
    const auto* ray = dynamic_cast<const PHY::Geoms::Ray*>(centralRay);
    contacts.rayLength = ray ? ray->GetLength() : 0.0f;
    AddContacts(centralRay, true, contacts);
    // One group of boxes is read, matching what EnableBoxes switched on; the ray is read in every
    // state. A missing ray leaves its length at 0.
    if (fallenEnabled) {
        for (std::size_t i = 2; i < boxes.size(); ++i)
            AddContacts(boxes[i], false, contacts);
    } else if (slidingEnabled && !boxes.empty()) {
        AddContacts(boxes[0], false, contacts);
    } else if (restingEnabled && boxes.size() > 1) {
        AddContacts(boxes[1], false, contacts);
    }
    OrderContacts(contacts);
    return contacts;
}

void Physics::AddCourseEdges(SkierContacts& contacts) const
{
    // Past an edge of the course the edge is a barrier, its normal inwards:
    // the wall rule turns the skier back onto the drawn slope.
    if (!design || !design->hasCourse)
        return;
    const AlpenaLuaAccessor::Course& course = design->course;
    const std::size_t before = contacts.walls.size();
    // Strict comparisons: exactly on the edge is still on the course. Beyond a corner two barriers
    // are added, and ContactPass averages their normals.
    if (position.x < course.minX)
        contacts.walls.emplace_back(1.0f, 0.0f, 0.0f);
    if (position.x > course.maxX)
        contacts.walls.emplace_back(-1.0f, 0.0f, 0.0f);
    if (position.z < course.minZ)
        contacts.walls.emplace_back(0.0f, 0.0f, 1.0f);
    if (position.z > course.maxZ)
        contacts.walls.emplace_back(0.0f, 0.0f, -1.0f);
    // Appending breaks the sorted order, so it is restored when an edge was added.
    if (contacts.walls.size() != before)
        OrderContacts(contacts);
}

void Physics::KeepOnCourse()
{
    // The edge turns back only what moves into it: a skier at rest past it
    // (a fall against it stops him there) would fall again at every rise.
    // He stands on the edge instead, and the edge's contact still turns
    // back what moves on.
    if (!design || !design->hasCourse)
        return;
    const AlpenaLuaAccessor::Course& course = design->course;
    // The course limits must be ordered, minimum not above maximum, as std::clamp requires.
    position.x = std::clamp(position.x, course.minX, course.maxX);
    position.z = std::clamp(position.z, course.minZ, course.maxZ);
}

void OrderContacts(SkierContacts& contacts)
{
    // The space hands pairs over in an order that follows where the shapes
    // were allocated; the sums of the step must not, so the contacts go by
    // their geometry. A contact without a finite geometry has none to go by.
    auto unusable = [](const SkierContacts::Ground& g) { return !Finite(g.normal) || !std::isfinite(g.depth); };
    // Filtering comes before sorting because NaN breaks the strict ordering std::sort depends on.
    contacts.ground.erase(std::remove_if(contacts.ground.begin(), contacts.ground.end(), unusable),
                          contacts.ground.end());
    contacts.walls.erase(std::remove_if(contacts.walls.begin(), contacts.walls.end(),
                                        [](const SPM::V3d& n) { return !Finite(n); }),
                         contacts.walls.end());
    auto key = [](const SPM::V3d& v) { return std::make_tuple(v.x, v.y, v.z); };
    std::sort(contacts.ground.begin(), contacts.ground.end(),
              [&key](const SkierContacts::Ground& a, const SkierContacts::Ground& b) {
                  // False sorts before true, so the negated flag puts the ray's contacts first;
                  // depth and then the normal decide among the rest.
                  return std::make_tuple(!a.onRay, a.depth, key(a.normal)) <
                         std::make_tuple(!b.onRay, b.depth, key(b.normal));
              });
    std::sort(contacts.walls.begin(), contacts.walls.end(),
              [&key](const SPM::V3d& a, const SPM::V3d& b) { return key(a) < key(b); });
}

void Physics::WriteBody()
{
    if (!element || !element->GetBody())
        return;
    // The third axis is rebuilt from up and forward, which should stand at right angles for the
    // matrix to be a pure rotation.
    const SPM::V3d rightAxis = Unit(Cross(up, forward));
    element->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3(rightAxis, up, forward), position));
    element->SetPhysicSpeed(velocity);
    if (design)
        element->MoveAlongBody(0.0f, -design->modelOffset, 0.0f);
    element->GetBody()->UpdateMatrixFromRootActor();
    // The copy is taken after the offset and the same matrix update that ReadBody makes, so equal
    // bytes there mean that nobody else moved the body.
    bodyAsWritten = element->GetBody()->GetMatrix();
    bodyWritten = true;
}

void Physics::PublishState()
{
    if (!element)
        return;
    for (const auto& [name, value] : GetPublishedState())
        element->SetAttribute(SYS::Symbol::FromString(name), value);
}

void Physics::ContactPass(const SkierContacts& contacts)
{
    // Without ground contact the last known normal stays in use, so a flying skier still has a
    // plane to steer in.
    groundNormal = previousGroundNormal;
    SPM::V3d normalSum;
    SPM::V3d wallSum;
    float depth = 0.0f;
    wallCount = groundCount = 0;
    // The ray first, then the boxes; the mean depth is over all taken so far.
    for (int pass = 0; pass < 2; ++pass) {
        for (const SkierContacts::Ground& contact : contacts.ground) {
            if (contact.onRay != (pass == 0))
                continue;
            // Each normal counts by its depth, so the deeper contact has more say in the slope.
            normalSum += Unit(contact.normal) * contact.depth;
            depth += contact.depth;
            ++groundCount;
        }
        if (pass == 1)
            for (const SPM::V3d& normal : contacts.walls) {
                wallSum += normal;
                ++wallCount;
            }
        if (groundCount != 0)
            depth /= static_cast<float>(groundCount);
    }
    if (wallCount != 0) {
        // The mean of the wall normals is used as it is, without being brought back to length 1.
        const SPM::V3d n = wallSum * (1.0f / static_cast<float>(wallCount));
        const float bounce = design ? design->maximumBounceSpeed : 0.0f;
        // The speed is capped before the reflection, so the rebound cannot exceed
        // maximumBounceSpeed. The limit is in metres per second.
        if (design && velocity.GetSquaredLength() > design->maximumBounceSpeedSquared)
            velocity = Unit(velocity) * bounce;
        const SPM::V3d t = velocity - n * Dot(n, velocity);
        SPM::V3d p = velocity - t;
        // Makes p point into the wall, so that subtracting it drives him out. With n = (1,0,0), a
        // velocity of (-3,0,4) becomes (3,0,4), and (3,0,4), already leaving, stays unchanged.
        if (Dot(p, n) > 0.0f)
            p = -p;
        position -= p * (2.0f * kDt);
        velocity = t - p;
    }
    if (groundCount != 0) {
        const SPM::V3d g = Unit(normalSum);
        const SPM::V3d& m = previousGroundNormal;
        // For a ray ODE gives the distance from its origin as depth, so the length minus the depth
        // is how far it reaches below the surface. A ray of 100 with a depth of 90 on flat ground
        // lifts him by 10 cm, or 0.1 m here.
        position += m * (Dot(m, g) * (contacts.rayLength - depth) * 0.01f);
        groundNormal = g;
        // Removes all speed along the normal, upwards too, so that only sliding along the slope is
        // left.
        velocity -= g * Dot(g, velocity);
    }
}

void Physics::Friction()
{
    // The reasons to apply no friction are checked once here, which keeps the script call and the
    // division below valid.
    if (!design || !lua || !massUsable)
        return;
    // The first match wins: the air, then a near miss, then braking or the finish, then schuss.
    // Sliding is the default.
    std::size_t function = Ref::GetSlidingFriction;
    if (flying || takeOff)
        function = Ref::GetFlyingFriction;
    else if (nearMissLeft || nearMissRight)
        function = Ref::GetNearMissFriction;
    else if (slowDown || won || lost)
        function = Ref::GetSlowdownFriction;
    else if (schuss)
        function = Ref::GetSchussFriction;
    const float c = CallNumber(function);
    // Linear up to the threshold and quadratic above it. With c = 8 and a mass of 80, a speed of
    // 0.5 below the threshold gives 0.05, a speed of 10 above it gives 10.
    const float force = speed <= design->cxThreshold ? c * speed / attributes.mass : c * speed * speed / attributes.mass;
    if (force > 0.001f && !won && !lost)
        acceleration -= direction * force;
}

void Physics::StatePass()
{
    const float movingThreshold = design ? design->movingSpeedThreshold : 0.0f;
    // Only the local skier falls at a wall; a remote one is merely bounced by ContactPass.
    if (wallCount != 0 && IsLocalPlayer() && !falling && !raising && !won && !lost)
        StartstateFalling("Barrier");
    moving = true;
    resting = false;
    // A pole push, or a speed of exactly 0, does not count as resting.
    if (speed != 0.0f && !polePush && speed < movingThreshold) {
        moving = false;
        resting = true;
    }
    SetInput(Input::Resting, resting ? 1.0f : 0.0f);

    if (groundCount != 0) {
        // Touching down counts as a landing only after a long enough flight, so small bumps
        // trigger nothing. The timer has to be read here, before it is reset below.
        if ((flying || takeOff) && flightTimer > attributes.flyingTimerNoCollisionThreshold) {
            hitGround = true;
            blades[0]->SetContactSmoothing(SkiBlade::kMinContactSmoothing);
            blades[1]->SetContactSmoothing(SkiBlade::kMinContactSmoothing);
        }
        flightTimer = 0.0f;
        flying = takeOff = false;
        onGround = true;
        SetInput(Input::Flying, 0.0f);
    } else {
        flightTimer += kDt;
        // Ground lost for a moment is tolerated up to the threshold, and neither the start nor a
        // pole push can turn into a take-off.
        if (flightTimer > attributes.flyingTimerNoCollisionThreshold && !takeOff && !preStart && !starting &&
            !polePush) {
            RewindTakeOffClip();
            onGround = polePush = false;
            EndstateSchuss();
            // A skier already in flight keeps flying; otherwise the take-off phase comes first,
            // and FlightHandler later turns it into flight.
            if (!flying) {
                takeOff = true;
                takeOffTimer = 0.0f;
            }
        }
    }
    // During a fall the value is frozen, because FallHandler picks its grip by the way he was
    // sliding when he fell.
    if (!falling && !preStart) {
        backward = Dot(direction, forward) < 0.0f && speed > movingThreshold;
        SetInput(Input::Backward, backward ? 1.0f : 0.0f);
    }
    // Braking is decided afresh in each step: it needs the key held, ground contact and forward
    // travel, and ends with any of them.
    slowDown = false;
    SetInput(Input::SlowDown, 0.0f);
    if (!backward && onGround && !falling && !won && !lost && down) {
        slowDown = true;
        SetInput(Input::SlowDown, 1.0f);
    }
    turning = left || right;
    // With no key held the turn keeps the fraction kDt * turnAttenuation of itself per step.
    // Without a design the fraction is 0 and the turn ends at once.
    if (!turning && groundCount != 0)
        turn = turn * kDt * (design ? design->turnAttenuation : 0.0f);
    if (won) {
        // The finish input is raised in every step and has no end; the timer beside it stops near
        // 0 and only steers FinishBraking.
        SetInput(Input::Won, 1.0f);
        if (winTimer > 0.0f)
            winTimer -= kDt;
    }
    if (lost) {
        SetInput(Input::Lost, 1.0f);
        if (loseTimer > 0.0f)
            loseTimer -= kDt;
    }
    if (preStart)
        SetInput(Input::PreStart, 1.0f);
}

SPM::V3d Physics::OnGroundPlane(const SPM::V3d& v) const
{
    // Subtracting the part along the normal leaves the part in the slope. This holds only while
    // groundNormal has length 1.
    return Unit(v - groundNormal * Dot(groundNormal, v));
}

void Physics::Grip(float along, float across)
{
    gripAlong = static_cast<std::uint32_t>(along);
    gripAcross = static_cast<std::uint32_t>(across);
    const SPM::V3d f = OnGroundPlane(forward);
    forward = f;
    const SPM::V3d q = Unit(Cross(f, groundNormal));
    const SPM::V3d lateral = q * Dot(q, velocity);
    const float lateralSpeed = lateral.GetLength();
    // Sideways drift below 1 cm/s is treated as none, since its direction would be mostly noise.
    if (lateralSpeed < 0.01f) {
        lateralRatio = 0.0f;
        side = SPM::V3d();
    } else {
        // The share of the speed that goes sideways, from 0 to 1: 5 m/s of drift at a speed of 10
        // gives 0.5. Both the turn limit and the lean build on it.
        lateralRatio = speed > 0.0f ? lateralSpeed / speed : 0.0f;
        side = Unit(lateral);
    }
    const float aAlong = std::min(along * Dot(f, direction), std::fabs(Dot(f, velocity)) / kDt);
    // The cap is the deceleration that would stop the drift within one step, so grip can end it
    // but not reverse it.
    const float aAcross = std::min(across * Dot(side, direction), std::fabs(Dot(side, velocity)) / kDt);
    // Assigns rather than adds: whatever stood in acceleration is replaced by gravity within the
    // slope less the grip. A push meant to last must be applied after this call.
    acceleration = f * (Dot(f, gravity) - aAlong) + side * (Dot(side, gravity) - aAcross);
    if (!falling)
        acceleration = acceleration * trickFactor;
}

void Physics::ApplyImpulse(float& impulse)
{
    acceleration += OnGroundPlane(forward) * impulse;
    // The caller's own impulse is changed through the reference and fades by a tenth per step:
    // 100, 90, 81.
    impulse *= 0.9f;
}

void Physics::GroundHandler()
{
    rotation.x = rotation.z = 0.0f;
    // Decides on pushes and schuss before turning; the push itself is applied after Grip, in
    // PolePushAfterTurning.
    PolePushAndSchuss();
    if (speed > kMinSpeed) {
        // Must run before the turning below, which reads the lateral ratio it computes.
        if (groundCount != 0)
            Grip(0.0f, 60.0f);
        // A skier at rest turns on the spot, except during a landing, which is finished as a
        // moving one.
        if (!resting || landing) {
            restingTurnBlend = 0.0f;
            SetInput(Input::RestingTurn, 0.0f);
            TurnOnGround();
            LeanAndYaw();
        } else {
            TurnOnTheSpot();
        }
        targetForward = OnGroundPlane(forward);
    }
    PolePushAfterTurning();
    // Tells the first airborne step that he has just left the ground; FlightHandler consumes it.
    onGroundBefore = true;
    Absorption();
    // No vertical acceleration gives a load of 1, and free fall at -9.8 gives 0. UpdateFrame eases
    // the visible load towards this.
    loadTarget = acceleration.y / 9.8f + 1.0f;
}

void Physics::TurnOnGround()
{
    if (!turning)
        return;
    // The tightest turn allowed shrinks with the square of the speed, and reaches 0 when he slides
    // fully sideways.
    float limit = (1.0f - lateralRatio) * CallNumber(Ref::GetCentrifugeForce) /
                  (speed * speed * design->turnSpeedModifier);
    // 0 / 0 means no limit below the maximum turn.
    if (std::isnan(limit))
        limit = std::numeric_limits<float>::infinity();
    const float rate = CallNumber(Ref::GetTurnSpeed);
    if (left) {
        // An opposite turn is dropped at once: from -0.3, holding left starts again at 0 instead
        // of first unwinding. Left wins when both keys are held.
        turn = std::max(turn, 0.0f) + rate * kDt;
        turn = std::min({turn, limit, attributes.maxTurn});
    } else if (right) {
        turn = std::min(turn, 0.0f) - rate * kDt;
        turn = std::max({turn, -limit, -attributes.maxTurn});
    }
}

void Physics::LeanAndYaw()
{
    float yaw = turn;
    if (absorb)
        yaw *= CallNumber(Ref::GetAbsorbTurnCoeff);
    rotation.y = yaw;
    const float a = std::acos(std::clamp(Dot(up, groundNormal), -1.0f, 1.0f)) * kDegrees;
    // Lean may differ from the ground's own tilt by 40 degrees either way. A tilt of 10 allows -30
    // to 50, and the same tilt to the other side -50 to 30.
    float low = a - 40.0f;
    float high = a + 40.0f;
    if (Dot(Cross(up, groundNormal), forward) < 0.0f) {
        low = -(a + 40.0f);
        high = 40.0f - a;
    }
    // A lateral ratio of 0.5 asks for 25 degrees, and the side of the drift sets the sign.
    float wanted = 50.0f * lateralRatio;
    if (Dot(Cross(forward, up), velocity) >= 0.0f)
        wanted = -wanted;
    wanted = std::clamp(wanted, std::min(low, high), std::max(low, high));
    // Closes a fixed share of the remaining gap per step, so the lean approaches its target
    // smoothly.
    lean += (wanted - lean) * 4.0f * kDt;
    SetInput(Input::Lean, lean / 10.0f);
    blades[0]->SetContactSmoothing(std::fabs(lean / 10.0f));
    blades[1]->SetContactSmoothing(std::fabs(lean / 10.0f));
    up = Rotate(SPM::V3d(0.0f, 1.0f, 0.0f), forward, lean);
    // The two cross products put up back at right angles to forward, as WriteBody needs.
    const SPM::V3d right = Unit(Cross(up, forward));
    up = Unit(Cross(forward, right));
}

void Physics::TurnOnTheSpot()
{
    if (!turning)
        return;
    // Here right wins when both keys are held. The rate depends on time alone, not on speed.
    rotation.y = right ? -kDt * attributes.restingSpeedTurn : kDt * attributes.restingSpeedTurn;
    restingTurnTarget = right ? 1.0f : (left ? -1.0f : 0.0f);
    // The blend eases towards the side he turns to; GroundHandler sets it back to 0 once he moves.
    if (std::fabs(restingTurnBlend) > std::fabs(restingTurnTarget))
        restingTurnBlend = restingTurnTarget;
    else
        restingTurnBlend += (restingTurnTarget - restingTurnBlend) * kDt;
    const SPM::V3d right = Unit(Cross(SPM::V3d(0.0f, 1.0f, 0.0f), forward));
    up = Unit(Cross(forward, right));
    SetInput(Input::RestingTurn, restingTurnBlend);
    SetInput(Input::Lean, restingTurnBlend);
}

void Physics::PolePushAndSchuss()
{
    if (backward || falling || raising || starting)
        return;
    // Between the last push and the schuss the transition clip plays out. The up key is not looked
    // at until its timer ends, and then the schuss starts by itself.
    if (accelerationTransition) {
        accelerationTimer -= kDt;
        if (accelerationTimer < 0.0f) {
            accelerationTransition = false;
            SetInput(Input::Acceleration, 0.0f);
            StartstateSchuss();
        }
        return;
    }
    if (!upHeld) {
        EndstateSchuss();
        return;
    }
    // A push has to run its course before the next one can begin or the speed is looked at again.
    if (polePushCooldown > 0.0f) {
        EndstateSchuss();
        return;
    }
    if (speed > design->coupDeBatoningSpeedThreshold) {
        // Crossing the threshold during a push leads through the transition; a skier already fast
        // goes straight into the schuss.
        if (polePush) {
            polePush = false;
            accelerationTransition = true;
            SetInput(Input::Acceleration, 1.0f);
            accelerationTimer = accelerationLength;
        } else {
            StartstateSchuss();
        }
        return;
    }
    // Half a second passes before another push. The impulse is only fetched here and is applied
    // over the following steps.
    polePushCooldown = 0.5f;
    polePush = true;
    EndstateSchuss();
    polePushImpulse = CallNumber(Ref::GetBatoningStrength);
}

void Physics::PolePushAfterTurning()
{
    if (polePush) {
        // Called after Grip, which replaces the acceleration, so the push survives. Once he is
        // fast enough, the impulse is withheld.
        if (speed < design->coupDeBatoningSpeedThreshold)
            ApplyImpulse(polePushImpulse);
        SetInput(Input::PolePush, 1.0f);
        // With the key still held at low speed, PolePushAndSchuss has already renewed the push
        // earlier in this step, so a push found expired here is over.
        if (polePushCooldown <= 0.0f) {
            polePush = false;
            polePushCooldown = kDt;
        }
    } else {
        SetInput(Input::PolePush, 0.0f);
        if (schuss)
            SetInput(Input::Schuss, 1.0f);
    }
    if (polePushCooldown > 0.0f)
        polePushCooldown -= kDt;
}

void Physics::Absorption()
{
    const bool wasAbsorbing = previousAbsorb;
    bool absorbing = previousAbsorb;
    // During a pole push the key is ignored and the last absorbing state is kept.
    if (!polePush) {
        absorbing = absorb;
    }
    const bool wasDeadening = deadening;
    deadening = absorbing && !polePush && !starting;
    if (wasDeadening && (!deadening || slowDown))
        CallScript(Ref::InvertDeadeningAnimation);
    if (deadening && !slowDown) {
        SetInput(Input::Deadening, 1.0f);
        // Overrides the schuss input set just before by PolePushAfterTurning, so the two poses do
        // not mix.
        SetInput(Input::Schuss, 0.0f);
        // The restart script runs on the first absorbing step only, not while the key stays down.
        if (absorbing && !wasAbsorbing)
            CallScript(Ref::RebootDeadeningAnimation);
    } else {
        SetInput(Input::Deadening, 0.0f);
    }
    // Braking forgets the key, so one still held afterwards counts as a new press and restarts the
    // animation.
    previousAbsorb = slowDown ? false : absorbing;
}

void Physics::StartStateStarting()
{
    if (starting)
        return;
    preStart = false;
    // Both flags are set: starting lasts for the whole clip, while startPending holds him in place
    // until the push-off.
    starting = startPending = true;
    if (superStartActive) {
        startImpulse = design && lua ? CallNumber(Ref::GetSuperStartImpulseStrength) : 0.0f;
        startTimer = superStartLength;
        SetInput(Input::SuperStart, 1.0f);
    } else {
        startImpulse = design && lua ? CallNumber(Ref::GetStartingImpulseStrength) : 0.0f;
        startTimer = startLength;
        SetInput(Input::Start, 1.0f);
    }
}

void Physics::StartSequence()
{
    const float length = superStartActive ? superStartLength : startLength;
    if (startTimer <= 0.0f) {
        starting = false;
        startPending = false;
        // Acts as if the up key were held, so pole pushes or a schuss follow the start without a
        // new key press.
        upHeld = true;
        SetInput(Input::Start, 0.0f);
        SetInput(Input::SuperStart, 0.0f);
        if (design && lua)
            CallAlpena("TriggerSuperStartTrick", true);
        return;
    }
    // Example: a clip of 2 s and a lead of 0.74 push once the timer is at 1.26 or less, that is
    // 0.74 s after the start began.
    if (startTimer <= length - pushOffLead) {
        startPending = false;
        ApplyImpulse(startImpulse);
    }
    startTimer -= kDt;
}

void Physics::CancelStartingStates()
{
    // Ends the start without an impulse and without the super start script call.
    startTimer = 0.0f;
    preStart = startPending = starting = false;
    SetInput(Input::PreStart, 0.0f);
    SetInput(Input::Start, 0.0f);
    SetInput(Input::SuperStart, 0.0f);
}

void Physics::StartStateWin()
{
    if (won)
        return;
    won = true;
    // FinishBraking compares this with 2.6, so the first 2.2 of the 4.8 seconds are straight
    // braking and the rest turns him out.
    winTimer = 4.8f;
}

void Physics::StartStateLose()
{
    if (lost)
        return;
    lost = true;
    loseTimer = 4.8f;
}

void Physics::StartGateTimer(bool& flag, float& timer, float initial, std::size_t animation)
{
    // A second trigger while the timer runs is ignored, so the animation is not restarted, and
    // nothing begins during a fall.
    if (flag || falling)
        return;
    flag = true;
    timer = initial;
    if (design && lua)
        CallScript(animation);
}

void Physics::StartStateGateMissed()
{
    StartGateTimer(gateMissed, gateMissedTimer, 1.64f, Ref::StartGateMissedAnimation);
}

void Physics::StartStateGateNearMissed_Left()
{
    StartGateTimer(nearMissLeft, nearMissLeftTimer, 1.44f, Ref::StartGateNearMissedLeftAnimation);
}

void Physics::StartStateGateNearMissed_Right()
{
    StartGateTimer(nearMissRight, nearMissRightTimer, 1.44f, Ref::StartGateNearMissedRightAnimation);
}

void Physics::SetState(const std::string& name, bool value)
{
    // Any name outside the five listed releases all keys at once.
    if (name == "OnLeft")
        left = value;
    else if (name == "OnRight")
        right = value;
    else if (name == "OnUp")
        upHeld = value;
    else if (name == "OnDown")
        down = value;
    else if (name == "OnAbsorb")
        absorb = value;
    else
        left = right = upHeld = down = absorb = false;
}

void Physics::SetTrickInducedAcceleration(float factor)
{
    // Only a rise of the factor triggers the blur boost, so falling back to 1 does not. Grip
    // multiplies the acceleration by the factor outside falls.
    if (factor > trickFactor && IsLocalPlayer())
        MotionBlurManager::TriggerBoost();
    trickFactor = factor;
}

bool Physics::IsHeld(const std::string& name) const
{
    if (name == "OnLeft")
        return left;
    if (name == "OnRight")
        return right;
    if (name == "OnUp")
        return upHeld;
    if (name == "OnDown")
        return down;
    return name == "OnAbsorb" && absorb;
}

void Physics::ResetAnimations()
{
    animations->Reset();
    blades[0]->ResetContacts();
    blades[1]->ResetContacts();
}

void Physics::StartstateSchuss()
{
    // A schussStart of 0 means that no measurement is running, so without a clock the schuss still
    // works but adds no time.
    if (!schuss && schussStart == 0) {
        schussStart = clock ? clock() : 0;
        SYS_LOG_INFO(GetLogger(), "Physics", "Start Schuss!");
    }
    schuss = true;
}

void Physics::EndstateSchuss()
{
    // May be called in any state: with no schuss being timed it only clears the flag, so callers
    // need no check.
    if (schuss && schussStart != 0) {
        const std::uint64_t now = clock ? clock() : schussStart;
        totalSchussTime += now - schussStart;
        schussStart = 0;
        SYS_LOG_INFO(GetLogger(), "Physics", "End Schuss! : total time = %d", static_cast<int>(totalSchussTime));
    }
    schuss = false;
}

void Physics::StartstateFalling(const std::string& reason)
{
    // One fall at a time: the count, the message and the sounds come once until Recover or a reset
    // clears the flag.
    if (falling)
        return;
    if (IsLocalPlayer() && engine)
        engine->SendFall(Common::FallAction::KindOfReason(reason.c_str()));
    if (design && lua)
        CallAlpena("OnPlayerFall", true);
    up = SPM::V3d(0.0f, 1.0f, 0.0f);
    SYS_LOG_INFO(GetLogger(), "Physics", " Skier fell !! ");
    ++falls;
    falling = true;
    // The states that would compete with the fall are dropped here. The crash effect is left to
    // UpdateEffects in the next frame.
    polePush = flying = takeOff = landing = turning = gateMissed = nearMissLeft = nearMissRight = false;
    crashProjectionPending = true;
    EndstateSchuss();
    // Counted down by FallHandler, and only while he is slow enough.
    recovery = design && lua ? CallNumber(Ref::GetRecoveryTime) : 0.0f;
    SYS_LOG_INFO(GetLogger(), "Physics", " He will recover in %f ms.", static_cast<double>(recovery));
    Input kind = Input::FrontFall;
    std::size_t sound = Ref::OnFrontFall;
    // Sliding backwards decides first, then the speed. The slow-fall limit is in km/h, so 18
    // becomes 5 m/s.
    if (Dot(direction, forward) < 0.0f) {
        kind = Input::BackFall;
        sound = Ref::OnBackFall;
    } else if (design && speed <= design->maxSlowFallSpeed / 3.6f) {
        kind = Input::FrontLowSpeedFall;
        sound = Ref::OnLowSpeedFall;
    }
    if (design && lua) {
        const LuaPlus::LuaObject soundTable = design->Get(Ref::Sound);
        const LuaPlus::LuaFunction<void> function(design->Get(static_cast<Ref::Reference>(sound)));
        function(soundTable, skierLua);
    }
    // All three are written, so exactly one is 1; ClearStepInputs leaves them alone during the
    // fall.
    SetInput(Input::FrontFall, kind == Input::FrontFall ? 1.0f : 0.0f);
    SetInput(Input::FrontLowSpeedFall, kind == Input::FrontLowSpeedFall ? 1.0f : 0.0f);
    SetInput(Input::BackFall, kind == Input::BackFall ? 1.0f : 0.0f);
}

void Physics::FlightHandler()
{
    const float keptYaw = rotation.y;
    LeanAndYaw();
    // Only the lean and the up axis of LeanAndYaw are wanted in the air, so its ground yaw is
    // undone.
    rotation.y = keptYaw;
    if (takeOff) {
        SetInput(Input::TakeOff, 1.0f);
        takeOffTimer += kDt;
        // The take-off clip's length separates the two phases. Orientation still runs during
        // take-off but returns early in flight.
        if (takeOffTimer > takeOffLength || falling) {
            takeOff = false;
            flying = true;
        }
    }
    if (flying) {
        SetInput(Input::TakeOff, 0.0f);
        SetInput(Input::Flying, 1.0f);
        if (preStart)
            flying = false;
    }
    if (speed > kMinSpeed) {
        targetForward = OnGroundPlane(forward);
        // The pitch adds up in flightPitch and stops once past the maximum; touching down sets it
        // back to 0.
        rotation.x = flightPitch <= design->flyingMaximumPitchDecrease ? design->flyingPitchDecreaseSpeed * kDt : 0.0f;
        flightPitch += rotation.x;
        // In the air both keys held cancel each other out.
        float yaw = 0.0f;
        if (left)
            yaw += design->flyingTurnSpeed * kDt;
        if (right)
            yaw -= design->flyingTurnSpeed * kDt;
        rotation.y = yaw;
        rotation.z = 0.0f;
    }
    // On the first airborne step only, the legs' absorption takes away upward speed; an absorb key
    // held at that moment can raise the amount but not lower it.
    if (onGroundBefore) {
        float a = CallNumber(Ref::GetNaturalAbsorbSpeed);
        if (previousAbsorb && !slowDown)
            a = std::max(a, design->deadeningAbsorbSpeed);
        velocity.y -= a;
    }
    onGroundBefore = false;
}

void Physics::FallHandler()
{
    if (speed > kMinSpeed) {
        if (!flying && !takeOff) {
            float yaw = 0.0f;
            // The yaw grows with speed, so a fallen skier spins less as he slows down.
            if (right)
                yaw = -design->fallingTurnSpeed * speed * kDt;
            else if (left)
                yaw = design->fallingTurnSpeed * speed * kDt;
            rotation = SPM::V3d(0.0f, yaw, 0.0f);
            up = groundNormal;
            // A backward fall is held back less along the body than a forward one; across it both
            // grip alike.
            Grip(backward ? 20.0f : 30.0f, 30.0f);
        }
        up = groundNormal;
        targetForward = OnGroundPlane(forward);
    }
    // The recovery time runs only below this speed, so a long slide delays getting up.
    if (speed <= design->fallingSpeedThreshold) {
        if (recovery >= 0.0f)
            recovery -= kDt;
        if (recovery < 0.0f)
            Recover();
    }
}

void Physics::Recover()
{
    // Where the tutorial forbids falls the script is told instead, and he stays in the fall
    // without a respawn.
    if (IsLocalPlayer() && InTutorialWithoutFalls()) {
        CallAlpena("FailedInTutorial", false);
        return;
    }
    falling = backward = previousAbsorb = absorb = false;
    restingTurnTarget = 0.0f;
    footRestCountdown = 0.0f;
    SetInput(Input::FrontFall, 0.0f);
    SetInput(Input::FrontLowSpeedFall, 0.0f);
    SetInput(Input::BackFall, 0.0f);
    // Only a request: Step acts on it at its end, after the handlers are done with this step's
    // state.
    respawnRequested = true;
}

void Physics::CrashRecovery()
{
    ResetAnimations();
    falling = false;
    raising = true;
    // RaiseHandler keeps him still for this half second.
    raiseTimer = 0.5f;
    if (element)
        element->StopEffect("CrashProjection");
    // Without a previous camera the current one starts again behind the skier.
    if (IsLocalPlayer() && cameras && cameras->GetCurrentCamera())
        cameras->SelectCamera(cameras->GetCurrentCamera(), false);
}

void Physics::RaiseHandler()
{
    acceleration = velocity = SPM::V3d();
    // A zero flight timer keeps StatePass from reading the pause as a take-off. With onGround
    // cleared, he needs a new contact before GroundHandler runs again.
    flightTimer = 0.0f;
    hitGround = flying = takeOff = onGround = landing = false;
    up = SPM::V3d(0.0f, 1.0f, 0.0f);
    targetForward = OnGroundPlane(forward);
    raiseTimer -= kDt;
    if (raiseTimer < 0.0f)
        raising = false;
}

void Physics::FinishBraking()
{
    if (speed > kMinSpeed) {
        rotation = SPM::V3d();
        if (groundCount != 0)
            Grip(1.0f, 1.0f);
        const SPM::V3d right = Unit(Cross(SPM::V3d(0.0f, 1.0f, 0.0f), forward));
        up = Unit(Cross(forward, right));
        targetForward = OnGroundPlane(forward);
    }
    // Replaces what Grip computed; from that call only the heading, the side and the lateral ratio
    // remain.
    acceleration = SPM::V3d(0.0f, -9.8f, 0.0f);
    // The zero vector left by the reset means that no direction has been chosen. It is chosen
    // once, 45 percent onwards and 55 percent sideways, and kept so that the turn does not wander.
    if (turnOutDirection.x + turnOutDirection.y + turnOutDirection.z == 0.0f) {
        turnOutDirection = direction * 0.45f - Unit(Cross(forward, up)) * 0.55f;
        brakeDirection = -direction;
    }
    const float timer = won ? winTimer : loseTimer;
    const float deceleration = design ? design->finishDecelerationFactor : 0.0f;
    // First he brakes against the direction he arrived in. Later the velocity is bent a little per
    // step at unchanged speed, and braking grows to one and a half times.
    if (timer > 2.6f) {
        acceleration += brakeDirection * deceleration;
    } else {
        velocity = Unit(direction + turnOutDirection * (1.0f / 30.0f)) * speed;
        acceleration += direction * (-1.5f * deceleration);
    }
}

void Physics::Timers()
{
    if (landing) {
        // The timer was set to 0 on touching down, so the landing input lasts as long as the
        // landing clip.
        landingTimer += kDt;
        if (landingTimer <= landingLength) {
            SetInput(Input::Landing, 1.0f);
            SetInput(Input::TakeOff, 0.0f);
        } else {
            landing = false;
            SetInput(Input::Landing, 0.0f);
        }
    }
    struct Gate
    {
        bool& flag;
        float& timer;
        float initial;
        Input input;
    };
    // The entries hold references, so the loop below changes the skier's own flags and timers.
    Gate gates[] = {{gateMissed, gateMissedTimer, 1.64f, Input::GateMissed},
                    {nearMissLeft, nearMissLeftTimer, 1.44f, Input::NearMissLeft},
                    {nearMissRight, nearMissRightTimer, 1.44f, Input::NearMissRight}};
    for (Gate& gate : gates) {
        if (!gate.flag)
            continue;
        SetInput(gate.input, 1.0f);
        gate.timer -= kDt;
        if (gate.timer <= 0.0f) {
            gate.flag = false;
            // The full duration is put back at the end, ready for the next trigger.
            gate.timer = gate.initial;
            SetInput(gate.input, 0.0f);
        }
    }
}

void Physics::LandingFallChecks()
{
    if (!design)
        return;
    // Time in the air adds up across steps and is cleared on the first step on the ground. Flying
    // too long asks for a respawn, or restarts the track in a tutorial without falls.
    if (flying || takeOff) {
        airTime += kDt;
        if (airTime > design->maximumFlyingTime) {
            if (InTutorialWithoutFalls())
                CallAlpena("RestartTrack", false);
            else
                respawnRequested = true;
        }
        return;
    }
    // The angle is compared by cosines: a limit of 60 degrees gives 0.5, so a product of 0.4,
    // about 66 degrees, is beyond it. This must be read before airTime is cleared below.
    if (airTime > 1000.0f * design->minimumFlyingTimeForFallingPossibility &&
        std::cos(design->fallingLandingAngleSide / kDegrees) > Dot(direction, forward))
        StartstateFalling("");
    airTime = 0.0f;
}

void Physics::Orientation()
{
    if (flying)
        return;
    // The share of the gap closed per step: at least animSmoothness, more in a sharp turn, at most
    // 0.2. A quarter of the maximum turn would ask for 0.25 and gets 0.2.
    float k = std::min(std::max(attributes.animSmoothness,
                                attributes.maxTurn != 0.0f ? std::fabs(turn) / attributes.maxTurn : 0.0f),
                       0.2f);
    // After a landing the target is taken over completely, once, so that he does not blend slowly
    // out of his flight pose.
    if (!orientationSettled) {
        k = 1.0f;
        orientationSettled = true;
    }
    const SPM::V3d target = Unit(targetForward);
    if (element && element->GetBody()) {
        // The body turns itself; the step then goes on with its axes.
        if (target.GetSquaredLength() > 0.0f)
            element->BlendPhysicAngle(target, up, k);
        // The handlers' rotation is in radians, while the body and Rotate take degrees.
        element->RotatePhysic(rotation * kDegrees);
        forward = element->GetPhysicAxisZ();
        up = element->GetPhysicAxisY();
        return;
    }
    // Without a body the same blend and rotation are done on the vectors. The length tests skip
    // cases with no usable axis, such as up parallel to forward.
    if (target.GetSquaredLength() > 0.0f)
        forward = Unit(forward + (target - forward) * k);
    const SPM::V3d rightAxis = Unit(Cross(up, forward));
    if (rightAxis.GetSquaredLength() > 0.0f)
        up = Unit(Cross(forward, rightAxis));
    // The step's angles: yaw about up, pitch about the side axis.
    if (rotation.y != 0.0f)
        forward = Unit(Rotate(forward, up, rotation.y * kDegrees));
    if (rotation.x != 0.0f && rightAxis.GetSquaredLength() > 0.0f) {
        forward = Unit(Rotate(forward, rightAxis, rotation.x * kDegrees));
        up = Unit(Rotate(up, rightAxis, rotation.x * kDegrees));
    }
}

void Physics::Integration()
{
    // Half the remaining offset is worked off per second: 100 cm gives 50 cm/s at first, then
    // less. It moves the position but stays out of velocity, so it does not build up.
    correctionVelocity = correctionOffset.GetSquaredLength() != 0.0f ? correctionOffset * 0.5f : SPM::V3d();
    correctionOffset -= correctionVelocity * kDt;
    // The velocity is updated before the position, so each step already moves with its own
    // acceleration.
    velocity += acceleration * kDt;
    displacement = (velocity + correctionVelocity) * kDt;
    // Speed is still in metres per second, so the distance is in metres although the position is
    // in centimetres.
    distance += speed * kDt;
    position += displacement;
}

void Physics::UpdateFrame(std::uint32_t steps)
{
    if (!running)
        return;
    const float t = static_cast<float>(steps) * kDt;
    PublishState();
    // Velocity is in centimetres per second between steps, hence the factor.
    const float elementSpeed = velocity.GetLength() * 0.01f;
    // Resting feet need a slow skier, no special state and at least four ground contacts; anything
    // else restarts the countdown.
    if (elementSpeed > 0.1f || raising || won || lost || turning || groundCount < 4) {
        footRestCountdown = attributes.refreshFootAtRestTime;
    } else {
        // This countdown is in whole milliseconds, unlike the step timers, which run in seconds.
        if (footRestCountdown > 0.0f)
            footRestCountdown -=
                static_cast<float>(static_cast<std::int64_t>(static_cast<float>(steps) * kDt * 1000.0f));
        // Every frame once the countdown is over: each step clears the input.
        if (footRestCountdown <= 0.0f)
            SetInput(Input::FootSlope, SignedSlope(up, groundNormal, forward) / 45.0f);
    }
    // The smoothing time falls from 0.05 at 3 m/s and below to 0.01 at 20 m/s and above, so a fast
    // skier's load reacts quicker. At x = 1 the next line keeps 2 / 2.715, about 74 percent, of
    // the gap.
    const float x = 2.0f * kDt / (0.01f + 0.04f * (1.0f - std::min(std::max(speed - 3.0f, 0.0f) / 17.0f, 1.0f)));
    load = loadTarget + (load - loadTarget) * (1.0f + x) / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    SetInput(Input::Load, load);
    if (IsLocalPlayer())
        MotionBlurManager::Update(t, speed * 3.6f);
    animations->Update(t);
    UpdateEffects();
    if (!falling && !skipBladeUpdate && design && design->enableSkisOutOfTheSnow) {
        for (auto& blade : blades) {
            // A frame without a step has not moved the body, so the rays stay where they are and
            // the blades only update.
            if (steps > 0)
                blade->PlaceRays();
            blade->Update();
        }
    }
    skipBladeUpdate = false;
}

void Physics::UpdateEffects()
{
    // Snow is thrown only above the pole push speed. After the finish the effect goes on for the
    // local player alone.
    const bool small = moving && onGround && !falling && !raising && !preStart &&
                       speed > (design ? design->coupDeBatoningSpeedThreshold : 0.0f) &&
                       ((!won && !lost) || IsLocalPlayer());
    const float strength = attributes.projectionEffectStrength;
    footEffectOn[0] = footEffectOn[1] = small;
    // The big effect needs a lean beyond the strength threshold; a landing plays it on the left
    // foot, and the right one is excluded while the left is on.
    footEffectOn[2] = small && !backward && (strength < lean || landing);
    footEffectOn[3] = small && !backward && !footEffectOn[2] && lean < -strength;
    for (int i = 0; i < 4; ++i) {
        // Only changes reach the element, so a running effect is not started again in every frame.
        if (footEffectOn[i] == footEffectWasOn[i])
            continue;
        footEffectWasOn[i] = footEffectOn[i];
        if (!element)
            continue;
        const char* const foot = i % 2 == 0 ? "Foot_Left" : "Foot_Right";
        if (footEffectOn[i])
            element->PlayEffectOnHotPoint(footEffects[i], foot);
        else
            element->StopEffectOnHotPoint(footEffects[i], foot);
    }
    // A fall asks for this once. The request is dropped after this frame, even if the effect was
    // already playing.
    if (crashProjectionPending && element && !element->IsPlayingEffect("CrashProjection"))
        element->PlayEffect("CrashProjection");
    crashProjectionPending = false;
}

std::vector<std::pair<std::string, float>> Physics::GetPublishedState() const
{
    auto b = [](bool v) { return v ? 1.0f : 0.0f; };
    return {{"PHY_State_PreStart", b(preStart)},     {"PHY_State_Landing", b(landing)},
            {"PHY_State_Turning", b(turning)},       {"PHY_State_Schuss", b(schuss)},
            {"PHY_State_SlowDown", b(slowDown)},     {"PHY_State_Deadening", b(deadening)},
            {"PHY_State_Flying", b(flying || takeOff)}, {"PHY_State_CoupDeBatoning", b(polePush)},
            {"PHY_State_Falling", b(falling)},       {"PHY_State_Raising", b(raising)},
            {"PHY_State_Backward", b(backward)},     {"PHY_State_HitGround", b(hitGround)},
            {"PHY_State_Resting", b(resting)},       {"PHY_State_Moving", b(moving)},
            {"PHY_Beta", lean}};
}

void Physics::SetPlacement(const SPM::V3d& positionCm, const SPM::V3d& velocityCm)
{
    // One NaN would spread through the integration into every later position, so the old placement
    // is kept instead.
    if (!Finite(positionCm) || !Finite(velocityCm)) {
        SYS_LOG_WARN(GetLogger(), "Physics", "Placement of skier %s dropped: not finite", elementName.c_str());
        return;
    }
    position = positionCm;
    velocity = velocityCm;
}

void Physics::OnPhysicStatusReceived(std::uint32_t lagInMs, const SPM::V3d& receivedPosition,
                                     const SPM::V3d& receivedForward, const SPM::V3d& receivedUp,
                                     const SPM::V3d& receivedVelocity, bool)
{
    if (const char* const fault =
            GhostAndReplay::Client::MotionFault(receivedPosition, receivedVelocity, receivedUp, receivedForward)) {
        SYS_LOG_WARN(GetLogger(), "Physics", "State of skier %s dropped: %s", elementName.c_str(), fault);
        return;
    }
    // A negative setting counts as 0, and without a design no lag at all is tolerated.
    const std::uint32_t tolerated = design ? static_cast<std::uint32_t>(std::max(design->maxToleratedLagInMs, 0)) : 0;
    if (lagInMs > tolerated) {
        SYS_LOG_WARN(GetLogger(), "Physics", "Unacceptable lag of %u ! - the maximum tolerated lag is %u", lagInMs,
                     tolerated);
        // Too late to predict from: the received state is taken as it is, and the pending
        // correction is dropped because it belongs to the old position.
        position = receivedPosition;
        forward = Unit(receivedForward);
        up = Unit(receivedUp);
        velocity = receivedVelocity;
        correctionOffset = SPM::V3d();
        return;
    }
    const float t = static_cast<float>(lagInMs / 1000);
    // Own acceleration in cm/s^2 as the last step left it.
    const SPM::V3d predicted = receivedPosition + receivedVelocity * t + acceleration * (t * t * 0.5f);
    // The difference is not applied at once; Integration works it off over the next steps. A new
    // state replaces the remainder instead of adding to it.
    correctionOffset = predicted - position;
    const float length = correctionOffset.GetLength();
    // Too far apart to glide: a limit of 5 m is 500 cm, and beyond it he jumps to the predicted
    // place.
    if (design && length > design->maxToleratedDistanceInMeters * 100.0f) {
        SYS_LOG_INFO(GetLogger(), "Physics", "Reached distance difference limit ! %f", static_cast<double>(length));
        if (falling && recovery < 0.0f)
            Recover();
        position = predicted;
        correctionOffset = SPM::V3d();
    }
    // The axes go halfway to the received ones with each message, while the velocity is taken over
    // whole.
    forward = Unit(forward + (Unit(receivedForward) - forward) * 0.5f);
    up = Unit(up + (Unit(receivedUp) - up) * 0.5f);
    velocity = receivedVelocity;
}

bool Physics::AdaptToGround()
{
    SYS_LOG_INFO(GetLogger(), "Physics", "AdaptToGround Player %u", playerNumber);
    EndstateSchuss();
    slowDown = polePush = falling = backward = false;
    auto* const ray = dynamic_cast<PHY::Geoms::Ray*>(centralRay);
    if (element && element->GetBody() && ray) {
        const SPM::V3d origin = ray->GetOrigin();
        const float length = ray->GetLength();
        // Cast from well above so that a skier sunk into the slope finds it too.
        ray->SetOrigin(origin + SPM::V3d(0.0f, 1000.0f, 0.0f));
        ray->SetLength(2500.0f);
        // Old contacts must go first, or a hit from the ray's normal placement could be taken for
        // the new one.
        ray->ClearContacts();
        element->Collide();
        for (const PHY::ContactRecord& record : ray->GetContacts()) {
            LSD::PhysicElement* const touched =
                TouchedElement(record.GetGeom1() == ray ? record.GetGeom2() : record.GetGeom1());
            if (!touched || touched->GetAttribute(SYS::Symbol::FromCString("IsLand")) == 0.0)
                continue;
            // The normal is weighted by the hit's depth against one unit of straight up, so at a
            // depth of 1000 the slope decides almost alone.
            groundNormal = Unit(record.GetNormal() * record.GetDepth() + SPM::V3d(0.0f, 1.0f, 0.0f));
            position = record.GetPosition() + groundNormal * (design ? design->modelOffset : 0.0f);
            // Needs the new normal set above, since the heading is laid into that plane.
            targetForward = OnGroundPlane(forward);
            forward = targetForward;
            up = groundNormal;
            WriteBody();
            break;
        }
        // The ray serves GatherContacts in every step, so its usual origin and length are put back
        // whether ground was found or not.
        ray->SetOrigin(origin);
        ray->SetLength(length);
    }
    // A correction still pending would pull him away from the place just found.
    correctionOffset = SPM::V3d();
    return true;
}

std::uint32_t Physics::GetNextLocator() const
{
    LocatorsManager* const locators = LocatorsManager::PeekInstance();
    // Without a locators manager the answer is 0; the query does not create one.
    return locators ? locators->Next(currentLocator) : 0;
}

std::uint32_t Physics::GetFartherLocator(std::uint32_t n) const
{
    LocatorsManager* const locators = LocatorsManager::PeekInstance();
    return locators ? locators->Farther(currentLocator, n) : 0;
}

} // namespace Alpena
