#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/Quat.h"
#include "library/dev/src/spm/Track.h"

namespace SYS {
class IArchive;
}

namespace SPM {

template <class V>
struct PointWithTangent
{
    V position{};
    V tangent{};

    PointWithTangent() = default;
    PointWithTangent(const V& position, const V& tangent) : position(position), tangent(tangent) {}
};

// A point and tangent per key, both interpolated linearly (the tangent is not
// renormalized). Key times are the curve parameter along the path.
template <class V>
class TrackLinearWithTangent : public Track_ABC<Key<PointWithTangent<V>>, PointWithTangent<V>>
{
public:
    using Point = PointWithTangent<V>;

    int Evaluate(Point& out, float t, int hint) const override
    {
        const Key<Point>* k0 = nullptr;
        const Key<Point>* k1 = nullptr;
        const int i = this->FindSegment(hint, t, k0, k1);
        if (i < 0)
            return -1;
        const float s = GetClampedSegmentParameter(*k0, t);
        out.position = V::Lerp(k0->value.position, k1->value.position, s);
        out.tangent = V::Lerp(k0->value.tangent, k1->value.tangent, s);
        return i;
    }

    // Each key's tangent points to the next key (zero when closer than 0.01);
    // the last key repeats the tangent before it.
    void ComputeTangents()
    {
        std::vector<Key<Point>>& keys = this->keys;
        const std::size_t n = keys.size();
        if (n < 2)
            return;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const V d = keys[i + 1].value.position - keys[i].value.position;
            keys[i].value.tangent = d * SYS::FastInvSqrt(d.GetSquaredLength());
        }
        keys[n - 1].value.tangent = keys[n - 2].value.tangent;
    }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

// A named position along a path.
struct TrackTag
{
    std::string name;
    float distance = 0.0f;

    TrackTag() = default;
    TrackTag(const std::string& name, float distance) : name(name), distance(distance) {}
};

// A path sampled from a NURBS curve: the keys, the curve's own data for the
// owner, and tags kept sorted by distance.
template <class V>
class TrackLinearWithNURBS : public TrackLinearWithTangent<V>
{
public:
    // Exact, case-sensitive name; the tag is copied out on success.
    bool GetTag(const std::string& tagName, TrackTag& tag) const
    {
        for (const TrackTag& candidate : tags)
            if (candidate.name == tagName) {
                tag = candidate;
                return true;
            }
        return false;
    }
    void AddTag(const TrackTag& tag) { tags.push_back(tag); }
    void SortTags()
    {
        std::sort(tags.begin(), tags.end(),
                  [](const TrackTag& a, const TrackTag& b) { return a.distance < b.distance; });
    }

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    std::int32_t GetDegree() const { return degree; }
    void SetDegree(std::int32_t value) { degree = value; }
    std::vector<float>& GetKnots() { return knots; }
    const std::vector<float>& GetKnots() const { return knots; }
    std::vector<V>& GetCVs() { return cvs; }
    const std::vector<V>& GetCVs() const { return cvs; }
    std::vector<TrackTag>& GetTags() { return tags; }
    const std::vector<TrackTag>& GetTags() const { return tags; }

    // Reads the object element "Track" of a path file (".curve"); false, the
    // error logged by the reader, when the archive does not load.
    static bool LoadFromArchive(SYS::IArchive& reader, TrackLinearWithNURBS& track);

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    std::string name;
    std::int32_t degree = 0;
    std::vector<float> knots;
    std::vector<V> cvs;
    std::vector<TrackTag> tags;
};

using Track = TrackLinearWithNURBS<V3d>;

// A camera path key is a view matrix.
template <class M>
using PointWithViewMtx = M;

// Rotations are blended by quaternion Slerp, positions linearly.
template <class M>
class TrackLinearWithViewMtx : public Track_ABC<Key<PointWithViewMtx<M>>, PointWithViewMtx<M>>
{
public:
    int Evaluate(M& out, float t, int hint) const override
    {
        const Key<M>* k0 = nullptr;
        const Key<M>* k1 = nullptr;
        const int i = this->FindSegment(hint, t, k0, k1);
        if (i < 0)
            return -1;
        const float s = GetClampedSegmentParameter(*k0, t);
        Quat from, to;
        from.SetFromMatrix(k0->value);
        to.SetFromMatrix(k1->value);
        out.GetRotation() = Quat::Slerp(from, to, s).GetMatrix();
        out.pos = V3d::Lerp(k0->value.pos, k1->value.pos, s);
        return i;
    }
};

} // namespace SPM
