/*
 * Tells an element when one of its components starts or stops needing its per-frame call, and
 * implements two such components: one drives the element's animation, the other multiplies stored
 * scales into model bones. The scaling builds on the local matrices left by the animation, so the
 * decreasing priorities 10 and 6 must keep that order.
 */
#include "library/dev/src/lsd/ElementComponent.h"

#include <string>

#include <algorithm>

#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/renderer/SceneGraph.h"

namespace LSD {

ElementComponent::~ElementComponent() = default;

void ElementComponent::SetWantsCompute(bool value)
{
    if (wantsCompute == value)
        return;
    wantsCompute = value;
    // Before attachment there is no element to tell, and the flag is just kept.
    if (element)
        element->RefreshComputingComponents();
}

const std::string& ComputeAnimComponent::GetName() const
{
    static const std::string name = "ComputeAnim";
    return name;
}

void ComputeAnimComponent::Compute()
{
    if (element)
        element->ComputeAnimation();
}

void ScaleBoneComponent::SetBoneScale(const std::string& bone, const SPM::V3d& scale)
{
    if (scale == SPM::V3d(1.0f, 1.0f, 1.0f))
        scales.erase(bone);
    else
        scales[bone] = scale;
}

const std::string& ScaleBoneComponent::GetName() const
{
    static const std::string name = "ScaleBone";
    return name;
}

void ScaleBoneComponent::Compute()
{
    AbstractModel* const model = element ? element->GetModel() : nullptr;
    if (!model || !model->IsReady() || !element->IsShown())
        return;
    for (const auto& entry : scales) {
        SPM::TNode* const node = model->FindNode(SYS::Symbol::FromString(entry.first));
        if (!node)
            continue;
        SPM::Mtx4x3 matrix = node->GetLocalMatrix();
        // Scales the axes and leaves the bone's position alone: (2, 1, 1) doubles right.
        matrix.right *= entry.second.x;
        matrix.up *= entry.second.y;
        matrix.at *= entry.second.z;
        node->SetLocalMatrix(matrix);
        node->Invalidate();
    }
}

} // namespace LSD
