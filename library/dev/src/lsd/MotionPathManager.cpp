/*
 * Keeps a reference-counted cache of motion path tracks, keyed by the full curve file path.
 * GetMotionPath loads a track on first request and counts one more user on later ones;
 * ReleaseMotionPath counts down and erases the entry at zero. Every successful get therefore needs
 * one matching release, after which the caller must no longer use the pointer. Reloading and debug
 * drawing walk the same cache without touching the counts.
 */
#include "library/dev/src/lsd/MotionPathManager.h"

#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/sys/Archive.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace LSD {

MotionPathManager::~MotionPathManager() = default;

std::string MotionPathManager::GetCurvePath(const std::string& name) const
{
    std::string path = SYS::JoinPath(information.GetDataRoot("Levels"), name);
    const std::string::size_type slash = path.find_last_of("/\\");
    const std::string::size_type dot = path.rfind('.');
    // A dot counts as an extension only after the last slash. A path ending in v1.2/cam keeps its
    // folder and becomes v1.2/cam.curve, and cam.old becomes cam.curve.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + ".curve";
}

SPM::Track* MotionPathManager::GetMotionPath(const std::string& name)
{
    const std::string path = GetCurvePath(name);
    // The lookup uses the finished path, so names differing only in their extension share one
    // track.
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
    // The entry is made only after a successful load. A failure leaves nothing behind, and the
    // next request tries the file again.
    Entry& entry = cache[path];
    entry.track = std::move(track);
    entry.users = 1;
    return entry.track.get();
}

void MotionPathManager::ReleaseMotionPath(const SPM::Track* track)
{
    // The cache is ordered by path, so a track is found by comparing pointers; an unknown one
    // changes nothing.
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->second.track.get() != track)
            continue;
        // With two users the first release leaves 1 and the second erases the entry, deleting the
        // track. The iterator is invalid after the erase, so the loop must end here.
        if (--it->second.users == 0)
            cache.erase(it);
        return;
    }
}

void MotionPathManager::ReloadAll()
{
    for (auto& entry : cache) {
        SYS::IArchive archive(entry.first);
        // Loading into the existing object keeps the pointers held by users valid.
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

void MotionPathManager::DebugDraw() const
{
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance();
    if (!batch || !batch->IsDebugFlagSet(22))
        return;
    for (const auto& entry : cache) {
        const SPM::Track* const track = entry.second.track.get();
        if (!track)
            continue;
        const float duration = track->GetDuration();
        const auto& keys = track->GetKeys();
        // The range check comes first because converting a float that does not fit uint32_t is
        // undefined.
        const uint32_t whole = duration > 0.0f && duration < 4294967296.0f ? uint32_t(duration) : 0u;
        // No keys or a step of 0: the key ticks only.
        const uint32_t step = keys.empty() ? 0u : whole / uint32_t(keys.size());
        auto positionAt = [track](float t) {
            SPM::PointWithTangent<SPM::V3d> point;
            track->Evaluate(point, t, -1);
            return point.position;
        };
        if (step > 0) {
            batch->SetColour(0xFF0000FFu);
            for (uint32_t t = 0; t < whole; t += step)
                batch->AddLine(positionAt(float(t)), positionAt(float(t + step)));
        }
        batch->SetColour(0xFFFF5FFFu);
        for (size_t i = 0; i < keys.size(); ++i) {
            // Without a positive duration every key is drawn at time 0, avoiding a division by
            // zero.
            const float normalized = duration > 0.0f ? keys[i].time / duration : 0.0f;
            const SPM::V3d p = positionAt(normalized * duration);
            batch->AddLine(p - SPM::V3d(0.0f, 5.0f, 0.0f), p + SPM::V3d(0.0f, 5.0f, 0.0f));
            // Numbers cycle through five heights, 15 units apart, so close keys stay readable: key
            // 7 is raised by 30.
            batch->AddTextAtWorldPosition(p + SPM::V3d(0.0f, 15.0f, 0.0f) * float(i % 5), std::to_string(i));
        }
    }
}

} // namespace LSD
