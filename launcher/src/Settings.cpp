/*
 * Reads and writes single keys of the launcher's ini file, whose path is built from the
 * environment on each call. The file is loaded anew every time, so nothing is cached between
 * calls, and one mutex covers each load or load-change-save.
 */
#include "launcher/src/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "launcher/src/ProfileFile.h"

namespace Launcher {

namespace {

const char kSection[] = "Settings";
std::mutex settingsMutex;

} // namespace

std::string Settings::GetPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // A relative XDG_CONFIG_HOME counts as unset.
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.config";
    }
    return folder + "/Brisk/Lumenfield Park/Launcher.ini";
}

std::string Settings::GetString(const std::string& key, const std::string& fallback)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    ProfileFile file;
    std::string value;
    if (file.Load(GetPath()) && file.Get(kSection, key, value))
        return value;
    return fallback;
}

int Settings::GetInt(const std::string& key, int fallback)
{
    const std::string text = GetString(key);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    // Base 0 reads 0x10 as 16 and 010 as 8; trailing text, as in 12ab, gives the fallback.
    const long value = std::strtol(text.c_str(), &end, 0);
    return end && *end == '\0' ? static_cast<int>(value) : fallback;
}

bool Settings::WriteString(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    const std::string path = GetPath();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    ProfileFile file;
    // Loaded first so that saving keeps the other keys; a failed load does not stop the write.
    file.Load(path);
    // A line end would start a key of its own.
    std::string clean = value;
    for (char& c : clean)
        if (c == '\r' || c == '\n')
            c = ' ';
    file.Set(kSection, key, clean);
    return file.Save(path);
}

} // namespace Launcher
