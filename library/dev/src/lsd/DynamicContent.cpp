#include "lsd/DynamicContent.h"

#include <memory>

#include "lsd/LevelEngine.h"
#include "lsd/LsdLog.h"

namespace LSD {

namespace {

std::unique_ptr<DynamicContentManager>& DynamicContentInstance()
{
    static std::unique_ptr<DynamicContentManager> instance;
    return instance;
}

} // namespace

DynamicContentManager* DynamicContentManager::GetInstance()
{
    return DynamicContentInstance().get();
}

DynamicContentManager* DynamicContentManager::Create(const std::string& address)
{
    DynamicContentInstance().reset(new DynamicContentManager(address));
    return DynamicContentInstance().get();
}

void DynamicContentManager::Destroy()
{
    DynamicContentInstance().reset();
}

void DynamicContentManager::SetDynamicSublevels(const std::string& levelName, const std::string& path,
                                                LevelEngine* engine)
{
    LevelEngine::SetDynamicSublevels(levelName, path, engine);
}

void DynamicContentManager::AddSearchPath(const std::string& kind, const std::string& directory)
{
    searchPaths.emplace_back(kind, directory);
    if (definitionsDirectory.empty() && kind != "Effects" && kind != "EffectsMaps")
        definitionsDirectory = directory;
}

void DynamicContentManager::RegisterKnownDirectories()
{
    ++registrations;
}

bool AsyncTextureUploader::UploadTexture(const std::string& textureName, const std::string& target,
                                         const std::map<std::string, std::string>& headers)
{
    if (textureName.empty()) {
        SYS_LOG_ERROR(Logger(), "AsyncTextureUploader", "AsyncTextureUploader() : Empty texture name");
        return false;
    }
    requests.push_back(Request{textureName, target, headers});
    return true;
}

} // namespace LSD
