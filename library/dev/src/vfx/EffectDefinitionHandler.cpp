#include "vfx/EffectDefinitionHandler.h"

#include <algorithm>

#include "sys/MultiFileSystem.h"

namespace VFX {

namespace {

// False for a directory that cannot be searched; removes its earlier entry.
bool Prepare(std::vector<SYS::Uri>& list, const std::string& directory)
{
    if (directory.empty() || !SYS::MultiFileSystem::Instance().IsDirectory(directory))
        return false;
    list.erase(std::remove(list.begin(), list.end(), SYS::Uri(directory)), list.end());
    return true;
}

} // namespace

void EffectDefinitionHandler::AddEffectSearchPath(const std::string& directory)
{
    if (Prepare(effectSearchPaths, directory))
        effectSearchPaths.insert(effectSearchPaths.begin(), SYS::Uri(directory));
}

void EffectDefinitionHandler::AddEffectMapSearchPath(const std::string& directory)
{
    if (Prepare(effectMapSearchPaths, directory))
        effectMapSearchPaths.push_back(SYS::Uri(directory));
}

} // namespace VFX
