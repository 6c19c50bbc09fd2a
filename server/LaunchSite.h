#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace BriskServer {

// One package of the update feed: its file in update/packages/, the version
// after it (major x 1000 + minor) and its size, read when the feed loads.
struct FeedPackage
{
    std::string file;
    std::uint32_t to = 0;
    std::uint64_t length = 0;
};

// feed.json: {"packages": [{"file": NAME, "to": VERSION}, ...]}. Names must be
// plain (IsServableName), versions whole numbers of 1 to 2^32 - 1, each file
// and version once. False and the reason otherwise.
bool ParseUpdateFeed(const std::string& text, std::vector<FeedPackage>& out, std::string& reason);

// A name that can only be a file of its own folder: not empty, at most 128
// bytes, no "/", "\", "..", "%", control or non-ASCII byte.
bool IsServableName(const std::string& name);

// Control bytes, bytes above 0x7E and "\" as \xHH, for log lines; cut at
// `limit` bytes with "..." after.
std::string EscapeForLog(const std::string& text, std::size_t limit = 240);

std::string EscapeXml(const std::string& text);

// The event names of the launcher's notifications, with how many insertions
// each takes.
struct NotificationEvent
{
    const char* name;
    int insertions;
};
const std::vector<NotificationEvent>& NotificationEvents();

// What the launch and update paths answer: a status, and either a body or
// a file of the given length.
struct SiteAnswer
{
    int status = 404;
    std::string contentType;
    std::string body;
    std::string file;
    std::uint64_t fileLength = 0;
    // The lines the request logs besides "http STATUS PATH".
    std::vector<std::string> infoLines;
    std::vector<std::string> warnLines;
};

// The launch server ("/launcher/"), the update server ("/update/") and the
// notification endpoints ("/notify/") of the stand-in, from the data
// folder's launcher/ and update/ folders. Loaded before the listener starts
// and never changed after, so the HTTP threads answer it without a lock.
class LaunchSite
{
public:
    // The addresses the answers name.
    struct Addresses
    {
        std::uint16_t httpPort = 0;
        std::uint16_t port = 0;
        std::uint16_t clockPort = 0;
        std::string baseUrl;
    };

    // Reads launcher/Launcher.xml.in, the names of launcher/images/ and
    // update/feed.json with the sizes of its packages. A missing launcher
    // folder or feed serves nothing or an empty feed; a bad feed, or a
    // package it names that is not a file, is an error.
    bool Load(const std::string& dataDir, std::string& reason);
    // For tests and the fuzz target: the pieces as given.
    void SetContent(std::string launcherTemplate, std::set<std::string> images, std::vector<FeedPackage> packages,
                    std::string dataDir = std::string());
    void SetAddresses(const Addresses& addresses);

    // The paths this site answers (the rest belongs to the back end).
    static bool Serves(const std::string& path);
    // method and request URI (path and query, as received).
    SiteAnswer Answer(const std::string& method, const std::string& uri) const;

    std::string FormatLauncherXml() const;
    // The feed for an installed version.
    std::string FormatUpdateFeed(std::uint32_t installed) const;
    const std::vector<FeedPackage>& GetPackages() const { return packages; }

private:
    SiteAnswer AnswerLauncher(const std::string& path, const std::string& query) const;
    SiteAnswer AnswerUpdate(const std::string& path, const std::string& query) const;
    SiteAnswer AnswerNotify(const std::string& path, const std::string& query) const;
    std::string HttpRoot() const;

    std::string launcherDir;
    std::string packagesDir;
    bool serving = false;
    std::string launcherTemplate;
    std::set<std::string> images;
    std::vector<FeedPackage> packages;
    Addresses addresses;
};

} // namespace BriskServer
