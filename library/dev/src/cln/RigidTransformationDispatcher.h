#pragma once

#include <memory>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/sys/Singleton.h"

namespace CLN {

class OBox;
class Sphere;
class Volume_ABC;

// A rigid transform (rotation rows, then pos) with one operation for each
// pair of volume types the dispatcher knows.
class RigidTransformationExecutor : public SPM::Mtx4x3
{
public:
    RigidTransformationExecutor() = default;
    explicit RigidTransformationExecutor(const SPM::Mtx4x3& transform) : SPM::Mtx4x3(transform) {}

    // Orientation and center follow the transform; the size is scaled by the
    // scale of the transform's own axes.
    void Transform(const OBox& source, OBox& destination) const;
    // Only the center moves: the destination keeps its radius.
    void Transform(const Sphere& source, Sphere& destination) const;
};

// Moves bounding volumes by a transform, by the runtime types of the source
// and the destination. Counted: Acquire creates it or adds a reference.
class RigidTransformationDispatcher : public SYS::Singleton<RigidTransformationDispatcher>
{
public:
    static RigidTransformationDispatcher* Acquire() { return GetInstance(); }
    static void Release() { ReleaseInstance(); }

    // Throws std::runtime_error "Function not found" for a pair without an
    // operation; nothing is changed then.
    void Transform(const Volume_ABC& source, Volume_ABC& destination,
                   const RigidTransformationExecutor& executor) const;

    ~RigidTransformationDispatcher() override;

private:
    friend class SYS::Singleton<RigidTransformationDispatcher>;
    RigidTransformationDispatcher();

    class Table;
    std::unique_ptr<Table> table;
};

} // namespace CLN
