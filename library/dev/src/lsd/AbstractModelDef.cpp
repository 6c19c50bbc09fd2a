/*
 * Answers blend animation queries with one shared "unknown" symbol, the one IsKnownBlendAnim
 * compares against, unless a derived definition overrides them.
 */
#include "library/dev/src/lsd/AbstractModelDef.h"

#include "library/dev/src/lsd/AbstractModel.h"

namespace LSD {

AbstractModelDef::~AbstractModelDef() = default;

SYS::Symbol AbstractModelDef::GetUnknownBlendAnim()
{
    // Local to the function, so it is built on first use, whatever the order of static
    // initialisation.
    static const SYS::Symbol unknown = SYS::Symbol::FromCString("UnknownBlendAnim");
    return unknown;
}

SYS::Symbol AbstractModelDef::GetDefaultBlendAnim() const
{
    return GetUnknownBlendAnim();
}

SYS::Symbol AbstractModelDef::GetBlendAnimForAttribute(SYS::Symbol) const
{
    return GetUnknownBlendAnim();
}

AbstractModel* NullModelDef::CreateModel()
{
    return new NullModel;
}

} // namespace LSD
