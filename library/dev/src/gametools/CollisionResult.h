#pragma once

#include <cstdint>
#include <limits>

namespace GameTools::Trajectories {

class AbstractCollisionCallback;

// The best collision found so far while a trajectory is built.
class CollisionResult
{
public:
    virtual ~CollisionResult() = default;

    // Leaves the sequence index as it is.
    void Record(double collisionTime, AbstractCollisionCallback* by)
    {
        found = true;
        time = collisionTime;
        callback = by;
    }
    void Record(double collisionTime, int32_t nextSequenceIndex, AbstractCollisionCallback* by)
    {
        Record(collisionTime, by);
        sequenceIndex = nextSequenceIndex;
    }
    // Keeps the sequence index: the position in a sequence outlives one step.
    void Reset()
    {
        found = false;
        time = std::numeric_limits<double>::max();
        callback = nullptr;
    }
    // A candidate replaces the record only when it is at 0 or later and earlier
    // than what is recorded; NaN never does.
    bool IsBetter(double candidate) const { return candidate >= 0.0 && (!found || candidate < time); }

    bool IsFound() const { return found; }
    double GetTime() const { return time; }
    int32_t GetSequenceIndex() const { return sequenceIndex; }
    bool HasSequenceIndex() const { return sequenceIndex >= 0; }
    AbstractCollisionCallback* GetCallback() const { return callback; }

private:
    bool found = false;
    double time = std::numeric_limits<double>::max();
    int32_t sequenceIndex = -1;
    AbstractCollisionCallback* callback = nullptr;
};

} // namespace GameTools::Trajectories
