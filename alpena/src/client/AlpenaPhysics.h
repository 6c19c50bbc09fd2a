#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alpena/src/client/SkierAnimationsManager.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

namespace LuaPlus {
class LuaState;
}
namespace LSD {
class PhysicElement;
}
namespace PHY::Geoms {
class Geom;
}
namespace Meridel {
class CameraManager;
}

namespace Alpena {

class AlpenaLuaAccessor;
class GameEngine;
class SkiBlade;

// What the collision pass found for the skier's shapes in one step.
struct SkierContacts
{
    struct Ground
    {
        SPM::V3d normal;
        float depth = 0.0f; // centimetres from the ray's origin
        bool onRay = true;
    };
    std::vector<Ground> ground;
    std::vector<SPM::V3d> walls; // unit normals of the touched triangles
    float rayLength = 0.0f;      // centimetres
};

// Drops contacts without a finite geometry and puts the rest in an order
// that depends on their geometry only.
void OrderContacts(SkierContacts& contacts);

// The numbers of the skier's element definition the model reads once.
struct SkierAttributes
{
    float flyingTimerNoCollisionThreshold = 0.0f;
    float mass = 0.0f;
    float restingSpeedTurn = 0.0f;
    float animSmoothness = 0.0f;
    float refreshFootAtRestTime = 0.0f;
    float maxTurn = 0.0f;
    float projectionEffectStrength = 0.0f;
};

// One skier's motion model: reads the contacts, decides the state, sums
// gravity, friction and grip and integrates in metres at a fixed step.
class Physics
{
public:
    using Input = SkierAnimationsManager::Input;

    Physics(std::string elementName, std::uint32_t playerNumber);
    virtual ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    std::uint32_t GetPlayerNumber() const { return playerNumber; }
    const std::string& GetElementName() const { return elementName; }
    bool IsLocalPlayer() const { return elementName == "Player"; }

    // Once; later calls do nothing. Errors are logged.
    void Initialize(const AlpenaLuaAccessor& design, LuaPlus::LuaState* state, GameEngine* engine = nullptr);
    bool IsInitialized() const { return initialized; }
    void SetAttributes(const SkierAttributes& values) { attributes = values; }
    // The contacts the next step works with.
    void SetContacts(const SkierContacts& contacts)
    {
        pendingContacts = contacts;
        OrderContacts(pendingContacts);
    }
    // The skier's element when it is not the engine's level element of that name.
    void SetElement(LSD::PhysicElement* skier) { element = skier; }
    // The race cameras a crash recovery reselects; the engine's controller by default.
    void SetCameraManager(Meridel::CameraManager* manager) { cameras = manager; }
    // Game clock in ms for the schuss timing.
    void SetClock(std::function<std::uint64_t()> source) { clock = std::move(source); }

    void Step();
    void UpdateFrame(std::uint32_t steps);
    bool IsRunning() const { return running; }
    void StopPhysics() { running = false; }
    void ResumePhysics() { running = true; }

    // Requests.
    void SetPhysicsToStartingState();
    void StartStateStarting();
    void CancelStartingStates();
    void StartStateWin();
    void StartStateLose();
    void StartStateGateMissed();
    void StartStateGateNearMissed_Left();
    void StartStateGateNearMissed_Right();
    void RequestGateFall() { StartstateFalling("Gate"); }
    void SetState(const std::string& name, bool value);
    // The input under SetState's name; false for any other name.
    bool IsHeld(const std::string& name) const;
    void SetSuperStartActive() { superStartActive = true; }
    void SetTrickInducedAcceleration(float factor);
    void ResetAnimations();
    void StartstateFalling(const std::string& reason);
    void StartstateSchuss();
    void EndstateSchuss();
    // A racer's state from the network, centimetres; the flag is unused.
    void OnPhysicStatusReceived(std::uint32_t lagInMs, const SPM::V3d& position, const SPM::V3d& forward,
                                const SPM::V3d& up, const SPM::V3d& velocity, bool flag);
    bool AdaptToGround();

    // Readers.
    std::uint64_t GetSchussTime() const { return totalSchussTime; }
    float GetDistance() const { return distance; }
    // Metres; the step adds to it.
    void SetDistance(float metres) { distance = metres; }
    std::uint32_t GetFallCount() const { return falls; }
    float GetSpeedKmh() const { return speed * 3.6f; }
    float GetMaxSpeedKmh() const { return maxSpeed * 3.6f; }
    float GetLateralSpeedRatio() const { return lateralRatio; }
    std::uint32_t GetCurrentLocator() const { return currentLocator; }
    std::uint32_t GetNextLocator() const;
    std::uint32_t GetFartherLocator(std::uint32_t n) const;

    // State as the step leaves it (centimetres for the position, m/s for the velocity).
    const SPM::V3d& GetPosition() const { return position; }
    const SPM::V3d& GetVelocity() const { return velocity; }
    const SPM::V3d& GetAcceleration() const { return acceleration; }
    const SPM::V3d& GetDirection() const { return direction; }
    const SPM::V3d& GetForward() const { return forward; }
    const SPM::V3d& GetUp() const { return up; }
    const SPM::V3d& GetRotation() const { return rotation; }
    const SPM::V3d& GetCorrectionOffset() const { return correctionOffset; }
    float GetLean() const { return lean; }
    float GetTurn() const { return turn; }
    float GetWinTimer() const { return winTimer; }
    bool IsMoving() const { return moving; }
    bool IsResting() const { return resting; }
    bool IsFalling() const { return falling; }
    bool IsRaising() const { return raising; }
    bool IsStarting() const { return starting; }
    bool IsPreStart() const { return preStart; }
    bool IsPolePush() const { return polePush; }
    bool IsFlying() const { return flying || takeOff; }
    bool IsSchuss() const { return schuss; }
    bool IsGateMissed() const { return gateMissed; }
    bool IsWon() const { return won; }
    bool IsOrientationSettled() const { return orientationSettled; }
    const SkierAnimationsManager& GetAnimations() const { return *animations; }
    const SkiBlade& GetBlade(int index) const { return *blades[index]; }
    // Small left, small right, big left, big right, as the level's lighting names them.
    const std::string& GetFootEffect(int index) const { return footEffects[index]; }
    // The state flags under their published names, with "PHY_Beta".
    std::vector<std::pair<std::string, float>> GetPublishedState() const;
    // Position and velocity in centimetres, as a state from outside sets them.
    void SetPlacement(const SPM::V3d& positionCm, const SPM::V3d& velocityCm);

private:
    float CallNumber(std::size_t reference);
    void CallScript(std::size_t reference);
    void CallAlpena(const char* name, bool withSkier);
    bool ReadAlpenaFlag(const char* name) const;
    bool InTutorialWithoutFalls() const;

    // The element's side: read before the step, contacts of its shapes, written after.
    void BindElement();
    void ReadBody();
    SkierContacts GatherContacts() const;
    void AddContacts(const PHY::Geoms::Geom* geom, bool onRay, SkierContacts& contacts) const;
    void AddCourseEdges(SkierContacts& contacts) const;
    void KeepOnCourse();
    void WriteBody();
    void EnableBoxes(bool sliding, bool resting, bool fallen);
    void SweepAndEnableBoxes();
    void PublishState();
    void ContactPass(const SkierContacts& contacts);
    void Friction();
    void StatePass();
    void Grip(float along, float across);
    void ApplyImpulse(float& impulse);
    SPM::V3d OnGroundPlane(const SPM::V3d& v) const;
    void GroundHandler();
    void TurnOnGround();
    void LeanAndYaw();
    void TurnOnTheSpot();
    void PolePushAndSchuss();
    void PolePushAfterTurning();
    void Absorption();
    void StartSequence();
    void FlightHandler();
    void FallHandler();
    void Recover();
    void RaiseHandler();
    void FinishBraking();
    void StartGateTimer(bool& flag, float& timer, float initial, std::size_t animation);
    void Timers();
    void LandingFallChecks();
    void CrashRecovery();
    void Orientation();
    void Integration();
    void ClearStepInputs();
    void ReadMixer();
    void RewindTakeOffClip();
    void ReadNightFlag();
    void UpdateEffects();
    void SetInput(Input input, float value) { animations->Set(input, value); }

    std::string elementName;
    std::uint32_t playerNumber;
    const AlpenaLuaAccessor* design = nullptr;
    LuaPlus::LuaState* lua = nullptr;
    GameEngine* engine = nullptr;
    Meridel::CameraManager* cameras = nullptr;
    LuaPlus::LuaObject skierLua;
    LSD::PhysicElement* element = nullptr;
    PHY::Geoms::Geom* centralRay = nullptr;
    std::vector<PHY::Geoms::Geom*> boxes; // sliding, resting, then the three fallen ones
    PHY::Geoms::Geom* brushingBoxes[2] = {nullptr, nullptr};
    SPM::Mtx4x3 bodyAsWritten; // the body's placement read back after the last write
    bool bodyWritten = false;
    SPM::V3d sweepRestLengths;
    SPM::Mtx4x3 sweepRestOffset;
    bool slidingEnabled = true, restingEnabled = true, fallenEnabled = false;
    SkierAttributes attributes;
    SkierContacts pendingContacts;
    std::function<std::uint64_t()> clock;

    bool running = true;
    bool initialized = false;
    bool orientationSettled = true;
    bool massUsable = false;

    SPM::V3d gravity{0.0f, -9.81f, 0.0f};
    SPM::V3d targetForward;
    SPM::V3d previousGroundNormal{0.0f, 1.0f, 0.0f};
    SPM::V3d rotation;
    SPM::V3d forward{0.0f, 0.0f, 1.0f};
    SPM::V3d up{0.0f, 1.0f, 0.0f};
    SPM::V3d position; // centimetres between steps, metres inside one
    SPM::V3d displacement;
    SPM::V3d velocity;
    SPM::V3d acceleration;
    SPM::V3d side;
    SPM::V3d direction;
    SPM::V3d groundNormal{0.0f, 1.0f, 0.0f};
    SPM::V3d turnOutDirection;
    SPM::V3d brakeDirection;
    float speed = 0.0f;
    float turn = 0.0f;
    float lateralRatio = 0.0f;
    float lean = 0.0f;
    float polePushImpulse = 0.0f;
    float startImpulse = 0.0f;
    std::uint32_t gripAlong = 0;
    std::uint32_t gripAcross = 0;
    float flightPitch = 0.0f;
    float trickFactor = 1.0f;
    float recovery = 0.0f;
    float airTime = 0.0f;
    SPM::V3d correctionOffset; // centimetres
    SPM::V3d correctionVelocity;
    std::uint32_t wallCount = 0;
    std::uint32_t groundCount = 0;
    std::unique_ptr<SkiBlade> blades[2];
    bool skipBladeUpdate = false;

    // State flags.
    bool preStart = true, startPending = false, starting = false, landing = false, turning = false;
    bool schuss = false, slowDown = false, deadening = false, won = false, lost = false, flying = false;
    bool polePush = false, gateMissed = false, falling = false, nearMissLeft = false, nearMissRight = false;
    bool raising = false, backward = false, onGround = false, hitGround = false, resting = false;
    bool moving = false, takeOff = false, accelerationTransition = false, respawnRequested = false;
    // Inputs.
    bool left = false, right = false, upHeld = false, down = false, absorb = false;
    bool previousAbsorb = false, onGroundBefore = false;

    float flightTimer = 0.0f;
    float footRestCountdown = 0.0f;
    float restingTurnBlend = 0.0f, load = 0.0f, loadTarget = 0.0f, restingTurnTarget = 0.0f;
    float winTimer = 0.0f, loseTimer = 0.0f, raiseTimer = 0.0f, startTimer = 0.0f;
    float gateMissedTimer = 1.64f, nearMissLeftTimer = 1.44f, nearMissRightTimer = 1.44f;
    float polePushCooldown = 0.0f, accelerationTimer = 0.0f, takeOffTimer = 0.0f, landingTimer = 0.0f;
    float startLength = 0.0f, superStartLength = 0.0f, takeOffLength = 0.0f, accelerationLength = 0.0f;
    float landingLength = 0.0f;
    float pushOffLead = 0.74f;
    // Small left, small right, big left, big right.
    std::string footEffects[4];
    bool footEffectOn[4] = {}, footEffectWasOn[4] = {};
    bool superStartActive = false, crashProjectionPending = false;
    std::uint64_t schussStart = 0, totalSchussTime = 0;
    float distance = 0.0f;
    std::uint32_t falls = 0;
    float maxSpeed = 0.0f;
    std::uint32_t currentLocator = 0;
    std::unique_ptr<SkierAnimationsManager> animations;
};

} // namespace Alpena
