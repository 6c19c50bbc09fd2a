#include "client/LocatorsManager.h"

namespace Alpena {

LocatorsManager::LocatorsManager() = default;
LocatorsManager::~LocatorsManager() = default;

void LocatorsManager::Load()
{
    count = 0;
}

} // namespace Alpena
