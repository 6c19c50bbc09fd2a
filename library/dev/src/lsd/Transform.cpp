/*
 * Wraps one scene node and forwards changes to it, so matrices and parent links live in the node
 * alone. Matrix changes go through the node's SetLocalMatrix, which also invalidates the
 * descendants.
 */
#include "library/dev/src/lsd/Transform.h"

#include "library/dev/src/lsd/AbstractModel.h"

namespace LSD {

Transform::~Transform() = default;

void Transform::MarkDirty()
{
    // TNode::Invalidate leaves a dirty node and its subtree alone.
    node.Invalidate();
}

void Transform::SetLocalMatrix(const SPM::Mtx4x3& matrix)
{
    // TNode::SetLocalMatrix invalidates the node and its descendants.
    node.SetLocalMatrix(matrix);
}

void Transform::SetPosition(float x, float y, float z)
{
    SPM::Mtx4x3 matrix = node.GetLocalMatrix();
    matrix.pos = SPM::V3d(x, y, z);
    node.SetLocalMatrix(matrix);
}

void Transform::SetEulerRotation(float x, float y, float z)
{
    SPM::Mtx4x3 matrix = node.GetWorldMatrix();
    matrix.GetRotation().SetFromEulerAngles(x, y, z);
    node.SetLocalMatrix(matrix);
}

SPM::V3d Transform::GetWorldPosition()
{
    return node.GetWorldMatrix().pos;
}

SPM::V3d Transform::GetEulerAngles()
{
    SPM::V3d angles;
    node.GetWorldMatrix().GetRotation().GetEulerAnglesDegrees(&angles.x, &angles.y, &angles.z);
    return angles;
}

float Transform::GetHeading()
{
    return node.GetWorldMatrix().GetRotation().GetHeadingDegrees();
}

void Transform::AttachModel(AbstractModel* model)
{
    if (model)
        model->AttachToNode(&node);
}

void Transform::AttachTo(Transform& parent)
{
    node.SetParent(&parent.node);
    MarkDirty();
}

void Transform::Detach(bool keepWorld)
{
    if (!keepWorld) {
        node.Detach();
        return;
    }
    // The world matrix is copied before the parent link is cut and then becomes the local one, so
    // the node does not move. With an unrotated, unscaled parent at x 10 and a local x of 2, the
    // node ends with a local x of 12.
    const SPM::Mtx4x3 world = node.GetWorldMatrix();
    node.Detach();
    node.SetLocalMatrix(world);
}

} // namespace LSD
