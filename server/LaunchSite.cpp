#include "server/LaunchSite.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/URI.h>

#include "server/JsonReading.h"

namespace BriskServer {

namespace {

const char kLauncherPath[] = "/launcher/launcher.php";
const char kImagesPrefix[] = "/launcher/images/";
const char kFeedPath[] = "/update/Server.xml";
const char kPackagesPrefix[] = "/update/packages/";
const char kNotifyPrefix[] = "/notify/";
const std::size_t kNameLimit = 128;
const std::size_t kCurLimit = 10;
const std::size_t kLangLimit = 16;
const std::size_t kFreeTextLimit = 256;
const char kXmlType[] = "text/xml; charset=utf-8";

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The query's pairs as received, percent escapes decoded; a key without
// "=" has an empty value.
bool SplitQuery(const std::string& query, std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t equal = pair.find('=');
            std::string key, value;
            try {
                Poco::URI::decode(pair.substr(0, equal), key);
                if (equal != std::string::npos)
                    Poco::URI::decode(pair.substr(equal + 1), value);
            } catch (const Poco::Exception&) {
                return false;
            }
            pairs.emplace_back(key, value);
        }
        start = end + 1;
    }
    return true;
}

bool IsVersionText(const std::string& value)
{
    if (value.empty() || value.size() > kCurLimit)
        return false;
    if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::stoull(value) <= std::numeric_limits<std::uint32_t>::max();
}

bool IsLanguageText(const std::string& value)
{
    return value.size() <= kLangLimit && std::all_of(value.begin(), value.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
           });
}

// The launcher's query keys, checked; `cur` is given back when present.
bool CheckLaunchQuery(const std::string& query, bool curRequired, std::uint32_t& cur, std::string& fault)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!SplitQuery(query, pairs)) {
        fault = "a bad percent escape";
        return false;
    }
    bool haveCur = false;
    for (const auto& [key, value] : pairs) {
        if (key == "cur") {
            if (!IsVersionText(value)) {
                fault = "cur is not a version number";
                return false;
            }
            cur = static_cast<std::uint32_t>(std::stoull(value));
            haveCur = true;
        } else if (key == "lang") {
            if (!IsLanguageText(value)) {
                fault = "lang is not a language code";
                return false;
            }
        } else if (key == "brand" || key == "ref") {
            if (value.size() > kFreeTextLimit) {
                fault = key + " is longer than 256 bytes";
                return false;
            }
        }
    }
    if (curRequired && !haveCur) {
        fault = "cur is missing";
        return false;
    }
    return true;
}

SiteAnswer Refused(const std::string& name)
{
    SiteAnswer answer;
    answer.status = 404;
    answer.warnLines.push_back("refused path " + EscapeForLog(name));
    return answer;
}

SiteAnswer BadQuery(const std::string& path, const std::string& fault)
{
    SiteAnswer answer;
    answer.status = 400;
    answer.warnLines.push_back("bad query on " + path + ": " + fault);
    return answer;
}

SiteAnswer XmlAnswer(std::string body)
{
    SiteAnswer answer;
    answer.status = 200;
    answer.contentType = kXmlType;
    answer.body = std::move(body);
    return answer;
}

void ReplaceAll(std::string& text, const std::string& key, const std::string& value)
{
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

} // namespace

bool ParseUpdateFeed(const std::string& text, std::vector<FeedPackage>& out, std::string& reason)
{
    return ParseGuarded(reason, [&] {
        const Poco::JSON::Object::Ptr object = ParseObject(text);
        const Poco::Dynamic::Var list = object->get("packages");
        if (list.isEmpty())
            throw FieldError{"packages: missing"};
        if (list.type() != typeid(Poco::JSON::Array::Ptr))
            throw FieldError{"packages: not a list"};
        const Poco::JSON::Array::Ptr array = list.extract<Poco::JSON::Array::Ptr>();
        std::vector<FeedPackage> packages;
        for (std::size_t i = 0; i < array->size(); ++i) {
            const std::string where = "packages: entry " + std::to_string(i);
            const Poco::JSON::Object::Ptr entry = array->getObject(static_cast<unsigned int>(i));
            if (!entry)
                throw FieldError{where + " is not an object"};
            const Poco::Dynamic::Var file = entry->get("file");
            if (file.isEmpty() || !file.isString())
                throw FieldError{where + ": file: not a string"};
            FeedPackage package;
            package.file = file.convert<std::string>();
            if (!IsServableName(package.file)
                || (package.file.size() > 4 && package.file.compare(package.file.size() - 4, 4, ".sig") == 0))
                throw FieldError{where + ": file: not a plain file name"};
            const Poco::Dynamic::Var to = entry->get("to");
            if (to.isEmpty() || !to.isInteger() || to.isString() || to.isBoolean())
                throw FieldError{where + ": to: not a whole number"};
            if ((to.isSigned() && to.convert<std::int64_t>() < 1)
                || to.convert<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
                throw FieldError{where + ": to: not a version from 1 to 4294967295"};
            package.to = static_cast<std::uint32_t>(to.convert<std::uint64_t>());
            for (const FeedPackage& earlier : packages)
                if (earlier.file == package.file || earlier.to == package.to)
                    throw FieldError{where + ": file or version listed twice"};
            packages.push_back(package);
        }
        std::sort(packages.begin(), packages.end(),
                  [](const FeedPackage& a, const FeedPackage& b) { return a.to < b.to; });
        out = std::move(packages);
    });
}

bool IsServableName(const std::string& name)
{
    if (name.empty() || name.size() > kNameLimit || name == "." || name.find("..") != std::string::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || c == '%' || u < 0x20 || u >= 0x7f;
    });
}

std::string EscapeForLog(const std::string& text, std::size_t limit)
{
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > limit)
        out += "...";
    return out;
}

std::string EscapeXml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

const std::vector<NotificationEvent>& NotificationEvents()
{
    static const std::vector<NotificationEvent> events = {
        {"game_started", 5},     {"download_started", 5}, {"download_finished", 6}, {"download_aborted", 6},
        {"download_failed", 7},  {"update_started", 5},   {"update_finished", 7},   {"update_failed", 7},
    };
    return events;
}

bool LaunchSite::Load(const std::string& dataDir, std::string& reason)
{
    namespace fs = std::filesystem;
    launcherDir = dataDir + "/launcher";
    packagesDir = dataDir + "/update/packages";
    std::error_code error;
    const std::string templatePath = launcherDir + "/Launcher.xml.in";
    if (fs::exists(templatePath, error)) {
        if (!ReadFile(templatePath, launcherTemplate, reason)) {
            reason = templatePath + ": " + reason;
            return false;
        }
        serving = true;
    }
    images.clear();
    for (fs::directory_iterator it(launcherDir + "/images", error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && IsServableName(it->path().filename().string()))
            images.insert(it->path().filename().string());
    packages.clear();
    const std::string feedPath = dataDir + "/update/feed.json";
    if (!fs::exists(feedPath, error))
        return true;
    std::ifstream in(feedPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!ParseUpdateFeed(text.str(), packages, reason)) {
        reason = feedPath + ": " + reason;
        return false;
    }
    for (FeedPackage& package : packages) {
        const fs::path file = packagesDir + "/" + package.file;
        if (!fs::is_regular_file(file, error)) {
            reason = feedPath + ": package " + package.file + " is not a file of update/packages";
            return false;
        }
        package.length = fs::file_size(file, error);
    }
    return true;
}

void LaunchSite::SetContent(std::string launcherTemplate_, std::set<std::string> images_,
                            std::vector<FeedPackage> packages_, std::string dataDir)
{
    launcherTemplate = std::move(launcherTemplate_);
    images = std::move(images_);
    packages = std::move(packages_);
    serving = true;
    launcherDir = dataDir.empty() ? std::string() : dataDir + "/launcher";
    packagesDir = dataDir.empty() ? std::string() : dataDir + "/update/packages";
}

void LaunchSite::SetAddresses(const Addresses& addresses_)
{
    addresses = addresses_;
}

bool LaunchSite::Serves(const std::string& path)
{
    return StartsWith(path, "/launcher/") || StartsWith(path, "/update/") || StartsWith(path, kNotifyPrefix);
}

std::string LaunchSite::HttpRoot() const
{
    return "http://127.0.0.1:" + std::to_string(addresses.httpPort);
}

std::string LaunchSite::FormatLauncherXml() const
{
    std::string text = launcherTemplate;
    const std::pair<const char*, std::string> values[] = {
        {"@NAME@", "127.0.0.1"},
        {"@PORT@", std::to_string(addresses.port)},
        {"@TIME_SERVER_NAME@", "127.0.0.1"},
        {"@TIME_SERVER_PORT@", std::to_string(addresses.clockPort)},
        {"@BASE_URL@", addresses.baseUrl},
        {"@UPDATE_URL@", HttpRoot() + kFeedPath + "?cur=%d&lang=%s"},
        {"@GAME_STARTED_URL@", HttpRoot() + kNotifyPrefix + "game_started?v=%1"},
    };
    for (const auto& [key, value] : values)
        ReplaceAll(text, key, EscapeXml(value));
    return text;
}

std::string LaunchSite::FormatUpdateFeed(std::uint32_t installed) const
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<rss version=\"2.0\" xmlns:briskupdate=\"urn:lumenfield-park:briskupdate\">\n"
                       "<channel>\n<title>Lumenfield Park updates</title>\n<briskupdate:notifications>\n";
    for (const NotificationEvent& event : NotificationEvents()) {
        std::string address = HttpRoot() + kNotifyPrefix + event.name + "?";
        for (int i = 1; i <= event.insertions; ++i)
            address += (i > 1 ? "&a" : "a") + std::to_string(i) + "=%" + std::to_string(i);
        text += std::string("<") + event.name + ">" + EscapeXml(address) + "</" + event.name + ">\n";
    }
    text += "</briskupdate:notifications>\n";
    for (const FeedPackage& package : packages) {
        if (package.to <= installed)
            continue;
        const std::string version = std::to_string(package.to / 1000) + "." + std::to_string(package.to % 1000);
        text += "<item>\n<title>v" + version + "</title>\n<enclosure url=\""
                + EscapeXml(HttpRoot() + kPackagesPrefix + package.file) + "\" length=\""
                + std::to_string(package.length) + "\" to=\"" + std::to_string(package.to)
                + "\" type=\"application/octet-stream\"/>\n</item>\n";
    }
    text += "</channel>\n</rss>\n";
    return text;
}

SiteAnswer LaunchSite::Answer(const std::string& method, const std::string& uri) const
{
    const std::size_t mark = uri.find('?');
    const std::string path = uri.substr(0, mark);
    const std::string query = mark == std::string::npos ? std::string() : uri.substr(mark + 1);
    if (!serving || !Serves(path))
        return SiteAnswer();
    if (method != "GET" && method != "HEAD") {
        SiteAnswer answer;
        answer.status = 405;
        return answer;
    }
    if (StartsWith(path, "/launcher/"))
        return AnswerLauncher(path, query);
    if (StartsWith(path, "/update/"))
        return AnswerUpdate(path, query);
    return AnswerNotify(path, query);
}

SiteAnswer LaunchSite::AnswerLauncher(const std::string& path, const std::string& query) const
{
    if (path == kLauncherPath) {
        std::uint32_t cur = 0;
        std::string fault;
        return CheckLaunchQuery(query, false, cur, fault) ? XmlAnswer(FormatLauncherXml()) : BadQuery(path, fault);
    }
    if (!StartsWith(path, kImagesPrefix))
        return Refused(path);
    const std::string name = path.substr(std::char_traits<char>::length(kImagesPrefix));
    if (!IsServableName(name) || !images.count(name) || launcherDir.empty())
        return Refused(name);
    SiteAnswer answer;
    answer.status = 200;
    const std::string extension = name.substr(name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
    answer.contentType = extension == ".png" ? "image/png"
                         : extension == ".jpg" || extension == ".jpeg" ? "image/jpeg"
                         : extension == ".gif" ? "image/gif"
                                               : "application/octet-stream";
    answer.file = launcherDir + "/images/" + name;
    std::error_code error;
    answer.fileLength = std::filesystem::file_size(answer.file, error);
    if (error)
        return Refused(name);
    return answer;
}

SiteAnswer LaunchSite::AnswerUpdate(const std::string& path, const std::string& query) const
{
    if (path == kFeedPath) {
        std::uint32_t cur = 0;
        std::string fault;
        return CheckLaunchQuery(query, true, cur, fault) ? XmlAnswer(FormatUpdateFeed(cur)) : BadQuery(path, fault);
    }
    if (!StartsWith(path, kPackagesPrefix))
        return Refused(path);
    const std::string name = path.substr(std::char_traits<char>::length(kPackagesPrefix));
    const bool signature = name.size() > 4 && name.compare(name.size() - 4, 4, ".sig") == 0;
    const std::string packageName = signature ? name.substr(0, name.size() - 4) : name;
    if (!IsServableName(name) || packagesDir.empty())
        return Refused(name);
    const auto listed = std::find_if(packages.begin(), packages.end(),
                                     [&](const FeedPackage& package) { return package.file == packageName; });
    if (listed == packages.end())
        return Refused(name);
    SiteAnswer answer;
    answer.status = 200;
    answer.contentType = "application/octet-stream";
    answer.file = packagesDir + "/" + name;
    std::error_code error;
    answer.fileLength = std::filesystem::file_size(answer.file, error);
    if (error || !std::filesystem::is_regular_file(answer.file, error))
        return Refused(name);
    // The feed announced this length; a file changed since the start would
    // fail the launcher's check, so it is not sent at all.
    if (!signature && answer.fileLength != listed->length) {
        SiteAnswer changed;
        changed.status = 500;
        changed.warnLines.push_back("package " + name + " changed since the start: "
                                    + std::to_string(answer.fileLength) + " bytes, "
                                    + std::to_string(listed->length) + " announced");
        return changed;
    }
    return answer;
}

SiteAnswer LaunchSite::AnswerNotify(const std::string& path, const std::string& query) const
{
    const std::string event = path.substr(std::char_traits<char>::length(kNotifyPrefix));
    const auto& events = NotificationEvents();
    if (std::none_of(events.begin(), events.end(), [&](const NotificationEvent& e) { return event == e.name; }))
        return Refused(event);
    SiteAnswer answer;
    answer.status = 204;
    answer.infoLines.push_back("notify " + event + " " + EscapeForLog(query));
    return answer;
}

} // namespace BriskServer
