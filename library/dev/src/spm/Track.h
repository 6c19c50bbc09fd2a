#pragma once

#include <cmath>
#include <vector>

#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/spm/V3d.h"

namespace SPM {

// One key of a track: a value, its time and 1 / (next key's time - time),
// 0 for the last key.
template <class T>
struct Key
{
    T value{};
    float invDeltaTime = 0.0f;
    float time = 0.0f;

    Key() = default;
    Key(const T& value, float time) : value(value), time(time) {}
};

// A key with the tangents arriving at it and leaving it.
template <class T>
struct KeyBezier
{
    T value{};
    float invDeltaTime = 0.0f;
    float time = 0.0f;
    T inTangent{};
    T outTangent{};

    KeyBezier() = default;
    KeyBezier(const T& value, float time) : value(value), time(time) {}
    virtual ~KeyBezier() = default;
};

// Kochanek-Bartels key: tension, continuity and bias shape its tangents.
template <class T>
struct KeyTCB : KeyBezier<T>
{
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;

    KeyTCB() = default;
    KeyTCB(const T& value, float time, float tension = 0.0f, float continuity = 0.0f, float bias = 0.0f)
        : KeyBezier<T>(value, time), tension(tension), continuity(continuity), bias(bias)
    {
    }
};

// How a linear track blends two values; a value type supplies a static
// Lerp (a, b, s).
template <class T>
struct KeyInterpolation
{
    static T Lerp(const T& a, const T& b, float s) { return T::Lerp(a, b, s); }
};

// A time-ordered list of keys evaluated by interpolation. Keys must be added
// in ascending time and ComputeInvDeltaTimes run before evaluation.
template <class K, class T>
class Track_ABC
{
public:
    using KeyType = K;
    using ValueType = T;

    Track_ABC() = default;
    virtual ~Track_ABC() = default;

    // The segment used, to pass back as the next hint; -1 (out unchanged)
    // for an empty track or a time before the first key.
    virtual int Evaluate(T& out, float t, int hint) const = 0;
    virtual void OnKeysChanged() {}

    void AddKey(const K& key)
    {
        if (key.time > duration)
            duration = key.time;
        keys.push_back(key);
    }

    void ComputeInvDeltaTimes()
    {
        const std::size_t n = keys.size();
        if (n == 0)
            return;
        for (std::size_t i = 0; i + 1 < n; ++i)
            keys[i].invDeltaTime = 1.0f / (keys[i + 1].time - keys[i].time);
        keys[n - 1].invDeltaTime = 0.0f;
        OnKeysChanged();
    }

    // Brackets t by keys i and i + 1, searching from the hint first.
    int FindSegment(int hint, float t, const K*& k0, const K*& k1) const
    {
        const int n = int(keys.size());
        if (n == 0)
            return -1;
        if (n == 1) {
            k0 = k1 = &keys[0];
            return 0;
        }
        if (hint < 0)
            hint = 0;
        if (hint + 1 >= n)
            hint = n - 1;
        for (int i = hint; i + 1 < n; ++i)
            if (Brackets(i, t)) {
                k0 = &keys[i];
                k1 = &keys[i + 1];
                return i;
            }
        for (int i = 0; i < hint; ++i)
            if (Brackets(i, t)) {
                k0 = &keys[i];
                k1 = &keys[i + 1];
                return i;
            }
        if (t > keys[n - 1].time) {
            k0 = &keys[n - 2];
            k1 = &keys[n - 1];
            return n - 2;
        }
        return -1;
    }

    std::vector<K>& GetKeys() { return keys; }
    const std::vector<K>& GetKeys() const { return keys; }
    bool GetLoop() const { return loop; }
    void SetLoop(bool value) { loop = value; }
    float GetDuration() const { return duration; }
    void SetDuration(float value) { duration = value; }

    // Defined in "spm/TrackSerialization.h".
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

protected:
    bool Brackets(int i, float t) const { return t >= keys[i].time && t <= keys[i + 1].time + 0.0001f; }

    std::vector<K> keys;
    bool loop = false;
    float duration = 0.0f;
};

// Segment parameter of t from key k. Keys with equal times give an infinite
// inverse delta: the segment is then taken as already crossed (1), not NaN.
template <class K>
float GetSegmentParameter(const K& k, float t)
{
    if (std::isinf(k.invDeltaTime))
        return 1.0f;
    return (t - k.time) * k.invDeltaTime;
}

template <class K>
float GetClampedSegmentParameter(const K& k, float t)
{
    const float s = GetSegmentParameter(k, t);
    if (s <= 0.0f)
        return 0.0f;
    if (s >= 1.0f)
        return 1.0f;
    return s;
}

template <class T>
class TrackLinear : public Track_ABC<Key<T>, T>
{
public:
    int Evaluate(T& out, float t, int hint) const override
    {
        const Key<T>* k0 = nullptr;
        const Key<T>* k1 = nullptr;
        const int i = this->FindSegment(hint, t, k0, k1);
        if (i < 0)
            return -1;
        out = KeyInterpolation<T>::Lerp(k0->value, k1->value, GetClampedSegmentParameter(*k0, t));
        return i;
    }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

// Holds each key's value until the next key: the last value only ends the
// previous step.
template <class T>
class TrackStep : public Track_ABC<Key<T>, T>
{
public:
    int Evaluate(T& out, float t, int hint) const override
    {
        const Key<T>* k0 = nullptr;
        const Key<T>* k1 = nullptr;
        const int i = this->FindSegment(hint, t, k0, k1);
        if (i < 0)
            return -1;
        out = k0->value;
        return i;
    }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

// Hermite basis at s; terms below 0.0001 in magnitude are 0.
inline void GetHermiteBasis(float s, float h[4])
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    h[1] = 3.0f * s2 - 2.0f * s3;
    h[0] = 1.0f - h[1];
    h[2] = s3 - 2.0f * s2 + s;
    h[3] = s3 - s2;
    for (int i = 0; i < 4; ++i)
        if (std::fabs(h[i]) < 0.0001f)
            h[i] = 0.0f;
}

// Kochanek-Bartels spline: Hermite segments whose tangents follow from each
// key's tension, continuity and bias. The parameter is not clamped, so the
// last segment extrapolates.
template <class T>
class TrackTCB : public Track_ABC<KeyTCB<T>, T>
{
public:
    using Base = Track_ABC<KeyTCB<T>, T>;

    int Evaluate(T& out, float t, int hint) const override
    {
        if (this->keys.size() == 1) {
            out = this->keys[0].value;
            return 0;
        }
        const KeyTCB<T>* k0 = nullptr;
        const KeyTCB<T>* k1 = nullptr;
        const int i = this->FindSegment(hint, t, k0, k1);
        if (i < 0)
            return -1;
        InterpolateSegment(out, t, *k0, *k1);
        return i;
    }

    virtual void InterpolateSegment(T& out, float t, const KeyTCB<T>& k0, const KeyTCB<T>& k1) const
    {
        float h[4];
        GetHermiteBasis(GetSegmentParameter(k0, t), h);
        out = k0.value * h[0] + k1.value * h[1] + k0.outTangent * h[2] + k1.inTangent * h[3];
    }

    void OnKeysChanged() override
    {
        std::vector<KeyTCB<T>>& keys = this->keys;
        const int n = int(keys.size());
        if (n < 2)
            return;
        if (n == 2 && !this->loop) {
            const T d = keys[1].value - keys[0].value;
            keys[0].outTangent = d * (1.0f - keys[0].tension);
            keys[1].inTangent = d * (1.0f - keys[1].tension);
            return;
        }
        for (int i = 1; i <= n - 2; ++i) {
            float a = 1.0f, b = 1.0f;
            const float c = keys[i].continuity;
            if (i == 1 || i == n - 2) {
                if (this->loop) {
                    a = c;
                    b = 2.0f - c;
                }
            } else {
                GetTimeFactors(i - 1, i, i + 1, a, b);
            }
            ComputeTangents(i - 1, i, i + 1, a, b);
        }
        if (!this->loop) {
            keys[0].outTangent =
                (3.0f * (keys[1].value - keys[0].value) - keys[1].inTangent) * ((1.0f - keys[0].tension) / 2.0f);
            keys[n - 1].inTangent = (3.0f * (keys[n - 1].value - keys[n - 2].value) - keys[n - 2].outTangent) *
                                    ((1.0f - keys[n - 1].tension) / 2.0f);
        } else {
            float a, b;
            GetTimeFactors(n - 1, 0, 1, a, b);
            ComputeTangents(n - 1, 0, 1, a, b);
            GetTimeFactors(n - 2, n - 1, 0, a, b);
            ComputeTangents(n - 2, n - 1, 0, a, b);
        }
    }

private:
    void GetTimeFactors(int prev, int i, int next, float& a, float& b) const
    {
        const std::vector<KeyTCB<T>>& keys = this->keys;
        const float c = keys[i].continuity;
        const float m = (keys[next].time - keys[prev].time) / 2.0f;
        const float d = (keys[i].time - keys[prev].time) / m;
        const float f = (keys[next].time - keys[i].time) / m;
        a = d + c - c * d;
        b = f + c - c * f;
    }

    void ComputeTangents(int prev, int i, int next, float a, float b)
    {
        KeyTCB<T>& k = this->keys[i];
        const T in = k.value - this->keys[prev].value;
        const T out = this->keys[next].value - k.value;
        const float t = 1.0f - k.tension;
        const float c = k.continuity, bias = k.bias;
        k.inTangent = in * (t * (1.0f - c) * (1.0f + bias) / 2.0f) * a + out * (t * (1.0f + c) * (1.0f - bias) / 2.0f) * a;
        k.outTangent = in * (t * (1.0f + c) * (1.0f + bias) / 2.0f) * b + out * (t * (1.0f - c) * (1.0f - bias) / 2.0f) * b;
    }
};

} // namespace SPM
