#include "mdl/ModelManager.h"

namespace MDL {

void ModelManager::AddSearchPath(const SYS::Uri& directory)
{
    std::lock_guard<std::mutex> guard(searchPathLock);
    searchPaths.push_back(directory);
}

void ModelManager::SetSearchPath(const SYS::Uri& directory)
{
    std::lock_guard<std::mutex> guard(searchPathLock);
    searchPaths.clear();
    searchPaths.push_back(directory);
}

std::vector<SYS::Uri> ModelManager::GetSearchPaths() const
{
    std::lock_guard<std::mutex> guard(searchPathLock);
    return searchPaths;
}

} // namespace MDL
