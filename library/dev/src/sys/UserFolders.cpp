#include "sys/UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

namespace SYS {

namespace {

std::string HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return std::string();
}

bool MakeDirectory(const boost::filesystem::path& dir)
{
    boost::system::error_code ec;
    boost::filesystem::create_directories(dir, ec);
    return boost::filesystem::is_directory(dir, ec);
}

} // namespace

std::string GetApplicationDataPath()
{
    boost::filesystem::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        base = xdg;
    else if (const std::string home = HomeDirectory(); !home.empty())
        base = boost::filesystem::path(home) / ".local/share";

    if (!base.empty()) {
        const boost::filesystem::path dir = base / "Brisk";
        if (MakeDirectory(dir))
            return dir.generic_string();
    }
    // No usable home: a private folder of this user under the temporary directory.
    const boost::filesystem::path fallback =
        boost::filesystem::path("/tmp") / ("Brisk-" + std::to_string(static_cast<unsigned>(getuid())));
    MakeDirectory(fallback);
    return fallback.generic_string();
}

} // namespace SYS
