#include "lsd/ModelDef.h"

#include "lsd/AbstractModel.h"

namespace LSD {

SYS::Symbol BlendAnimModelDef::GetBlendAnimForAttribute(SYS::Symbol attribute) const
{
    const auto found = blendAnims.find(attribute);
    return found == blendAnims.end() ? GetUnknownBlendAnim() : found->second;
}

// Until the model classes land their elements get models that never load.
AbstractModel* ModelDef::CreateModel() const
{
    return new NullModel;
}

AbstractModel* ModelDollDef::CreateModel() const
{
    return new NullModel;
}

AbstractModel* CompositeModelDef::CreateModel() const
{
    return new NullModel;
}

} // namespace LSD
