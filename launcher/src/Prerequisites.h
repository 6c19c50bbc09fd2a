#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "launcher/src/UpdatePackage.h"

namespace Launcher {

// Two version texts read as four numbers ("%d.%d.%d.%d"): the difference of
// the first unequal pair, or 0.
int CompareVersionStrings(const std::string& a, const std::string& b);

// A program's version record: its sidecar "<file>.version" with four numbers
// ("major,minor,patch,build"), packed as the platform's fixed record packs them.
struct FixedFileVersion
{
    uint32_t fileVersionMS = 0;
    uint32_t fileVersionLS = 0;
};
bool GetFileFixedVersion(const std::string& file, FixedFileVersion& version);

// Writes resource 135, the runtime probe, to the file (created or
// truncated); false when nothing or not all of it could be written.
bool ExtractRuntimeProbe(const std::string& file);
// The same for other bytes (tests bring their own probe).
bool ExtractProbe(const unsigned char* bytes, std::size_t size, const std::string& file);

// Tests: another probe in place of resource 135 and another wait.
struct ProbeOptions
{
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    int timeoutMs = 2000;
};

// Runs each test of the prerequisites and hands every missing one to
// install, in the table's order. Only the runtime test has a counterpart
// here: the probe, started from a private temporary file, fails to load its
// shared libraries when they are missing.
void CheckPrerequisites(const std::function<void(const Prerequisite&)>& install, const ProbeOptions& options = {});

// The probe's run: true when it could not load its shared libraries.
bool RuntimeProbeFails(const ProbeOptions& options);

// The probe's bytes, built into the launcher.
extern const unsigned char kRuntimeProbe[];
extern const std::size_t kRuntimeProbeSize;

} // namespace Launcher
