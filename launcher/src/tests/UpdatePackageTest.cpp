/*
 * Checks how an update feed and the settings become packages to download and run, and how the XML
 * behind them is read. Feed and Item build the feed text, Read parses it into an UpdateFeed, and
 * MakeUpdatePackages turns its items into a chain that starts at the installed version.
 * MakeDependencyPackage does the same for one prerequisite, whose address comes from the user's
 * settings. The remaining tests cover the paths used to select nodes and the documents the parser
 * must refuse.
 */
#include "launcher/src/UpdatePackage.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/src/XmlDocument.h"
#include "launcher/src/tests/support/LauncherFixture.h"

namespace {

using Launcher::FeedItem;
using Launcher::PackageList;
using Launcher::UpdatePackage;

// Wraps the given items in the smallest complete feed; notifications are child elements whose
// names are the events.
std::string Feed(const std::string& items, const std::string& notifications = "")
{
    return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:briskupdate=\"urn:brisk:update\"><channel>"
           "<title>Updates</title><briskupdate:notifications>" +
           notifications + "</briskupdate:notifications>" + items + "</channel></rss>";
}

// The title takes the version number as it is; length and to become attributes of the enclosure,
// where the packages are read from.
std::string Item(const std::string& url, unsigned length, unsigned to)
{
    return "<item><title>v" + std::to_string(to) + "</title><enclosure url=\"" + url + "\" length=\"" +
           std::to_string(length) + "\" to=\"" + std::to_string(to) + "\" type=\"application/octet-stream\"/></item>";
}

// The document ends here, so the feed returned holds its own copies of all texts. Failures are
// only reported, and the feed comes back as far as it was filled.
Launcher::UpdateFeed Read(const std::string& text)
{
    Launcher::XmlDocument document;
    EXPECT_TRUE(document.LoadBytes(text)) << document.GetError();
    Launcher::UpdateFeed feed;
    EXPECT_TRUE(Launcher::ReadUpdateFeed(document, feed));
    return feed;
}

TEST(UpdatePackageTest, ItemsBecomePackagesChainedFromTheInstalledVersion)
{
    LauncherTest::LogRecorder log;
    const Launcher::UpdateFeed feed =
        Read(Feed(Item("http://u/patches/patch_1229.zip", 100, 1229) + Item("http://u/patch_1230.exe", 200, 1230) +
                      Item("http://u/p/patch_1231.exe?sig=a/b#frag", 300, 1231),
                  "<game_started>http://n/start?v=%1</game_started><download_failed>http://n/f?c=%6</download_failed>"));
    ASSERT_EQ(feed.notifications.size(), 2u);
    EXPECT_EQ(feed.notifications[1], (std::pair<std::string, std::string>("download_failed", "http://n/f?c=%6")));

    PackageList packages;
    // 1228 is the installed version. It becomes the start of the first package, and each later one
    // starts where the one before it ends.
    ASSERT_TRUE(Launcher::MakeUpdatePackages(feed.items, 1228, "/game/Updates/", "/game", packages));
    ASSERT_EQ(packages.size(), 3u);
    std::vector<std::pair<int, int>> chain;
    for (const UpdatePackage& p : packages)
        chain.emplace_back(p.from, p.to);
    EXPECT_EQ(chain, (std::vector<std::pair<int, int>>{{1228, 1229}, {1229, 1230}, {1230, 1231}}));

    const UpdatePackage& second = *std::next(packages.begin());
    EXPECT_EQ(second.name, "patch_1230.exe");
    // The file name is the last part of the address path, placed in the updates folder; the game
    // folder goes only into the arguments.
    EXPECT_EQ(second.localFile, "/game/Updates/patch_1230.exe");
    EXPECT_EQ(second.arguments, "/SHOWPROGRESS /D=/game");
    EXPECT_EQ(second.showMode, 7);
    EXPECT_EQ(second.length, 200);
    EXPECT_EQ(second.state, Launcher::kPackageQueued);
    EXPECT_TRUE(second.manualPage.empty());
    // Only the file is quoted; the arguments follow unchanged.
    EXPECT_EQ(second.CommandLine(), "\"/game/Updates/patch_1230.exe\" /SHOWPROGRESS /D=/game");
    // The query and fragment are cut off before the name is taken, or the slash in "sig=a/b" would
    // make the name start at "b".
    EXPECT_EQ(packages.back().name, "patch_1231.exe");
    // The log shows 1229 as v1.229, and the patches folder of the address does not appear in the
    // local path.
    EXPECT_EQ(log.Find("Queuing v1.229 update "),
              "Queuing v1.229 update http://u/patches/patch_1229.zip : 100 bytes into /game/Updates/patch_1229.zip\n");
}

TEST(UpdatePackageTest, AnItemThatNamesNoSafeFileQueuesNothing)
{
    // No name at all, the two dot names, a blank, percent escapes, a query without a name, and a
    // semicolon.
    const char* unsafe[] = {"http://u/", "http://u/..", "http://u/.", "http://u/a b.exe", "http://u/p%2F..%2Fx",
                            "http://u/?x=1", "http://u/patch;rm.exe"};
    for (const char* url : unsafe) {
        PackageList packages;
        // One package is there beforehand, and a good item stands before the bad one, so a list
        // filled halfway would show as a size of 2.
        packages.push_back(UpdatePackage());
        const Launcher::UpdateFeed feed = Read(Feed(Item("http://u/ok.exe", 1, 1229) + Item(url, 1, 1230)));
        EXPECT_FALSE(Launcher::MakeUpdatePackages(feed.items, 1228, "/u/", "/g", packages)) << url;
        EXPECT_EQ(packages.size(), 1u) << "the list is left as it was";
    }
    // An item without its enclosure or an attribute.
    for (const char* item : {"<item/>", "<item><enclosure url=\"http://u/a.exe\" length=\"5\"/></item>",
                             "<item><enclosure url=\"http://u/a.exe\" length=\"-5\" to=\"1\"/></item>"}) {
        // The three items lack the enclosure, lack its "to" attribute, or have a negative length.
        PackageList packages;
        const Launcher::UpdateFeed feed = Read(Feed(item));
        EXPECT_FALSE(Launcher::MakeUpdatePackages(feed.items, 1228, "/u/", "/g", packages)) << item;
        EXPECT_TRUE(packages.empty());
    }
    // No items: up to date.
    PackageList none;
    // An empty feed is a success with nothing to do, unlike a bad item, which is a failure.
    EXPECT_TRUE(Launcher::MakeUpdatePackages(Read(Feed("")).items, 1228, "/u/", "/g", none));
    EXPECT_TRUE(none.empty());
}

TEST(UpdatePackageTest, PrerequisitesAreDependenciesFromTheSettings)
{
    LauncherTest::UserEnvironment user;
    const std::vector<Launcher::Prerequisite> empty = Launcher::GetPrerequisites();
    ASSERT_EQ(empty.size(), 4u);
    EXPECT_EQ(empty[0].name, "MS Installer 3.1");
    EXPECT_EQ(empty[2].length, 288088);
    UpdatePackage package;
    // Without an address there is nothing to download, so no package is made.
    EXPECT_FALSE(Launcher::MakeDependencyPackage(empty[2], 1230, "/u/", package)) << "no address set";

    user.WriteSettings("DirectXUrl=http://vendor/dl/dxwebsetup.exe\nDirectXPage=http://vendor/page\n");
    // Asked for again because the settings are read when the list is made; the third entry is
    // DirectX.
    const Launcher::Prerequisite directX = Launcher::GetPrerequisites()[2];
    ASSERT_TRUE(Launcher::MakeDependencyPackage(directX, 1230, "/u/", package));
    // A target of -1 marks a dependency, as it leads to no game version; from still carries the
    // version passed in.
    EXPECT_EQ(package.to, -1);
    EXPECT_TRUE(package.IsDependency());
    EXPECT_EQ(package.from, 1230);
    EXPECT_EQ(package.showMode, 4);
    // The local file is named after the address, while the shown name comes from the prerequisite
    // itself.
    EXPECT_EQ(package.localFile, "/u/dxwebsetup.exe");
    EXPECT_EQ(package.name, "DirectX Runtime");
    EXPECT_EQ(package.arguments, "/Q");
    EXPECT_EQ(package.manualPage, "http://vendor/page");
}

TEST(UpdatePackageTest, PathSelectionsOfTheLauncherFiles)
{
    Launcher::XmlDocument document;
    ASSERT_TRUE(document.LoadBytes("<launcher><interface size=\"1,2\"/><serverlist default=\"b\"><group title=\"g\">"
                                   "<server id=\"a\"/><group><server id=\"b\"/></group></group><server id=\"c\"/>"
                                   "</serverlist></launcher>"));
    EXPECT_NE(document.SelectSingleNode("/launcher/interface"), nullptr);
    EXPECT_EQ(document.SelectSingleNode("/launcher/missing"), nullptr);
    // A path that begins with one slash starts at the root element, so a child of the root is not
    // found this way.
    EXPECT_EQ(document.SelectSingleNode("/interface"), nullptr);
    // Two slashes search at any depth, and the result keeps document order: a, b, c, although b
    // lies deepest.
    const auto servers = document.SelectNodes("//server");
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_EQ(Launcher::AttributeOf(servers[1], "id"), "b");
    // Only direct child elements count: the outer group and server c.
    EXPECT_EQ(document.SelectNodes("/launcher/serverlist/*").size(), 2u);

    for (const char* bad : {"", "<launcher>", "<a></b>", "<!DOCTYPE a SYSTEM \"/etc/passwd\"><a/>",
                            "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a>&e;</a>"}) {
        Launcher::XmlDocument refused;
        // Either outcome is accepted, but a document that loads must not carry outside file
        // content in its text, and one that fails must give a reason.
        if (refused.LoadBytes(bad))
            EXPECT_EQ(Launcher::TextOf(refused.SelectSingleNode("/a")), "") << bad;
        else
            EXPECT_FALSE(refused.GetError().empty()) << bad;
    }
}

// Internal entities nested ten deep (10^10 characters), and one of 100 KB
// used 2000 times (200 MB from a 112 KB file).
std::vector<std::string> EntityBombs()
{
    std::string nested = "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxx\">";
    // Each level names the one below ten times: e0 is 10 characters, e1 is 100, and e9 is 10^10.
    for (int level = 1; level < 10; ++level) {
        nested += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            nested += "&e" + std::to_string(level - 1) + ";";
        nested += "\">";
    }
    // Only the top level is used, inside an otherwise ordinary launcher document, so the
    // declaration is all that sets it apart.
    nested += "]><launcher><interface>&e9;</interface><serverlist/></launcher>";
    std::string wide = "<!DOCTYPE a [<!ENTITY big \"" + std::string(100 * 1024, 'x') + "\">]><launcher><interface>";
    for (int i = 0; i < 2000; ++i)
        wide += "&big;";
    wide += "</interface><serverlist/></launcher>";
    return {nested, wide};
}

TEST(UpdatePackageTest, LauncherFilesWithADocumentTypeAreRefused)
{
    for (const std::string& bomb : EntityBombs()) {
        // The size tells the two documents apart without printing their whole text.
        SCOPED_TRACE(bomb.size());
        Launcher::XmlDocument document;
        EXPECT_FALSE(document.LoadBytes(bomb));
        // The reason must be the declaration itself, which shows that the refusal comes before any
        // entity is expanded.
        EXPECT_EQ(document.GetError(), "document type declaration refused");
        EXPECT_FALSE(document.IsLoaded());
    }
    Launcher::XmlDocument plain;
    // The built-in entities and character references need no declaration and still work: &#65; is
    // 'A'.
    EXPECT_TRUE(plain.LoadBytes("<?xml version=\"1.0\"?><a>&amp;&#65;</a>"));
    EXPECT_EQ(Launcher::TextOf(plain.SelectSingleNode("/a")), "&A");
}

} // namespace
