#include "mdl/ModelManager.h"

#include "mdl/ArchiveItem.h"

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

namespace MDL {

void ModelManager::SetCurrentLoader(DataArchiveLoader* loader)
{
    const std::lock_guard<std::recursive_mutex> lock(loaderLock);
    currentLoader = loader;
}

DataArchiveLoader* ModelManager::GetCurrentLoader() const
{
    const std::lock_guard<std::recursive_mutex> lock(loaderLock);
    return currentLoader;
}

void ModelManager::RegisterLoadedArchiveItem(ArchiveItem* item)
{
    const std::lock_guard<std::recursive_mutex> lock(loaderLock);
    if (currentLoader)
        currentLoader->RegisterLoadedArchiveItem(item);
}

ArchiveItem* ModelManager::GetLoadedArchiveItem(const SYS::Symbol& name)
{
    const std::lock_guard<std::recursive_mutex> lock(loaderLock);
    return currentLoader ? currentLoader->GetLoadedArchiveItem(name) : nullptr;
}

} // namespace MDL
