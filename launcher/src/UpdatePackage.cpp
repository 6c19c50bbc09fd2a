#include "launcher/src/UpdatePackage.h"

#include <cstdlib>

#include "launcher/src/Download.h"
#include "launcher/src/LauncherLog.h"
#include "launcher/src/Settings.h"
#include "launcher/src/XmlDocument.h"

namespace Launcher {

namespace {

bool ParseUnsigned(const std::string& text, uint32_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (!end || *end != '\0' || text[0] == '-' || parsed > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

} // namespace

std::string UpdatePackage::CommandLine() const
{
    return "\"" + localFile + "\" " + arguments;
}

std::vector<Prerequisite> GetPrerequisites()
{
    std::vector<Prerequisite> table = {
        {"WindowsInstaller", "MS Installer 3.1", "WindowsInstaller-KB893803-v2-x86.exe", 2585872, "/norestart /quiet", "", ""},
        {"Runtime", "C++ Runtime Libraries", "vcredist_x86.exe", 2745256, "/Q", "", ""},
        {"DirectX", "DirectX Runtime", "dxwebsetup.exe", 288088, "/Q", "", ""},
        {"Flash", "FlashPlayer Plugin", "install_flash_player_10.exe", 1878888, "/S", "", ""},
    };
    for (Prerequisite& record : table) {
        record.url = Settings::GetString(record.key + "Url");
        record.manualPage = Settings::GetString(record.key + "Page");
    }
    return table;
}

bool ReadUpdateFeed(const XmlDocument& document, UpdateFeed& feed)
{
    feed = UpdateFeed();
    if (!document.IsLoaded())
        return false;
    for (const xercesc::DOMElement* element : document.SelectNodes("/rss/channel/briskupdate:notifications/*"))
        feed.notifications.emplace_back(TagName(element), TextOf(element));
    for (const xercesc::DOMElement* item : document.SelectNodes("/rss/channel/item")) {
        FeedItem entry;
        const xercesc::DOMElement* enclosure = FirstChild(item, "enclosure");
        bool hasUrl = false;
        entry.url = AttributeOf(enclosure, "url", &hasUrl);
        entry.complete = hasUrl && ParseUnsigned(AttributeOf(enclosure, "length"), entry.length) &&
                         ParseUnsigned(AttributeOf(enclosure, "to"), entry.to);
        feed.items.push_back(entry);
    }
    return true;
}

bool IsSafeLocalFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

bool MakeUpdatePackages(const std::vector<FeedItem>& items, int32_t installedVersion, const std::string& updatesFolder,
                        const std::string& programFolder, PackageList& packages)
{
    PackageList made;
    int32_t from = installedVersion;
    for (const FeedItem& item : items) {
        const std::string name = FileNameOfUrl(item.url);
        if (!item.complete) {
            Log("Update item without a complete enclosure: nothing queued\n");
            return false;
        }
        if (!IsSafeLocalFileName(name)) {
            Log("Update %s names no file of the updates folder: nothing queued\n", item.url.c_str());
            return false;
        }
        UpdatePackage package;
        package.url = item.url;
        package.length = static_cast<int32_t>(item.length);
        package.to = static_cast<int32_t>(item.to);
        package.from = from;
        package.name = name;
        package.localFile = updatesFolder + name;
        package.arguments = "/SHOWPROGRESS /D=" + programFolder;
        package.showMode = 7;
        package.state = kPackageQueued;
        Log("Queuing v%d.%d update %s : %d bytes into %s\n", package.to / 1000, package.to % 1000, package.url.c_str(),
            package.length, package.localFile.c_str());
        from = package.to;
        made.push_back(package);
    }
    packages.swap(made);
    return true;
}

bool MakeDependencyPackage(const Prerequisite& record, int32_t installedVersion, const std::string& updatesFolder,
                           UpdatePackage& package)
{
    const std::string fileName = FileNameOfUrl(record.url);
    if (!IsSafeLocalFileName(fileName)) {
        Log("Dependency %s has no usable address: not queued\n", record.name.c_str());
        return false;
    }
    package = UpdatePackage();
    package.url = record.url;
    package.length = record.length;
    package.name = record.name;
    package.arguments = record.arguments;
    package.manualPage = record.manualPage;
    package.from = installedVersion;
    package.to = -1;
    package.showMode = 4;
    package.localFile = updatesFolder + fileName;
    package.state = kPackageQueued;
    Log("Queuing dependency %s : %d bytes into %s\n", package.url.c_str(), package.length, package.localFile.c_str());
    return true;
}

} // namespace Launcher
