#pragma once

#include <cstdint>

#include "sledra/src/client/PhysicHistory.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"

namespace LSD {
class PhysicElement;
}

namespace PHY::Geoms {
class Ray;
}

namespace Sledra {

namespace Common {
class MoveAction;
}

struct Tuning;

// The length of one fixed physics step, slightly above 1/60 s.
constexpr float kPhysicsStep = 0.016666669f;

// A border or ice contact of one ray: point and depth in centimetres.
struct SledContact
{
    SPM::V3d position;
    SPM::V3d normal;
    float depth = 0.0f;
};

// The kinematic motion model of one sled: metres inside, centimetres on the
// element, steered along the track's locators.
class SledPhysics : public virtual LuaPlus::Bound
{
public:
    // Position and axes from the element's body; a null element is allowed
    // for a model without a level (everything then starts at zero).
    SledPhysics(const LuaPlus::LuaObject& sledTable, bool isLocal, LSD::PhysicElement* element, bool isFollowed);
    virtual ~SledPhysics();

    virtual void BeginFrame() {}
    virtual void Step();
    virtual void Interpolate(float leftover);
    virtual void EndFrame(float frameTime);
    virtual void Stop() { active = false; }

    // Fixed-step pieces, public for the manager and the tests.
    void ComputeStep();
    void ComputeForces();
    bool PassLocator();
    void FollowTrack();
    void ComputeCentrifugalForce();
    void ApplyStateForces();
    void ApplySpeedControl();
    // Follows no move: the current speed is kept.
    void HoldSpeed();
    void Integrate();
    void UpdateTurnAnimation();
    // The element's model at the body's pose less the model offset, in the
    // body's axes.
    void ApplyModelOffset();
    // Snow sparks on the touched side, stopped after a frame without touch.
    void UpdateSparks(bool touched, bool leftRay);
    SPM::V3d ComputeFriction() const;
    // One border ray's contact (none: null).
    void CheckBorder(const SledContact* contact, int ray);
    // Both border contacts given (null when the ray found none).
    void UpdateBorders(const SledContact* right, const SledContact* left);
    // The two track contacts (null when none).
    void SnapToTrack(const SledContact* back, const SledContact* front);
    // The element's rays collide with the world; their best contacts hold
    // the sled on the ice and against the borders.
    void CollideRays();
    // The ray's highest contact on anything but a check point; false when
    // the ray is missing or found nothing.
    bool BestContact(int ray, SledContact& out) const;
    bool HasRay(int ray) const { return rays[ray] != nullptr; }

    // The signed radius through three points; a straight line gives the
    // largest float.
    static float CurveRadius(const SPM::V3d& a, const SPM::V3d& b, const SPM::V3d& c);

    // A remote sled's move and its lag: pulled towards it within the
    // teleport distance, else placed on it ("Teleport!").
    void OnMoveReceivedFromNetwork(const Common::MoveAction& move, std::int64_t lagMs);
    // Element units (cm, cm/s); an index past the last locator pair is
    // clamped to it with a warning.
    void ForcePhysic(const SPM::V3d& pos, const SPM::V3d& dirAt, const SPM::V3d& dirUp, const SPM::V3d& speedCm,
                     std::int64_t locatorIndex);
    // The model takes the element's pose and speed.
    void MatchToLsdAgent();
    // The next locator in metres; zero past the track's end.
    SPM::V3d GetNextLocatorPosition() const;
    float GetTargetSpeed() const { return targetSpeed; }

    void BeginAccelerationSequence();
    void OnBeginAcceleration();
    void OnStopAcceleration();
    void OnNewStep();
    bool IsAccelerationPending() const { return accelerationPending; }
    bool IsAccelerationRunning() const { return accelerationRunning; }
    float GetAccelerationBeginTime() const { return accelerationBegin; }
    float GetAccelerationEndTime() const { return accelerationEnd; }

    // The finish point's pose at FinishSpeedInKMH, then braking; without a
    // finish point only the braking starts (logged).
    void StartFinishSequence();
    // "Physics" in the sled's Lua table (when it is one).
    void RegisterLuaMethods();

    void Brake() { braking = true; }
    void SetMinimumSpeed(float value) { minimumSpeed = value; }
    void SetStartAccelerationStrength(float value) { startAccelerationStrength = value; }
    void SetSuperAerodynamicsFactor(float value) { superAerodynamicsFactor = value; }
    void SetSuperCollisionFactor(float value) { superCollisionFactor = value; }
    void SetAvoidanceMaxForce(float value) { avoidanceMaxForce = value; }
    std::uint32_t GetBorderWarningCount() const { return borderWarnings; }
    bool IsTouchingLeftBorder() const { return touching && borderRay == kLeftRay; }
    bool IsTouchingRightBorder() const { return touching && borderRay == kRightRay; }
    double GetNextLocatorNumber() const { return nextLocator; }
    bool IsBraking() const { return braking; }
    void SetTricksAccelerationMultiplier(float value);
    float GetTricksAccelerationMultiplier() const { return tricksMultiplier; }
    void SetInterpolationEnabled(bool value) { interpolation = value; }
    bool IsInterpolationEnabled() const { return interpolation; }
    void SetIsFollowed(bool value) { isFollowed = value; }

    // Test and model state.
    void SetTuning(const Tuning* value) { tuning = value; }
    void SetState(const SPM::V3d& position, const SPM::V3d& velocity, const SPM::V3d& forward, const SPM::V3d& up);
    void SetLocators(std::int32_t prev, std::int32_t next)
    {
        prevLocator = prev;
        nextLocator = next;
    }
    void SetTimeSource(std::uint64_t (*now)()) { clock = now; }
    const SPM::V3d& GetPosition() const { return position; }
    const SPM::V3d& GetVelocity() const { return velocity; }
    const SPM::V3d& GetForce() const { return force; }
    const SPM::V3d& GetForward() const { return forward; }
    const SPM::V3d& GetLateral() const { return lateral; }
    const SPM::V3d& GetCentrifugalForce() const { return centrifugalForce; }
    float GetCentrifugalForceLength() const { return centrifugalLength; }
    float GetCurveRadius() const { return curveRadius; }
    float GetSpeed() const { return speed; }
    std::uint32_t GetStep() const { return stepCounter; }
    std::int32_t GetPrevLocatorIndex() const { return prevLocator; }
    std::int32_t GetNextLocatorIndex() const { return nextLocator; }
    bool IsTouchingBorder() const { return touching; }
    bool IsNearBorder() const { return nearBorder; }
    int GetBorderRay() const { return borderRay; }
    std::uint32_t GetBorderHitCount() const { return borderHits; }
    std::uint64_t GetLastTouchDate() const { return lastTouchDate; }
    LSD::PhysicElement* GetElement() const { return element; }
    const SPM::V3d& GetModelOffset() const { return modelOffset; }
    bool AreLeftSparksOn() const { return leftSparks; }
    bool AreRightSparksOn() const { return rightSparks; }
    bool IsTouchedThisFrame() const { return touchedThisFrame; }

    static constexpr int kNoRay = -1;
    static constexpr int kBackRay = 0;
    static constexpr int kTrackRay = 1;
    static constexpr int kLeftRay = 2;
    static constexpr int kRightRay = 3;

private:
    void ReadModelOffsets();
    void RecordState();
    void RestoreState(std::uint32_t step);
    void WriteToElement(bool smooth);
    double Attribute(const char* name) const;
    void SetElementAttribute(const char* name, double value);
    const Tuning& Tune() const;
    void CallNetworkEvent(const char* name, bool withStep);
    std::uint64_t Now() const;

    LSD::PhysicElement* element;
    LuaPlus::LuaObject sledTable;
    const Tuning* tuning = nullptr;
    std::uint32_t stepCounter = 0;
    std::uint32_t lastComputedStep = 0;
    bool active = true;
    bool isLocal;
    bool isFollowed;
    float accelerationBegin = -1.0f;
    float accelerationEnd = -1.0f;
    bool accelerationPending = false;
    bool accelerationRunning = false;
    SPM::V3d position;
    SPM::V3d velocity;
    SPM::V3d force;
    SPM::V3d forward{0.0f, 0.0f, 1.0f};
    SPM::V3d up{0.0f, 1.0f, 0.0f};
    SPM::V3d lateral;
    float speed = 0.0f;
    PhysicHistory history;
    float tricksMultiplier = 1.0f;
    float startAccelerationStrength = 0.0f;
    float superAerodynamicsFactor = 0.0f;
    float superCollisionFactor = 0.0f;
    float avoidanceMaxForce = 0.0f;
    float minimumSpeed = 0.0f;
    float curveRadius = 0.0f;
    float centrifugalLength = 0.0f;
    SPM::V3d centrifugalForce;
    SPM::V3d passingPosition;
    SPM::V3d modelOffset;
    bool leftSparks = false;
    bool rightSparks = false;
    std::int32_t prevLocator = 0;
    std::int32_t nextLocator = 1;
    bool braking = false;
    bool touching = false;
    bool nearBorder = false;
    bool warningArmed = true;
    bool touchedThisFrame = false;
    bool frameStart = true;
    int borderRay = kNoRay;
    float borderDistance = 0.0f;
    float impactSpeed = 0.0f;
    SPM::V3d avoidance;
    std::uint32_t borderHits = 0;
    std::uint32_t borderWarnings = 0;
    bool interpolation = false;
    float targetSpeed = 0.0f;
    // The last move's speed, how far (m) the sled is still behind where it
    // carries the pilot, and the time (s) it is to close that in.
    float moveSpeed = 0.0f;
    float gapAhead = 0.0f;
    float correctionTime = 1.0f;
    // A move (or a kept speed) to follow; none before the first.
    bool following = false;
    std::uint64_t lastTouchDate = 0;
    std::uint64_t (*clock)() = nullptr;
    // Back track, track, left and right border rays (kBackRay..kRightRay).
    PHY::Geoms::Ray* rays[4] = {};
};

} // namespace Sledra
