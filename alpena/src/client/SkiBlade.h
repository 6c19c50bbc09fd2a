#pragma once

#include <cstdint>
#include <limits>

#include "library/dev/src/spm/V3d.h"

namespace LSD {
class PhysicElement;
}
namespace MDL {
class Model;
}
namespace PHY {
class Actor;
class Element;
namespace Geoms {
class Geom;
}
} // namespace PHY
namespace SPM {
class TNode;
}

namespace Alpena {

class AlpenaLuaAccessor;

// Keeps one ski on the snow in the picture: two rays under the ski give the
// ground's distance at its front and rear, from which two pitch angles go
// into the ankle bone of the blended pose. Index 0 is the left ski, 1 the
// right.
class SkiBlade
{
public:
    static constexpr float kMinContactSmoothing = 0.0001f;
    static constexpr float kNoGround = std::numeric_limits<float>::max();

    // Inert: no skier to follow.
    explicit SkiBlade(std::uint32_t index);
    // The skier's body and model; a missing ray, node or bone leaves the blade inert.
    SkiBlade(LSD::PhysicElement* skier, std::uint32_t index, const AlpenaLuaAccessor& design);
    SkiBlade(PHY::Element* body, MDL::Model* model, std::uint32_t index, const AlpenaLuaAccessor& design);
    virtual ~SkiBlade() = default;
    SkiBlade(const SkiBlade&) = delete;
    SkiBlade& operator=(const SkiBlade&) = delete;

    std::uint32_t GetIndex() const { return index; }
    bool IsInert() const { return !model; }
    // Clamped to [0.0001, 1]: the value is cubed in a divisor.
    void SetContactSmoothing(float value);
    float GetContactSmoothing() const { return contactSmoothing; }
    float GetAnkleAngle() const { return ankleAngle; }
    float GetRearAngle() const { return rearAngle; }
    float GetFrontDistance() const { return frontDistance; }
    float GetRearDistance() const { return rearDistance; }
    const SPM::V3d& GetRayOffset() const { return rayOffset; }

    void Reset();
    // No ground seen yet.
    void ResetContacts();
    // The leg nodes to the blended pose, the rays under the foot.
    void PlaceRays();
    // CastRays, ComputeAngles, ApplyToAnkle.
    void Update();

    void CastRays();
    // The new distance from the previous one and a hit: a shrinking one at
    // once, a growing one by at most ContactSmoothSpeed / v^3.
    float Smooth(float previous, float hit) const;
    void ComputeAngles();
    void ApplyToAnkle();
    // Distances as a cast would leave them (tests, tools).
    void SetDistances(float front, float rear)
    {
        frontDistance = front;
        rearDistance = rear;
    }

private:
    void Bind(PHY::Element* body, MDL::Model* skierModel);
    void CopyDesign(const AlpenaLuaAccessor& design);

    std::uint32_t index;
    PHY::Actor* rayActor = nullptr;
    PHY::Geoms::Geom* frontRay = nullptr;
    PHY::Geoms::Geom* rearRay = nullptr;
    MDL::Model* model = nullptr; // null while inert
    SPM::TNode* foot = nullptr;
    SPM::TNode* knee = nullptr;
    SPM::TNode* ankle = nullptr;
    SPM::TNode* hip = nullptr;
    SPM::TNode* root = nullptr;
    std::int32_t ankleBone = -1;
    std::int32_t kneeBone = -1;
    std::int32_t hipBone = -1;
    std::int32_t rootBone = -1;
    float ankleAngle = 0.0f;
    float rearAngle = 0.0f;
    float contactSmoothing = kMinContactSmoothing;
    float frontDistance = kNoGround;
    float rearDistance = kNoGround;
    float rayOriginToSki = 0.0f;
    float rearSkiLength = 0.0f;
    float frontSkiLength = 0.0f;
    float maxRearAngle = 0.0f;
    float maxAnkleAngle = 0.0f;
    bool enableRearSmoothing = false;
    float contactSmoothSpeed = 0.0f;
    SPM::V3d rayOffset;
};

} // namespace Alpena
