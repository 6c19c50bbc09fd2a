/*
 * Maps names to infos; the key is read once, when Add runs, and a null info is ignored instead of
 * stored.
 */
#include "library/dev/src/onlineframework/InfoRepository.h"

#include "library/dev/src/onlineframework/GameInfo.h"

namespace OnlineFramework {

InfoRepository::~InfoRepository() = default;

void InfoRepository::Add(GameInfo* info)
{
    if (info)
        infos[info->GetName()] = info;
}

GameInfo* InfoRepository::Find(const std::string& name) const
{
    const auto found = infos.find(name);
    return found == infos.end() ? nullptr : found->second;
}

} // namespace OnlineFramework
