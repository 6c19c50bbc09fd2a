#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "library/dev/src/sys/Singleton.h"

class SYS_Stream_ABC;

namespace SYS {

// The system layer's one-time start-up: counters, frame timer and frame-rate
// counter on the before-frame signal, the disk as the global and the multi
// file system's default file system, the merged option handler. Later calls
// return true at once.
bool Initialize();
bool IsInitialized();

// "Build (release): v1.05 2009-Jan-13 14:22:01 UTC\n", built once.
std::string GetBuildString();

struct FileVersion
{
    uint16_t major = 0;
    uint16_t minor = 0;

    // The program's own version (from the build stamp).
    static FileVersion OfProgram();
    // Executables carry no version block here: 0.0, except for the program itself.
    static FileVersion OfFile(const std::string& path);

    // Major, minor (2 bytes each), then a length-prefixed text that is dropped.
    bool Read(SYS_Stream_ABC& stream);

    bool IsAtLeast(uint16_t major, uint16_t minor) const;
    bool IsAtMost(uint16_t major, uint16_t minor) const;
};

// The build line for a version and a link-time text.
std::string FormatBuildString(const FileVersion& version, const std::string& linkTime);

// Named counters of the process.
class CounterManager : public Singleton<CounterManager>
{
public:
    using Visitor = std::function<void(const std::string& name, uint32_t value)>;

    void Increment(const std::string& name, uint32_t n = 1);
    // Never below 0.
    void Decrement(const std::string& name, uint32_t n = 1);
    // 0 for a counter that does not exist (it is not created).
    uint32_t Get(const std::string& name) const;
    // In ascending name order, under the lock.
    void ForEach(const Visitor& visitor) const;

private:
    friend class Singleton<CounterManager>;
    CounterManager() = default;

    mutable std::recursive_mutex mutex;
    std::map<std::string, uint32_t> counters;
};

// Loaders call Step between pieces of work so that the loading screen can update.
class LoadingTracker
{
public:
    virtual ~LoadingTracker() = default;
    virtual void Step() = 0;
};

class NullLoadingTracker : public LoadingTracker
{
public:
    void Step() override {}
};

void SetLoadingTracker(LoadingTracker* tracker);
void ClearLoadingTracker();
// The current tracker; with none installed, a tracker that does nothing.
LoadingTracker* GetLoadingTracker();

} // namespace SYS
