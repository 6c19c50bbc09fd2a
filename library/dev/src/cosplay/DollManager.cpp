#include "cosplay/DollManager.h"

#include <exception>

namespace CosPlay {

DollManager::~DollManager()
{
    cache.ClearCache();
}

DollDef* DollManager::GetDollDef(const std::string& name)
{
    try {
        return cache.Get(SYS::Symbol::FromString(name));
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace CosPlay
