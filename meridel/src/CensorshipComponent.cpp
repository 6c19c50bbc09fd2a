/*
 * Ties the factory singleton to the component's life: Initialize creates it by asking for the
 * instance, Release drops it.
 */
#include "meridel/src/CensorshipComponent.h"

#include "meridel/src/CensorshipCreator.h"

namespace Meridel {

bool CensorshipComponent::Initialize(GAF::GameInitializer&)
{
    CensorshipCreator::GetInstance();
    return true;
}

void CensorshipComponent::Release()
{
    CensorshipCreator::ReleaseInstance();
}

} // namespace Meridel
