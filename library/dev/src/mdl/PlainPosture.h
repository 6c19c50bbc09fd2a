#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/mdl/AnimKey.h"
#include "library/dev/src/sys/Symbol.h"

namespace MDL {

class Skeleton;

// One position and rotation a bone, in the skeleton's bone order.
class PlainPosture
{
public:
    PlainPosture() = default;
    PlainPosture(const PlainPosture& other) = default;
    // Every float of every value times the factor.
    PlainPosture(const PlainPosture& other, float factor);
    PlainPosture& operator=(const PlainPosture& other) = default;
    virtual ~PlainPosture() = default;

    void SetSkeleton(const Skeleton* value);
    const Skeleton* GetSkeleton() const { return skeleton; }
    uint32_t GetBoneCount() const { return uint32_t(values.size()); }
    int32_t GetBoneIndex(const SYS::Symbol& name) const;
    void ResetToIdentity();
    void ResetToZero();
    void Add(const PlainPosture& other);
    void Divide(float factor);
    void NormalizeRotations();
    void AddPositionsTo(std::vector<SPM::V3d>& positions) const;
    static void ScalePositions(std::vector<SPM::V3d>& positions, float factor);
    void Blend(const PlainPosture& other, float t);
    // What Blend(other, 1) gives a posture reset to zero (ResetToZero), the
    // same values without the trigonometry: a mix's first clip.
    void BlendFromZero(const PlainPosture& other);
    // ResetToZero then BlendFromZero in one pass over the values.
    void ResetAndBlendFromZero(const PlainPosture& other);
    void BlendPerBone(const PlainPosture& other, const std::vector<float>& factors);
    void BlendPerBoneScaled(const PlainPosture& other, const std::vector<float>& factors, float scale);
    // Composes the values down the hierarchy (parents must come first).
    void ConvertToObjectSpace();

    bool IsObjectSpace() const { return objectSpace; }
    void SetObjectSpace(bool value) { objectSpace = value; }
    std::vector<AnimKey>& GetValues() { return values; }
    const std::vector<AnimKey>& GetValues() const { return values; }
    AnimKey& operator[](std::size_t i) { return values[i]; }
    const AnimKey& operator[](std::size_t i) const { return values[i]; }

private:
    std::vector<AnimKey> values;
    const Skeleton* skeleton = nullptr;
    bool objectSpace = false;
};

// out[i] = from[i] blended towards to[i] by weight, for each bone of out.
void BlendPostures(float weight, const PlainPosture& from, const PlainPosture& to, PlainPosture& out);
// Inline: mixers call it per bone and per frame.
inline void BlendKeys(float weight, const AnimKey& from, const AnimKey& to, AnimKey& out)
{
    out.position = SPM::V3d::Lerp(from.position, to.position, weight);
    out.rotation = SPM::Quat::Slerp(from.rotation, to.rotation, weight);
}

} // namespace MDL
