#include "client/SkierAnimationsManager.h"

namespace Alpena {

void SkierAnimationsManager::Update(float)
{
    for (AnimationPower& power : powers)
        power.ClearChanged();
}

void SkierAnimationsManager::Reset()
{
    powers = {};
}

} // namespace Alpena
