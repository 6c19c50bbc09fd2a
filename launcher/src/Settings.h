#pragma once

#include <string>

namespace Launcher {

// The launcher's per-user settings, in place of its registry key: the
// section [Settings] of "$XDG_CONFIG_HOME/Brisk/Lumenfield Park/Launcher.ini"
// ("~/.config" when unset). Values: "LauncherLog" (verbose log, number),
// "LastServer" (text), "UpdateHost" (host of the default launch address),
// "ReferenceSite" (the public site of the connectivity test), and the
// prerequisites' download addresses and pages ("<Prerequisite>Url",
// "<Prerequisite>Page").
class Settings
{
public:
    static std::string GetPath();

    static std::string GetString(const std::string& key, const std::string& fallback = std::string());
    static int GetInt(const std::string& key, int fallback);
    // False when the file could not be written.
    static bool WriteString(const std::string& key, const std::string& value);
};

} // namespace Launcher
