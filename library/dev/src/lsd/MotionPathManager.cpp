#include "lsd/MotionPathManager.h"

#include "lsd/LoaderInformationInterface.h"
#include "lsd/LsdLog.h"
#include "sys/Archive.h"
#include "sys/DiskFileSystem.h"
#include "sys/MultiFileSystem.h"

namespace LSD {

MotionPathManager::~MotionPathManager() = default;

std::string MotionPathManager::GetCurvePath(const std::string& name) const
{
    std::string path = SYS::JoinPath(information.GetDataRoot("Levels"), name);
    const std::string::size_type slash = path.find_last_of("/\\");
    const std::string::size_type dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + ".curve";
}

SPM::Track* MotionPathManager::GetMotionPath(const std::string& name)
{
    const std::string path = GetCurvePath(name);
    const auto found = cache.find(path);
    if (found != cache.end()) {
        ++found->second.users;
        return found->second.track.get();
    }
    SYS_LOG_INFO(Logger(), "MotionPathManager", "Loading curve file '%s'", path.c_str());
    if (!SYS::MultiFileSystem::Instance().Exists(path)) {
        SYS_LOG_ERROR(Logger(), "MotionPathManager", "Curve file '%s' does not exist", path.c_str());
        return nullptr;
    }
    auto track = std::make_unique<SPM::Track>();
    SYS::IArchive archive(path);
    if (!SPM::Track::LoadFromArchive(archive, *track)) {
        SYS_LOG_ERROR(Logger(), "MotionPathManager", "Unable to load curve file '%s'", path.c_str());
        return nullptr;
    }
    Entry& entry = cache[path];
    entry.track = std::move(track);
    entry.users = 1;
    return entry.track.get();
}

void MotionPathManager::ReleaseMotionPath(const SPM::Track* track)
{
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->second.track.get() != track)
            continue;
        if (--it->second.users == 0)
            cache.erase(it);
        return;
    }
}

void MotionPathManager::ReloadAll()
{
    for (auto& entry : cache) {
        SYS::IArchive archive(entry.first);
        if (!SPM::Track::LoadFromArchive(archive, *entry.second.track))
            SYS_LOG_ERROR(Logger(), "MotionPathManager", "Unable to reLoad curve file '%s'", entry.first.c_str());
    }
}

uint32_t MotionPathManager::GetUserCount(const SPM::Track* track) const
{
    for (const auto& entry : cache)
        if (entry.second.track.get() == track)
            return entry.second.users;
    return 0;
}

} // namespace LSD
