#pragma once

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/TNode.h"

namespace LSD {

class AbstractModel;

// The scene node an element hangs its model and its attached elements under.
class Transform
{
public:
    Transform() = default;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    virtual ~Transform();

    SPM::TNode& GetNode() { return node; }
    const SPM::TNode& GetNode() const { return node; }
    const SPM::Mtx4x3& GetLocalMatrix() const { return node.GetLocalMatrix(); }
    void SetLocalMatrix(const SPM::Mtx4x3& matrix);
    void SetPosition(float x, float y, float z);
    // Degrees; keeps the world position of a node without parent.
    void SetEulerRotation(float x, float y, float z);
    SPM::V3d GetWorldPosition();
    SPM::V3d GetEulerAngles();
    float GetHeading();
    void AttachModel(AbstractModel* model);
    void AttachTo(Transform& parent);
    void Detach(bool keepWorld);
    // Sets the dirty flag and the descendants' once; a dirty node is left.
    void MarkDirty();

private:
    SPM::TNode node;
};

} // namespace LSD
