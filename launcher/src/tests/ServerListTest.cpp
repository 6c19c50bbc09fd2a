#include "src/ServerList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/XmlDocument.h"
#include "support/LauncherFixture.h"
#include "testsupport/TempDir.h"

namespace {

const char kList[] = "<launcher><serverlist default=\"s2\"><group title=\"A\"><server id=\"s1\"><Name>One</Name></server>"
                     "<group title=\"B\"><server id=\"s2\"><Name>Two</Name></server></group></group>"
                     "<server id=\"s3\"/></serverlist></launcher>";

TEST(ServerListTest, TheSavedServerThenTheDefaultThenTheFirst)
{
    Launcher::XmlDocument document;
    ASSERT_TRUE(document.LoadBytes(kList));
    const xercesc::DOMElement* list = document.SelectSingleNode("/launcher/serverlist");
    auto idOf = [&](const std::string& last) { return Launcher::AttributeOf(Launcher::ChooseServer(list, last), "id"); };
    EXPECT_EQ(idOf("s3"), "s3");
    EXPECT_EQ(idOf(""), "s2");
    EXPECT_EQ(idOf("gone"), "s1");

    Launcher::XmlDocument noDefault;
    ASSERT_TRUE(noDefault.LoadBytes("<serverlist><group/><server id=\"x\"/></serverlist>"));
    EXPECT_EQ(Launcher::AttributeOf(Launcher::ChooseServer(noDefault.SelectSingleNode("/serverlist"), ""), "id"), "x");
    Launcher::XmlDocument empty;
    ASSERT_TRUE(empty.LoadBytes("<serverlist default=\"x\"><group/></serverlist>"));
    EXPECT_EQ(Launcher::ChooseServer(empty.SelectSingleNode("/serverlist"), ""), nullptr);
    EXPECT_EQ(Launcher::ChooseServer(nullptr, "x"), nullptr);
}

TEST(ServerListTest, ServerKeysCannotAddLinesOfTheirOwn)
{
    LauncherTest::LogRecorder log;
    Launcher::XmlDocument document;
    ASSERT_TRUE(document.LoadBytes(
        "<server id=\"a\"><Name>Main \"quoted\" name</Name><Port>4000</Port><Bad-Key>x</Bad-Key>"
        "<Domain>evil&#13;&#10;[General]&#10;Product=Other</Domain><Empty/><Base_Url2>http://b/</Base_Url2></server>"));
    const std::vector<std::string> lines = Launcher::ServerConfigLines(document.SelectSingleNode("/server"));
    EXPECT_EQ(lines, (std::vector<std::string>{"Name=\"Main \"quoted\" name\"", "Port=\"4000\"",
                                               "Domain=\"evil  [General] Product=Other\"", "Empty=\"\"",
                                               "Base_Url2=\"http://b/\""}));
    EXPECT_TRUE(log.Has("WARN: server key \"Bad-Key\" is not a plain name: skipped"));

    TST::TempDir dir;
    dir.WriteFile("launcher.cfg", "[Server]\nStale=\"1\"\n");
    Launcher::XmlDocument bare;
    ASSERT_TRUE(bare.LoadBytes("<server id=\"bare\"/>"));
    ASSERT_TRUE(Launcher::WriteServerConfig(dir.Join("launcher.cfg"), bare.SelectSingleNode("/server")));
    EXPECT_EQ(dir.ReadFile("launcher.cfg"), "[Server]\n");
}

} // namespace
