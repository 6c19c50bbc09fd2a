#pragma once

// The installer stand-in's archive handling: an installation package is a
// ZIP archive whose entries are installed into the destination folder.
#include <cstdint>
#include <functional>
#include <string>

namespace Setup {

enum ExitCode
{
    kInstalled = 0,
    kBadArguments = 1,
    kBadArchive = 2,
    kRefusedEntry = 3,
    kWriteFailed = 5,
    // 3011, "restart the launcher", as an 8-bit exit code.
    kRestartLauncher = 3011 & 0xFF,
};

// An entry may be installed only as a plain file or folder below the
// destination: not absolute, no "." or ".." part, no empty part, no
// backslash or control character, not a link or a device (unixMode from
// the entry's attributes; 0 when the archive gives none). False with the
// reason when refused.
bool ValidateEntry(const std::string& name, uint32_t unixMode, std::string& reason);

struct InstallResult
{
    ExitCode code = kInstalled;
    std::string message;
    bool replacedLauncher = false;
};

// Validates every entry, then writes each file as a temporary file in its
// folder, syncs it and renames it over the old one; a file is never
// truncated in place. progress gets percentages 0..100.
InstallResult InstallArchive(const std::string& archive, const std::string& destination,
                             const std::string& launcherProgram, const std::function<void(int)>& progress);

} // namespace Setup
