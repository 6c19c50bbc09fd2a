/*
 * Finds the folders for the program's data and temporary files and for the user's documents,
 * music, pictures and fonts, creating many of them on the way. Environment variables are tried
 * first and count only when they hold an absolute path; the password database, the user-dirs.dirs
 * file and fixed system folders come after them. Most lookups report failure as an empty string,
 * while the data and temporary paths end in a last resort instead. The one piece of state kept
 * here is the override of the system font folder.
 */
#include "library/dev/src/sys/UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/FileStream.h"

namespace SYS {

namespace {

std::string HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    // Reached when HOME is unset or relative. The entry lies in storage that getpwuid reuses, so
    // it is copied into the returned string at once.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return std::string();
}

bool MakeDirectory(const boost::filesystem::path& dir)
{
    boost::system::error_code ec;
    // True only when something was created. For a folder that already exists it is false without
    // an error, so the test below decides the result.
    if (boost::filesystem::create_directories(dir, ec))
        SYS_DiskFileSystem::InvalidateListing(dir.generic_string());
    return boost::filesystem::is_directory(dir, ec);
}

// An absolute base directory from an XDG variable, else home + fallback.
boost::filesystem::path XdgBase(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    if (const std::string home = HomeDirectory(); !home.empty())
        return boost::filesystem::path(home) / homeRelative;
    return boost::filesystem::path();
}

// A folder under a shared, world-writable directory is ours only when it is
// a real directory (no link) owned by this user and closed to others.
bool MakePrivateDirectory(const std::string& dir)
{
    // A failure is not final, since the folder usually exists from an earlier run; the checks
    // below decide in both cases.
    if (::mkdir(dir.c_str(), 0700) == 0)
        SYS_DiskFileSystem::InvalidateListing(dir);
    struct stat info;
    // lstat looks at a link itself, where stat would follow it and accept a link to some folder of
    // this user.
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // 0022 are the write bits of group and others. Mode 0755 passes unchanged and 0775 is reduced
    // to 0755; a folder whose mode cannot be changed is refused.
    return (info.st_mode & 0022) == 0 || ::chmod(dir.c_str(), info.st_mode & ~0022) == 0;
}

std::string ReadWholeFile(const std::string& path)
{
    InputFileStream in(path, std::ios::binary);
    // A file that cannot be opened reads like an empty one, so the search for a key simply finds
    // nothing.
    if (!in)
        return std::string();
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

const char* XdgUserDirKey(int folder)
{
    switch (folder) {
    case 39:
        return "XDG_PICTURES_DIR";
    case 13:
        return "XDG_MUSIC_DIR";
    case 5:
        return "XDG_DOCUMENTS_DIR";
    default:
        return nullptr;
    }
}

} // namespace

std::string GetApplicationDataPath()
{
    const boost::filesystem::path base = XdgBase("XDG_DATA_HOME", ".local/share");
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

// Reads lines of the form KEY="value" from text already loaded. The last usable line wins: with
// home "/home/user", XDG_MUSIC_DIR="$HOME/Music/" gives "/home/user/Music".
std::string FindUserDirInConfig(const std::string& content, const std::string& key, const std::string& home)
{
    std::istringstream lines(content);
    std::string line;
    std::string result;
    while (std::getline(lines, line)) {
        std::string::size_type i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#' || line.compare(i, key.size(), key) != 0)
            continue;
        i += key.size();
        // The '=' must follow the key directly, which also rejects a longer key that merely begins
        // with this one.
        if (i >= line.size() || line[i] != '=' || i + 1 >= line.size() || line[i + 1] != '"')
            continue;
        const std::string::size_type close = line.find('"', i + 2);
        if (close == std::string::npos)
            continue;
        std::string value = line.substr(i + 2, close - i - 2);
        // $HOME must be the whole value or be followed by '/'. A value such as "$HOMES/x" stays as
        // it is and is dropped below for not being absolute.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty())
                continue;
            value = home + value.substr(5);
        }
        // Only absolute folders; one set to the home folder itself is disabled.
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        // Trailing slashes are cut from both sides before they are compared, so "/home/user/" and
        // "/home/user" count as the same folder; a lone "/" is kept.
        std::string homeTrimmed = home;
        while (homeTrimmed.size() > 1 && homeTrimmed.back() == '/')
            homeTrimmed.pop_back();
        // Clearing, rather than skipping the line, lets a later entry that disables the folder
        // cancel an earlier one.
        if (value.empty() || value[0] != '/' || value == homeTrimmed || value.find('\0') != std::string::npos)
            result.clear();
        else
            result = value;
    }
    return result;
}

std::string GetUserSpecialFolder(int folder)
{
    // This folder has no key in the user-dirs file; it is always "fonts" under the data directory.
    if (folder == 20) {
        const boost::filesystem::path base = XdgBase("XDG_DATA_HOME", ".local/share");
        if (base.empty())
            return std::string();
        const boost::filesystem::path fonts = base / "fonts";
        return MakeDirectory(fonts) ? fonts.generic_string() : std::string();
    }
    const char* key = XdgUserDirKey(folder);
    if (!key)
        return std::string();
    const boost::filesystem::path config = XdgBase("XDG_CONFIG_HOME", ".config");
    if (config.empty())
        return std::string();
    const std::string dir =
        FindUserDirInConfig(ReadWholeFile((config / "user-dirs.dirs").string()), key, HomeDirectory());
    if (dir.empty() || !MakeDirectory(dir))
        return std::string();
    return dir;
}

std::string GetPicturesPath()
{
    return SYS_DiskFileSystem::GetSystemSpecialDirectory(39, "Pictures");
}

std::string GetMusicPath()
{
    return SYS_DiskFileSystem::GetSystemSpecialDirectory(13, "Music");
}

std::string GetDocumentsPath()
{
    return SYS_DiskFileSystem::GetSystemSpecialDirectory(5, "Documents");
}

std::string GetTempPath()
{
    std::string base = "/tmp";
    const char* tmpdir = std::getenv("TMPDIR");
    // A relative TMPDIR, or one longer than 259 characters, is ignored in favour of /tmp.
    if (tmpdir && tmpdir[0] == '/' && std::string(tmpdir).size() <= 259)
        base = tmpdir;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string shared = JoinPath(base, "Brisk");
    // The first user to make the folder gets "Brisk". For a second one the ownership check fails,
    // and user 1001 goes on to "Brisk-1001".
    if (MakePrivateDirectory(shared))
        return shared;
    // Someone else holds the common name: a folder of this user's own.
    const std::string own = JoinPath(base, "Brisk-" + std::to_string(static_cast<unsigned>(getuid())));
    if (MakePrivateDirectory(own))
        return own;
    const std::string inData = JoinPath(GetApplicationDataPath(), "Temp");
    MakeDirectory(inData);
    return inData;
}

std::string GetFontsPath()
{
    // The user's folder is created when missing, so the system folder is reached only when that
    // fails.
    const std::string user = GetUserSpecialFolder(20);
    if (!user.empty())
        return user;
    boost::system::error_code ec;
    if (boost::filesystem::is_directory("/usr/share/fonts", ec))
        return "/usr/share/fonts";
    return std::string();
}

namespace {

// A local static is built on first call, so the override can be set even while other static
// objects are being initialised. No lock guards it: set it before other threads read it.
std::string& SystemFontFolderOverride()
{
    static std::string folder;
    return folder;
}

} // namespace

std::string GetSystemFontFolder()
{
    // The override is returned without a look at the disk.
    if (!SystemFontFolderOverride().empty())
        return SystemFontFolderOverride();
    const char* const dejaVuFolder = "/usr/share/fonts/truetype/dejavu";
    boost::system::error_code ec;
    if (boost::filesystem::is_regular_file(std::string(dejaVuFolder) + "/DejaVuSans.ttf", ec))
        return dejaVuFolder;
    return GetFontsPath();
}

// An empty folder removes the override and brings back the search.
void SetSystemFontFolderOverride(const std::string& folder)
{
    SystemFontFolderOverride() = folder;
}

} // namespace SYS
