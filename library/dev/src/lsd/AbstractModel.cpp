#include "lsd/AbstractModel.h"

namespace LSD {

// Until the model classes land, no model has an instance: every operation
// below takes its branch for a model without one.
AbstractModel::~AbstractModel() = default;

void AbstractModel::ResetAnimation(bool) {}

void AbstractModel::SetParentUniqueId(const std::string&, uint32_t) {}

void AbstractModel::SetLightMapTexture(const std::string&) {}

void AbstractModel::SetLightMapPlacement(const SPM::V2d&, const SPM::V2d&) {}

void AbstractModel::AttachToNode(SPM::TNode&) {}

const SPM::TNode* AbstractModel::FindNode(SYS::Symbol name) const
{
    return const_cast<AbstractModel*>(this)->FindNode(name);
}

bool AbstractModel::HasMesh() const
{
    return false;
}

bool AbstractModel::UsesKeywordAnimations() const
{
    return false;
}

void AbstractModel::SetAnimProgression(float) {}

MDL::AnimationMixer_ABC* AbstractModel::GetMixer() const
{
    return nullptr;
}

void AbstractModel::AnimateBy(float) {}

void AbstractModel::SetAnimTime(float time)
{
    RecordAnimTime(time);
}

float AbstractModel::GetAnimDuration() const
{
    return 0.0f;
}

float AbstractModel::GetAnimTime() const
{
    return 0.0f;
}

std::string AbstractModel::GetAnimDescription() const
{
    return std::string();
}

bool AbstractModel::IsAnimated() const
{
    return false;
}

} // namespace LSD
