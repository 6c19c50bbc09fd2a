/*
 * Sets up the process-wide services once and holds several small facilities beside them: file
 * versions, the build text, named counters and the current loading tracker. Initialize and
 * IsInitialized share one flag under one mutex, the counters have a recursive mutex of their own,
 * and the tracker is a single atomic pointer. The program's version is parsed from the product
 * version text and feeds the build text.
 */
#include "library/dev/src/sys/SystemInit.h"

#include <atomic>
#include <cstdlib>

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>

#include "library/dev/src/sys/Date.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/OptionHandle.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/sys/Stream.h"
#include "library/dev/src/sys/Timer.h"

namespace SYS {

namespace {

// A local static is constructed on first use, so the mutex is ready even for a call made during
// static initialization.
std::mutex& InitializeMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool initialized = false;

// "1.5.3" -> 1.5; anything unreadable -> 0.0.
FileVersion ParseVersion(const std::string& text)
{
    FileVersion version;
    char* end = nullptr;
    // Parsing stops after the second number. "3" gives 3.0, while "1." and "1.x" give 0.0 because
    // a dot must be followed by digits.
    const unsigned long major = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || major > 0xFFFF)
        return version;
    unsigned long minor = 0;
    if (*end == '.') {
        const char* start = end + 1;
        minor = std::strtoul(start, &end, 10);
        if (end == start || minor > 0xFFFF)
            return version;
    }
    version.major = static_cast<uint16_t>(major);
    version.minor = static_cast<uint16_t>(minor);
    return version;
}

std::atomic<LoadingTracker*> currentTracker{nullptr};

} // namespace

bool Initialize()
{
    // Held during the whole set-up, so a second thread waits until everything is ready. The mutex
    // is not recursive: nothing called below may call Initialize or IsInitialized.
    std::lock_guard<std::mutex> lock(InitializeMutex());
    if (initialized)
        return true;
    CounterManager::GetInstance(); // kept for the life of the process
    Timer::Instance().Initialize();
    FpsCounter::Instance().Initialize();
    SYS_DiskFileSystem& disk = GetStaticDiskFileSystem();
    SetDiskFileSystem(&disk);
    MultiFileSystem::Instance().SetDefaultFileSystem(&disk);
    SetOptionHandler(&GetDefaultOptionHandler());
    // Set last, so if a step throws, the next call runs the set-up again.
    initialized = true;
    return true;
}

bool IsInitialized()
{
    std::lock_guard<std::mutex> lock(InitializeMutex());
    return initialized;
}

std::string FormatBuildString(const FileVersion& version, const std::string& linkTime)
{
    std::string versionText;
    // The minor number is padded to two digits: 1.5 gives "v1.05 ". Version 0.0 means unknown and
    // leaves the text out.
    if (version.major != 0 || version.minor != 0)
        versionText = (boost::format("v%1%.%2$02d ") % version.major % version.minor).str();
    return (boost::format("Build (%3%): %2%%1% UTC\n") % linkTime % versionText % "release").str();
}

std::string GetBuildString()
{
    static const std::string buildString = FormatBuildString(FileVersion::OfProgram(), Date().ToString());
    return buildString;
}

FileVersion FileVersion::OfProgram()
{
    return ParseVersion(GetProductVersion());
}

FileVersion FileVersion::OfFile(const std::string& path)
{
    boost::system::error_code ec;
    // Compares the files themselves, not the spelling of the paths, so a link to the program
    // matches too. An error, such as a missing file, yields false and thus version 0.0.
    if (boost::filesystem::equivalent(path, GetExecutablePath(), ec))
        return OfProgram();
    return FileVersion();
}

bool FileVersion::Read(SYS_Stream_ABC& stream)
{
    char text[256];
    // The order is the stored layout: major, minor, string. The string is read only to move the
    // stream past it. On failure, fields already read keep their new values.
    return stream.Read(major) == 2 && stream.Read(minor) == 2 && stream.ReadString(text) != 0;
}

bool FileVersion::IsAtLeast(uint16_t otherMajor, uint16_t otherMinor) const
{
    // The minor number counts only when the majors are equal: 2.0 is at least 1.9.
    return major != otherMajor ? major > otherMajor : minor >= otherMinor;
}

bool FileVersion::IsAtMost(uint16_t otherMajor, uint16_t otherMinor) const
{
    return major != otherMajor ? major < otherMajor : minor <= otherMinor;
}

void CounterManager::Increment(const std::string& name, uint32_t n)
{
    // Adding nothing must not create an entry, which ForEach would then report.
    if (n == 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    counters[name] += n;
}

void CounterManager::Decrement(const std::string& name, uint32_t n)
{
    if (n == 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    uint32_t& value = counters[name];
    // Stops at zero: 3 less 5 gives 0, not a wrapped value. An unknown name gets an entry of 0.
    value = value > n ? value - n : 0;
}

uint32_t CounterManager::Get(const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const auto it = counters.find(name);
    return it == counters.end() ? 0 : it->second;
}

void CounterManager::ForEach(const Visitor& visitor) const
{
    // Other threads wait until the last visit is done; the mutex is recursive, so the visitor
    // itself may call Get.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (const auto& counter : counters)
        visitor(counter.first, counter.second);
}

void SetLoadingTracker(LoadingTracker* tracker)
{
    // Only the pointer is kept and nothing here deletes it, so the tracker must outlive its use.
    currentTracker.store(tracker);
}

void ClearLoadingTracker()
{
    currentTracker.store(nullptr);
}

LoadingTracker* GetLoadingTracker()
{
    static NullLoadingTracker nullTracker;
    LoadingTracker* expected = nullptr;
    // Installs the null tracker only if none is set, so a tracker stored by another thread
    // meanwhile is not overwritten.
    currentTracker.compare_exchange_strong(expected, &nullTracker);
    return currentTracker.load();
}

} // namespace SYS
