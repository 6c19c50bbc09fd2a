#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "library/dev/src/spm/PathTrack.h"

namespace LSD {

class LoaderInformationInterface;

// Loads the ".curve" files under "Levels" once and shares each track among
// its users; the last release deletes it.
class MotionPathManager
{
public:
    explicit MotionPathManager(const LoaderInformationInterface& information) : information(information) {}
    MotionPathManager(const MotionPathManager&) = delete;
    MotionPathManager& operator=(const MotionPathManager&) = delete;
    virtual ~MotionPathManager();

    // Null (logged) when the file is missing or does not load.
    SPM::Track* GetMotionPath(const std::string& name);
    void ReleaseMotionPath(const SPM::Track* track);
    // Every cached track reads its file again, in place.
    void ReloadAll();

    // "Levels" joined with the name, its last extension replaced by ".curve".
    std::string GetCurvePath(const std::string& name) const;
    std::size_t GetCachedCount() const { return cache.size(); }
    // Flag 22: each cached path's curve, key ticks and key numbers.
    virtual void DebugDraw() const;
    uint32_t GetUserCount(const SPM::Track* track) const;

private:
    struct Entry
    {
        std::unique_ptr<SPM::Track> track;
        uint32_t users = 0;
    };

    const LoaderInformationInterface& information;
    std::map<std::string, Entry> cache;
};

} // namespace LSD
