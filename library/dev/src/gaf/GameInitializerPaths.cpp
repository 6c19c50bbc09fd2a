// Configuration file and working directories of the game initializer.
#include "library/dev/src/gaf/GameInitializer.h"

#include <cstdio>
#include <set>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>
#include <boost/program_options/variables_map.hpp>

#include "library/dev/src/gaf/DataDirectoryFinder.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/LibraryFileRedirection.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/sys/VirtualFileSystem.h"

namespace fs = boost::filesystem;

namespace GAF {

namespace {

const char* const kInvalidConfigTitle = "Invalid configuration file";

} // namespace

// Loads the configuration and applies its general settings, then the mounts, then its extra
// command line. Only an unreadable main file makes it return false.
bool GameInitializer::InitializeConfigFile()
{
    if (!options.Load(configFileName)) {
        SYS::MessageBoxError(kInvalidConfigTitle,
                             (boost::format("Configuration file %1% cannot be read.") % configFileName).str());
        return false;
    }
    const boost::program_options::variables_map& variables = commandLine.GetVariablesMap();
    if (variables.count("overridecfg")) {
        // A relative name is the start folder's: every module after the first
        // reads its configuration in a data folder of its own.
        fs::path overridePath(variables["overridecfg"].as<std::string>());
        if (overridePath.is_relative())
            overridePath = fs::path(SYS::GetInitialPath()) / overridePath;
        // Applied before any section is read, so that the new values reach everything below. A
        // missing override file is just a warning.
        if (!options.Override(overridePath.generic_string()))
            SYS_LOG_WARN(logger, "GameInitializer", "Override configuration %s cannot be read",
                         overridePath.generic_string().c_str());
    }

    // These values remain when the configuration has no [General] section.
    titleBar = "Brisk";
    title = titleBar;
    product = title;
    screenshotPrefix = "screen";
    screenshotExtension = ".jpg";

    if (options.SetSection("General")) {
        // Each name falls back on the title. With just Title set to "X", the title bar and the
        // product are "X" too; with none of them set, all three stay "Brisk".
        title = options.GetString("Title", title);
        titleBar = options.GetString("TitleBar", title);
        product = options.GetString("Product", title);
        SYS::SetProductName(titleBar);
        screenshotPrefix = options.GetString("ScreenShotPrefix", screenshotPrefix);
        screenshotExtension = options.GetString("ScreenShotExtension", screenshotExtension);
        soundComponent.SetSoundDeviceName(options.GetString("SoundDevice", std::string()));

        const std::string vfs = options.GetString("VFS", std::string());
        if (!vfs.empty()) {
            const std::string common = options.GetString("CommonVFS", std::string());
            // A null second argument stands for no common volume.
            SYS::Use_VFS(vfs.c_str(), common.empty() ? nullptr : common.c_str());
            usingVfs = true;
        }
        InstallLibraryFileRedirection();
        if (!vfs.empty())
            SYS_LOG_INFO(logger, "GameInitializer", "Using VFS '%s'", vfs.c_str());
        else
            SYS_LOG_INFO(logger, "GameInitializer", "Not using VFS");
    }

    InitializeMultiFileSystem();

    // The section is selected again because InitializeMultiFileSystem has moved the same options
    // object to other sections.
    if (options.SetSection("General")) {
        const std::string extra = options.GetString("CommandLine", std::string());
        if (!extra.empty()) {
            // The quoted word takes the place of the program name, which a parsed command line
            // starts with. An entry of "--datadir x" is parsed as "brisk" --datadir x.
            commandLine.Parse(("\"brisk\" " + extra).c_str());
            // Calls the plain parser and not ParseCommandLine, so firsttimeinit and briskcfg are
            // not acted on a second time.
            ParseProcessCommandLine();
        }
    }
    return true;
}

// Mounts one file system for each key of [MultiFS], then applies [GamePaths]. Each key names a
// folder with a brisk.cfg of its own, which tells whether the folder is read from disk or from a
// volume.
void GameInitializer::InitializeMultiFileSystem()
{
    SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
    multi.Reset();

    if (options.SetSection("MultiFS")) {
        std::set<std::string> keys;
        options.ListKeys(keys);
        for (const std::string& key : keys) {
            options.SetSection("MultiFS");
            const std::string path = SYS::MakePath(options.GetString(key, std::string()));
            const std::string configPath = SYS::JoinPath(path, "brisk.cfg");
            // A separate object, so that reading the mounted folder's file does not disturb this
            // module's options.
            SYS_Option other;
            // A bad entry is reported to the user and skipped, and the remaining folders are still
            // mounted.
            if (!other.Load(configPath) || !other.SetSection("General")) {
                SYS::MessageBoxError(
                    kInvalidConfigTitle,
                    (boost::format("Configuration file %1% cannot be read or section [General] missing.") % configPath)
                        .str());
                continue;
            }
            const std::string vfs = other.GetString("VFS", std::string());
            SYS_FileSystem* mounted = nullptr;
            if (vfs.empty()) {
                mounted = new SYS_DiskFileSystem;
            } else {
                const std::string common = other.GetString("CommonVFS", std::string());
                auto* volume = new SYS::VirtualFileSystem;
                // Volume names are relative to the mounted folder and not to the current one:
                // folder "extra" with VFS "a.vfs" opens "extra/a.vfs".
                const std::string volumePath = SYS::JoinPath(path, vfs);
                const std::string commonPath = common.empty() ? std::string() : SYS::JoinPath(path, common);
                if (!volume->Open(volumePath.c_str(), common.empty() ? nullptr : commonPath.c_str())) {
                    // Nothing else owns the volume yet, so it is deleted before the throw. Unlike
                    // an unreadable configuration, a volume that does not open ends the whole
                    // initialization.
                    delete volume;
                    throw std::runtime_error("Invalid multi filesystem !");
                }
                mounted = volume;
            }
            // A successful mount hands the file system over; a refused one leaves it here to be
            // deleted.
            if (!multi.Mount(path, mounted, !vfs.empty()))
                delete mounted;
        }
    }

    if (options.SetSection("GamePaths")) {
        std::set<std::string> keys;
        options.ListKeys(keys);
        // Replaces the aliases set by RegisterDirectories where the names match, and adds the
        // others.
        for (const std::string& key : keys)
            SetDirectory(key, options.GetString(key, std::string()));
    }
}

// Looks for the folder that holds the configuration file, trying the one from the datadir option
// first. Failure is both logged and shown to the user, who may have started the program from the
// wrong place.
bool GameInitializer::InitializeCurrentDirectory()
{
    DataDirFinder finder(configFileName);
    finder.PushDirToTryFirst(dataDirectory);
    finder.Find();
    if (finder.IsFound())
        return true;
    SYS_LOG_FATAL(logger, "GameInitializer", "Could not find %s (with current path=%s)", configFileName.c_str(),
                  SYS::GetCurrentPath().c_str());
    SYS::MessageBoxError("Cannot find data", "Please launch Application from its directory");
    return false;
}

// Tests by really creating and removing a file, since permissions alone may not tell. The
// directory is created as a side effect.
bool GameInitializer::IsUsableUserDirectory(const std::string& directory)
{
    SYS::CreateDirectories(directory);
    const std::string test = SYS::JoinPath(directory, "~test.tmp");
    // A test file left by an earlier run could be removed, which already proves that the directory
    // is writable.
    if (std::remove(test.c_str()) == 0)
        return true;
    std::FILE* const file = std::fopen(test.c_str(), "wbe"); // "e": close-on-exec
    if (!file)
        return false;
    std::fclose(file);
    // Being able to create the file is not enough: it must be removable too.
    return std::remove(test.c_str()) == 0;
}

void GameInitializer::InitializeUserPath()
{
    const std::string home = SYS::GetApplicationDataPath();
    if (home.empty()) {
        SYS_LOG_ERROR(logger, "GameInitializer", "Could not find home directory");
        // Without a home directory the paths stay as they were, and neither the portable folder
        // nor the screenshot path is looked at.
        return;
    }
    productHomePath = SYS::JoinPath(home, product);
    SYS::CreateDirectories(productHomePath);
    productHomePath = fs::path(productHomePath).lexically_normal().generic_string();
    // Drops trailing slashes, so "/home/a/Brisk/" becomes "/home/a/Brisk". The size test keeps a
    // lone "/" from becoming empty.
    while (productHomePath.size() > 1 && productHomePath.back() == '/')
        productHomePath.pop_back();
    boost::system::error_code error;
    if (!fs::is_directory(productHomePath, error)) {
        SYS_LOG_ERROR(logger, "GameInitializer", "Home directory '%s' does not exist", productHomePath.c_str());
        // An empty path marks the folder as unusable. The walk below is then skipped, and the
        // portable folder can still provide a user path.
        productHomePath.clear();
    }
    userPath = productHomePath;

    // A copy run from inside the user's own folder keeps it; any other copy
    // in a writable place keeps its data beside the executable.
    bool insideUserPath = false;
    try {
        // Climbs from the executable's folder towards the root. For "/data/Brisk/bin/game" and the
        // user path "/data/Brisk" it compares "bin", then matches its parent. The comparison looks
        // at the real directories, so links and other spellings match as well.
        if (!userPath.empty())
            for (fs::path parent = fs::path(executablePath).parent_path(); !parent.empty() && !insideUserPath;
                 parent = parent.parent_path()) {
                boost::system::error_code ignored;
                insideUserPath = fs::equivalent(parent, userPath, ignored);
                if (parent == parent.root_path())
                    break;
            }
    } catch (const fs::filesystem_error&) {
    }
    if (!insideUserPath) {
        const std::string portable =
            SYS::JoinPath(fs::path(executablePath).parent_path().generic_string(), "AppData");
        // Only userPath moves to the portable folder; productHomePath keeps the one under the home
        // directory.
        if (IsUsableUserDirectory(portable))
            userPath = portable;
    }
    InitializeScreenshotPath();
}

// Uses ScreenShotDir if the configuration sets it, otherwise the pictures folder. The directory is
// not created here: when it does not exist the path is left empty.
void GameInitializer::InitializeScreenshotPath()
{
    std::string directory = SYS::GetPicturesPath();
    if (options.SetSection("General"))
        directory = SYS::MakePath(options.GetString("ScreenShotDir", directory));
    boost::system::error_code error;
    if (fs::is_directory(directory, error)) {
        screenshotDirectory = directory;
    } else {
        SYS_LOG_ERROR(logger, "GameInitializer", "No Pictures directory '%s' found", directory.c_str());
        screenshotDirectory.clear();
    }
}

} // namespace GAF
