#pragma once

#include <cstdint>
#include <limits>

namespace Alpena {

// Keeps one ski on the snow in the picture; index 0 is the left ski, 1 the right.
class SkiBlade
{
public:
    static constexpr float kMinContactSmoothing = 0.0001f;

    explicit SkiBlade(std::uint32_t index) : index(index) {}
    virtual ~SkiBlade() = default;
    SkiBlade(const SkiBlade&) = delete;
    SkiBlade& operator=(const SkiBlade&) = delete;

    std::uint32_t GetIndex() const { return index; }
    // Clamped to [0.0001, 1]: the value is cubed in a divisor.
    void SetContactSmoothing(float value);
    float GetContactSmoothing() const { return contactSmoothing; }
    float GetAnkleAngle() const { return ankleAngle; }
    float GetRearAngle() const { return rearAngle; }
    float GetFrontDistance() const { return frontDistance; }
    float GetRearDistance() const { return rearDistance; }

    void Reset();
    // No ground seen yet.
    void ResetContacts();
    void PlaceRays() {}
    void Update() {}

private:
    std::uint32_t index;
    float ankleAngle = 0.0f;
    float rearAngle = 0.0f;
    float contactSmoothing = kMinContactSmoothing;
    float frontDistance = std::numeric_limits<float>::max();
    float rearDistance = std::numeric_limits<float>::max();
};

} // namespace Alpena
