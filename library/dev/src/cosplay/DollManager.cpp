/*
 * Looks up definitions by name and builds dolls from them; a standard exception during a lookup
 * becomes null.
 */
#include "library/dev/src/cosplay/DollManager.h"

#include <exception>

#include "library/dev/src/cosplay/Doll.h"

namespace CosPlay {

DollManager::~DollManager()
{
    // The cache's own destructor deletes nothing, so the definitions have to be freed here.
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

Doll* DollManager::CreateDoll(const std::string& name)
{
    const DollDef* const definition = GetDollDef(name);
    return definition ? DollDef::CreateDoll(*definition, loadSlotModels) : nullptr;
}

} // namespace CosPlay
