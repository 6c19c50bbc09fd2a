#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace Launcher {

class XmlDocument;

enum PackageState : int32_t
{
    kPackageQueued = 0,
    kPackageDownloading = 1,
    kPackageDownloaded = 2,
    kPackageInstalling = 3,
    kPackageInstalled = 4,
};

// One installer to fetch and run: an update of the feed or a prerequisite.
struct UpdatePackage
{
    std::string url;
    std::string localFile;
    std::string arguments;
    std::string name;
    std::string manualPage;
    int32_t length = 0;
    int16_t showMode = 0;
    int32_t from = 0;
    int32_t to = 0; // -1: a prerequisite
    int32_t state = kPackageQueued;

    bool IsDependency() const { return to == -1; }
    // The installer's command line: "\"<local file>\" <arguments>".
    std::string CommandLine() const;
};
using PackageList = std::list<UpdatePackage>;

// One prerequisite of the built-in table; address and page come from the
// settings "<key>Url" and "<key>Page", empty by default.
struct Prerequisite
{
    std::string key;
    std::string name;
    std::string fileName;
    int32_t length;
    std::string arguments;
    std::string url;
    std::string manualPage;
};
std::vector<Prerequisite> GetPrerequisites();

// An item of the update feed: its enclosure's three attributes.
struct FeedItem
{
    bool complete = false; // an enclosure with url, length and to
    std::string url;
    uint32_t length = 0;
    uint32_t to = 0;
};

// What a feed holds: the notification templates (event, text), in order,
// and the items.
struct UpdateFeed
{
    std::vector<std::pair<std::string, std::string>> notifications;
    std::vector<FeedItem> items;
};
bool ReadUpdateFeed(const XmlDocument& document, UpdateFeed& feed);

// A file name that can only name a file of the updates folder: letters,
// digits, '.', '_' and '-', not empty, not "." or "..".
bool IsSafeLocalFileName(const std::string& name);

// The feed's items as packages in install order; false (nothing made) when
// an item has no complete enclosure or its address names no safe file.
bool MakeUpdatePackages(const std::vector<FeedItem>& items, int32_t installedVersion, const std::string& updatesFolder,
                        const std::string& programFolder, PackageList& packages);
// False when the record's address names no safe file.
bool MakeDependencyPackage(const Prerequisite& record, int32_t installedVersion, const std::string& updatesFolder,
                           UpdatePackage& package);

} // namespace Launcher
