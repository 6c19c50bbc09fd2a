#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NamedNodeMap.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include "server/LaunchSite.h"
#include "server/OfflineFiles.h"
#include "server/testing/ServerThread.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using BriskServer::FeedPackage;
using BriskServer::LaunchSite;

struct SiteReply
{
    int status = 0;
    std::string contentType;
    std::string body;
    std::streamsize contentLength = -1;
};

// The shipped data folder copied, so that a test can put a feed of its own
// into update/.
class LaunchSiteTest : public ::testing::Test
{
protected:
    LaunchSiteTest()
    {
        std::filesystem::copy(BRISK_SERVER_DATA_DIR, data.Path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }

    // Two packages, listed out of order: 1230 first.
    void WriteTestFeed()
    {
        data.WriteFile("update/feed.json",
                       R"({"packages": [{"file": "patch_1230.zip", "to": 1230}, {"file": "patch_1229.zip", "to": 1229}]})");
        data.WriteFile("update/packages/patch_1229.zip", std::string(1229, 'a'));
        data.WriteFile("update/packages/patch_1229.zip.sig", "signature of 1229");
        data.WriteFile("update/packages/patch_1230.zip", std::string(4000, '\0') + "end");
    }

    void Start()
    {
        BriskServer::ServerOptions options;
        options.dataDir = data.Path();
        options.clientDir = client.Path();
        options.readyFile = client.Join("ready");
        server = std::make_unique<BriskServer::ServerThread>(options, data.Path());
        std::string reason;
        ASSERT_TRUE(server->Start(reason)) << reason;
    }

    SiteReply Get(const std::string& uri, const std::string& method = Poco::Net::HTTPRequest::HTTP_GET)
    {
        Poco::Net::HTTPClientSession session("127.0.0.1", server->GetServer().GetHttpPort());
        session.setTimeout(Poco::Timespan(5, 0));
        Poco::Net::HTTPRequest request(method, uri, Poco::Net::HTTPMessage::HTTP_1_1);
        if (method == Poco::Net::HTTPRequest::HTTP_POST)
            request.setContentLength(0);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        SiteReply reply;
        reply.status = response.getStatus();
        reply.contentType = response.getContentType();
        reply.contentLength = response.getContentLength();
        if (method != Poco::Net::HTTPRequest::HTTP_HEAD)
            Poco::StreamCopier::copyToString(in, reply.body);
        return reply;
    }

    std::map<std::string, std::string> ReadyFile() const
    {
        std::map<std::string, std::string> values;
        std::istringstream in(client.ReadFile("ready"));
        std::string line;
        while (std::getline(in, line))
            if (line.find('=') != std::string::npos)
                values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        return values;
    }

    TST::LogCapture log;
    TST::TempDir data;
    TST::TempDir client;
    std::unique_ptr<BriskServer::ServerThread> server;
};

Poco::AutoPtr<Poco::XML::Document> ParseXml(const std::string& text)
{
    Poco::XML::DOMParser parser;
    return parser.parseString(text);
}

std::string TextAt(Poco::XML::Node* node, const std::string& path)
{
    Poco::XML::Node* found = node ? node->getNodeByPath(path) : nullptr;
    return found ? found->innerText() : std::string("(missing " + path + ")");
}

std::vector<Poco::XML::Element*> Items(Poco::XML::Document& feed)
{
    std::vector<Poco::XML::Element*> items;
    Poco::AutoPtr<Poco::XML::NodeList> list = feed.getElementsByTagName("item");
    for (unsigned long i = 0; i < list->length(); ++i)
        items.push_back(static_cast<Poco::XML::Element*>(list->item(i)));
    return items;
}

TEST_F(LaunchSiteTest, TheLaunchPathAnswersTheInterfaceAndTheOfflineServer)
{
    Start();
    const SiteReply reply = Get("/launcher/launcher.php?cur=1228&lang=en-US&brand=T&ref=R");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType.substr(0, 8), "text/xml");
    Poco::AutoPtr<Poco::XML::Document> document = ParseXml(reply.body);
    Poco::XML::Element* interface = static_cast<Poco::XML::Element*>(document->getNodeByPath("/launcher/interface"));
    ASSERT_NE(interface, nullptr);
    ASSERT_NE(document->getNodeByPath("/launcher/serverlist"), nullptr);
    Poco::XML::Element* serverList = static_cast<Poco::XML::Element*>(document->getNodeByPath("/launcher/serverlist"));
    EXPECT_EQ(serverList->getAttribute("default"), "offline");
    Poco::AutoPtr<Poco::XML::NodeList> servers = document->getElementsByTagName("server");
    ASSERT_EQ(servers->length(), 1u);
    Poco::XML::Element* offline = static_cast<Poco::XML::Element*>(servers->item(0));
    EXPECT_EQ(offline->getAttribute("id"), "offline");
    EXPECT_EQ(offline->getAttribute("title"), "Offline");

    // The children in order, with offline.cfg's values.
    std::vector<std::string> tags;
    for (Poco::XML::Node* child = offline->firstChild(); child; child = child->nextSibling())
        if (child->nodeType() == Poco::XML::Node::ELEMENT_NODE)
            tags.push_back(child->nodeName());
    EXPECT_EQ(tags, (std::vector<std::string>{"Name", "Port", "TimeServerName", "TimeServerPort", "BaseUrl", "UpdateURL",
                                              "GameStartedURL"}));
    const std::map<std::string, std::string> ready = ReadyFile();
    const std::string http = "http://127.0.0.1:" + ready.at("http");
    EXPECT_EQ(TextAt(offline, "Name"), "127.0.0.1");
    EXPECT_EQ(TextAt(offline, "Port"), ready.at("main"));
    EXPECT_EQ(TextAt(offline, "TimeServerName"), "127.0.0.1");
    EXPECT_EQ(TextAt(offline, "TimeServerPort"), ready.at("clock"));
    EXPECT_EQ(TextAt(offline, "BaseUrl"), server->GetServer().GetBaseUrl());
    EXPECT_EQ(TextAt(offline, "BaseUrl").substr(TextAt(offline, "BaseUrl").size() - 9), "/services");
    EXPECT_EQ(TextAt(offline, "UpdateURL"), http + "/update/Server.xml?cur=%d&lang=%s");
    EXPECT_EQ(TextAt(offline, "GameStartedURL"), http + "/notify/game_started?v=%1");
    EXPECT_NE(client.ReadFile("offline.cfg").find("Port = " + ready.at("main") + "\n"), std::string::npos);
    EXPECT_TRUE(log.Contains("http 200 /launcher/launcher.php?cur=1228&lang=en-US&brand=T&ref=R", "INFO"));

    // Every image the interface names, relative to the launch address.
    const Poco::URI launch(http + "/launcher/launcher.php?cur=1228&lang=en-US&brand=T&ref=R");
    for (const char* attribute : {"main", "alpha"}) {
        const std::string relative = interface->getAttribute(attribute);
        ASSERT_FALSE(relative.empty()) << attribute;
        const Poco::URI image(launch, relative);
        EXPECT_EQ(image.getPath().substr(0, 17), "/launcher/images/");
        const SiteReply picture = Get(image.getPathAndQuery());
        EXPECT_EQ(picture.status, 200) << image.toString();
        EXPECT_EQ(picture.contentType, "image/png");
        EXPECT_EQ(picture.body.substr(1, 3), "PNG");
        EXPECT_EQ(picture.body, data.ReadFile("launcher/images/" + image.getPath().substr(17)));
    }

    // The launcher folder's include.
    EXPECT_EQ(client.ReadFile("launcher-offline.cfg"), BriskServer::FormatLauncherConfig(server->GetServer().GetHttpPort()));
    EXPECT_NE(client.ReadFile("launcher-offline.cfg")
                  .find("LauncherURL=" + http + "/launcher/launcher.php?cur=%1&lang=%2&brand=%3&ref=%4\n"),
              std::string::npos);
}

TEST_F(LaunchSiteTest, TheFeedListsThePackagesAboveTheInstalledVersionInAscendingOrder)
{
    WriteTestFeed();
    Start();
    const std::string http = "http://127.0.0.1:" + std::to_string(server->GetServer().GetHttpPort());
    const std::map<std::string, std::vector<std::string>> cases = {
        {"1228", {"1229", "1230"}}, {"0", {"1229", "1230"}}, {"1229", {"1230"}}, {"1230", {}}, {"4294967295", {}}};
    for (const auto& [cur, expected] : cases) {
        const SiteReply reply = Get("/update/Server.xml?cur=" + cur + "&lang=en-US");
        ASSERT_EQ(reply.status, 200) << cur;
        Poco::AutoPtr<Poco::XML::Document> feed = ParseXml(reply.body);
        std::vector<std::string> versions;
        for (Poco::XML::Element* item : Items(*feed)) {
            Poco::XML::Element* enclosure = item->getChildElement("enclosure");
            ASSERT_NE(enclosure, nullptr);
            const std::string to = enclosure->getAttribute("to");
            versions.push_back(to);
            const std::string file = "patch_" + to + ".zip";
            EXPECT_EQ(enclosure->getAttribute("url"), http + "/update/packages/" + file);
            EXPECT_EQ(enclosure->getAttribute("length"),
                      std::to_string(std::filesystem::file_size(data.Join("update/packages/" + file))));
        }
        EXPECT_EQ(versions, expected) << "cur=" << cur;
    }

    // The eight templates, each with its insertions.
    Poco::AutoPtr<Poco::XML::Document> feed = ParseXml(Get("/update/Server.xml?cur=1228").body);
    Poco::XML::Node* notifications = feed->getNodeByPath("/rss/channel/briskupdate:notifications");
    ASSERT_NE(notifications, nullptr);
    std::vector<std::string> names;
    for (Poco::XML::Node* child = notifications->firstChild(); child; child = child->nextSibling())
        if (child->nodeType() == Poco::XML::Node::ELEMENT_NODE)
            names.push_back(child->nodeName());
    EXPECT_EQ(names, (std::vector<std::string>{"game_started", "download_started", "download_finished",
                                               "download_aborted", "download_failed", "update_started",
                                               "update_finished", "update_failed"}));
    EXPECT_EQ(TextAt(notifications, "download_failed"),
              http + "/notify/download_failed?a1=%1&a2=%2&a3=%3&a4=%4&a5=%5&a6=%6&a7=%7");
    EXPECT_EQ(TextAt(notifications, "game_started"), http + "/notify/game_started?a1=%1&a2=%2&a3=%3&a4=%4&a5=%5");
}

TEST_F(LaunchSiteTest, BadQueryValuesAreRefusedWith400)
{
    Start();
    const std::vector<std::string> bad = {
        "/update/Server.xml?cur=abc",
        "/update/Server.xml?lang=en-US",
        "/update/Server.xml?cur=4294967296",
        "/update/Server.xml?cur=01234567890",
        "/update/Server.xml?cur=-1",
        "/update/Server.xml?cur=12%00",
        "/update/Server.xml?cur=1228&lang=en_US",
        "/update/Server.xml?cur=1228&lang=" + std::string(17, 'e'),
        "/launcher/launcher.php?cur=x&lang=en-US",
        "/launcher/launcher.php?cur=1228&brand=" + std::string(257, 'b'),
        "/launcher/launcher.php?cur=1228&ref=%zz",
    };
    for (const std::string& uri : bad) {
        log.Clear();
        EXPECT_EQ(Get(uri).status, 400) << uri;
        int warnings = 0;
        for (const TST::LogEntry& entry : log.Entries())
            warnings += entry.level == "WARN" && entry.message.rfind("bad query on ", 0) == 0;
        EXPECT_EQ(warnings, 1) << uri << log.Dump();
    }
    EXPECT_EQ(Get("/launcher/launcher.php?cur=1228&brand=" + std::string(256, 'b')).status, 200);
    EXPECT_EQ(Get("/launcher/launcher.php").status, 200);
    // No query value comes back in an answer.
    EXPECT_EQ(Get("/launcher/launcher.php?cur=1228&brand=SeenBrand&ref=SeenRef").body.find("Seen"), std::string::npos);
}

TEST_F(LaunchSiteTest, PackagesAreServedExactlyAndOnlyWhenTheFeedListsThem)
{
    WriteTestFeed();
    data.WriteFile("update/packages/unlisted.zip", "not in the feed");
    Start();
    const SiteReply package = Get("/update/packages/patch_1230.zip");
    ASSERT_EQ(package.status, 200);
    EXPECT_EQ(package.contentLength, 4003);
    EXPECT_EQ(package.body, data.ReadFile("update/packages/patch_1230.zip"));
    const SiteReply signature = Get("/update/packages/patch_1229.zip.sig");
    EXPECT_EQ(signature.status, 200);
    EXPECT_EQ(signature.body, "signature of 1229");
    const SiteReply head = Get("/update/packages/patch_1229.zip", Poco::Net::HTTPRequest::HTTP_HEAD);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.contentLength, 1229);

    struct Refusal
    {
        std::string uri;
        std::string logged;
    };
    const std::vector<Refusal> refused = {
        {"/update/packages/../accounts.json", "refused path ../accounts.json"},
        {"/update/packages/unlisted.zip", "refused path unlisted.zip"},
        {"/update/packages/patch_1230.zip.sig", "refused path patch_1230.zip.sig"},
        {"/update/packages/%2e%2e%2faccounts.json", "refused path %2e%2e%2faccounts.json"},
        {"/update/packages/patch_1229.zip%00", "refused path patch_1229.zip%00"},
        {"/update/packages/a\\b", "refused path a\\x5Cb"},
        {"/update/packages/", "refused path "},
        {"/update/feed.json", "refused path /update/feed.json"},
        {"/launcher/images/../Launcher.xml.in", "refused path ../Launcher.xml.in"},
        {"/launcher/images/missing.png", "refused path missing.png"},
        {"/launcher/Launcher.xml.in", "refused path /launcher/Launcher.xml.in"},
        {"/notify/unknown_event?x=1", "refused path unknown_event"},
    };
    for (const Refusal& r : refused) {
        log.Clear();
        EXPECT_EQ(Get(r.uri).status, 404) << r.uri;
        EXPECT_TRUE(log.Contains(r.logged, "WARN")) << r.uri << "\n" << log.Dump();
    }
    for (const char* uri : {"/update/Server.xml?cur=1228", "/update/packages/patch_1229.zip", "/notify/game_started?v=1"}) {
        log.Clear();
        const SiteReply post = Get(uri, Poco::Net::HTTPRequest::HTTP_POST);
        EXPECT_EQ(post.status, 405) << uri;
        EXPECT_TRUE(log.Contains("http 405 " + std::string(uri), "INFO")) << log.Dump();
    }
    EXPECT_EQ(Get("/update/Server.xml?cur=1228", Poco::Net::HTTPRequest::HTTP_PUT).status, 405);
}

TEST_F(LaunchSiteTest, NotificationsAreAnsweredAndLogged)
{
    Start();
    const SiteReply reply = Get("/notify/game_started?v=1230");
    EXPECT_EQ(reply.status, 204);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_TRUE(log.Contains("notify game_started v=1230", "INFO")) << log.Dump();
    EXPECT_TRUE(log.Contains("http 204 /notify/game_started?v=1230", "INFO"));
    EXPECT_EQ(Get("/notify/download_failed?a1=1228&a2=patch_1229.zip&a3=1229").status, 204);
    EXPECT_TRUE(log.Contains("notify download_failed a1=1228&a2=patch_1229.zip&a3=1229", "INFO"));
    // The back end's own paths are left to it.
    EXPECT_EQ(Get("/elsewhere").status, 404);
    EXPECT_TRUE(log.Contains("http 404 /elsewhere", "INFO"));
}

TEST(LaunchSiteAnswer, ControlBytesOfAQueryAreEscapedInTheLog)
{
    LaunchSite site;
    site.SetContent("<launcher/>", {}, {});
    const BriskServer::SiteAnswer answer = site.Answer("GET", std::string("/notify/game_started?v=1\x01\x7f\\") + "\xff");
    EXPECT_EQ(answer.status, 204);
    ASSERT_EQ(answer.infoLines.size(), 1u);
    EXPECT_EQ(answer.infoLines[0], "notify game_started v=1\\x01\\x7F\\x5C\\xFF");
    EXPECT_EQ(BriskServer::EscapeForLog(std::string(300, 'q')).size(), 243u);
}

TEST(LaunchSiteAnswer, TemplateValuesAreXmlEscaped)
{
    LaunchSite site;
    site.SetContent("<s><BaseUrl>@BASE_URL@</BaseUrl><U>@UPDATE_URL@</U><Other>@UNKNOWN@</Other></s>", {}, {});
    LaunchSite::Addresses addresses;
    addresses.httpPort = 8080;
    addresses.baseUrl = "http://127.0.0.1:8080/a&b<c>";
    site.SetAddresses(addresses);
    EXPECT_EQ(site.FormatLauncherXml(),
              "<s><BaseUrl>http://127.0.0.1:8080/a&amp;b&lt;c&gt;</BaseUrl>"
              "<U>http://127.0.0.1:8080/update/Server.xml?cur=%d&amp;lang=%s</U><Other>@UNKNOWN@</Other></s>");
    // Paths of the back end are not the site's.
    EXPECT_EQ(site.Answer("GET", "{?x").status, 404);
    EXPECT_EQ(site.Answer("GET", "/services/net/perform").status, 404);
    // Without a launcher template nothing is served.
    LaunchSite empty;
    EXPECT_EQ(empty.Answer("GET", "/launcher/launcher.php").status, 404);
}

TEST(UpdateFeedFile, FaultsAreNamed)
{
    struct Case
    {
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"[]", "the top level is not an object"},
        {"{}", "packages: missing"},
        {R"({"packages": {}})", "packages: not a list"},
        {R"({"packages": [1]})", "packages: entry 0 is not an object"},
        {R"({"packages": [{"to": 1229}]})", "packages: entry 0: file: not a string"},
        {R"({"packages": [{"file": "../x.zip", "to": 1229}]})", "packages: entry 0: file: not a plain file name"},
        {R"({"packages": [{"file": "x.zip.sig", "to": 1229}]})", "packages: entry 0: file: not a plain file name"},
        {R"({"packages": [{"file": "x.zip", "to": "1229"}]})", "packages: entry 0: to: not a whole number"},
        {R"({"packages": [{"file": "x.zip", "to": 0}]})", "packages: entry 0: to: not a version from 1 to 4294967295"},
        {R"({"packages": [{"file": "x.zip", "to": 4294967296}]})",
         "packages: entry 0: to: not a version from 1 to 4294967295"},
        {R"({"packages": [{"file": "x.zip", "to": 1}, {"file": "y.zip", "to": 1}]})",
         "packages: entry 1: file or version listed twice"},
    };
    for (const Case& c : cases) {
        std::vector<FeedPackage> packages;
        std::string reason;
        EXPECT_FALSE(BriskServer::ParseUpdateFeed(c.text, packages, reason)) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
    }
    std::vector<FeedPackage> packages;
    std::string reason;
    ASSERT_TRUE(BriskServer::ParseUpdateFeed(
        R"({"packages": [{"file": "b.zip", "to": 1230}, {"file": "a.zip", "to": 1229}]})", packages, reason));
    ASSERT_EQ(packages.size(), 2u);
    EXPECT_EQ(packages[0].file, "a.zip");
    EXPECT_EQ(packages[1].to, 1230u);
}

TEST_F(LaunchSiteTest, AFeedNamingAMissingPackageStopsTheStart)
{
    data.WriteFile("update/feed.json", R"({"packages": [{"file": "absent.zip", "to": 1229}]})");
    BriskServer::ServerOptions options;
    options.dataDir = data.Path();
    BriskServer::ServerThread thread(options, data.Path());
    std::string reason;
    EXPECT_FALSE(thread.Start(reason));
    EXPECT_EQ(reason, data.Join("update/feed.json") + ": package absent.zip is not a file of update/packages");
}

} // namespace
