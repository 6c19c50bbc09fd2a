/*
 * Checks which server of a list is chosen, how the list becomes a tree of items, and how the
 * chosen server is written as configuration lines. ChooseServer and AddServerTree work on elements
 * of a parsed document and hand out pointers into it, so the document has to stay alive while they
 * are used. ServerConfigLines turns the child elements of a server into quoted key lines, and
 * WriteServerConfig puts them under a [Server] heading in a file.
 */
#include "launcher/src/ServerList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/src/XmlDocument.h"
#include "launcher/src/tests/support/LauncherFixture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Group B lies inside group A, so the default s2 is two levels down, while s3 stands directly in
// the list and has no name.
const char kList[] = "<launcher><serverlist default=\"s2\"><group title=\"A\"><server id=\"s1\"><Name>One</Name></server>"
                     "<group title=\"B\"><server id=\"s2\"><Name>Two</Name></server></group></group>"
                     "<server id=\"s3\"/></serverlist></launcher>";

TEST(ServerListTest, TheSavedServerThenTheDefaultThenTheFirst)
{
    Launcher::XmlDocument document;
    ASSERT_TRUE(document.LoadBytes(kList));
    const xercesc::DOMElement* list = document.SelectSingleNode("/launcher/serverlist");
    // The last argument tells whether the skin shows a tree; without one, a saved server is
    // ignored.
    auto idOf = [&](const std::string& last, bool tree) {
        return Launcher::AttributeOf(Launcher::ChooseServer(list, last, tree), "id");
    };
    EXPECT_EQ(idOf("s3", true), "s3");
    EXPECT_EQ(idOf("", true), "s2") << "no saved server: the list's default";
    // The default is used only when no server was saved. A saved id that matches nothing skips it,
    // so this gives s1 and not s2.
    EXPECT_EQ(idOf("gone", true), "s1") << "nothing selected: the first server";
    EXPECT_EQ(idOf("s3", false), "s1") << "without a tree the first server";

    // A group chooses its first child, down to a server.
    Launcher::ServerTreeItem tree;
    // Selecting s2 returns its own item from inside group B; the root gets only the list's two
    // direct children, A and s3.
    EXPECT_EQ(Launcher::AttributeOf(Launcher::AddServerTree(tree, list, "s2")->server, "id"), "s2");
    ASSERT_EQ(tree.children.size(), 2u);
    EXPECT_EQ(tree.children[0].title, "A");
    // Compares pointers: the item and ChooseServer must give the very same element.
    EXPECT_EQ(tree.children[1].server, Launcher::ChooseServer(list, "s3", true));
    Launcher::ServerTreeItem unselected;
    EXPECT_EQ(Launcher::AddServerTree(unselected, list, "none"), nullptr);
    EXPECT_TRUE(tree.children[0].expanded);
    // Group A leads to its first child s1, although s2 was the selected one; A's second child is
    // group B, which leads to s2.
    EXPECT_EQ(Launcher::AttributeOf(Launcher::ServerOfItem(tree.children[0]), "id"), "s1");
    EXPECT_EQ(Launcher::AttributeOf(Launcher::ServerOfItem(tree.children[0].children[1]), "id"), "s2");

    Launcher::XmlDocument noDefault;
    // The empty group is passed over, so x is the first server with and without a tree.
    ASSERT_TRUE(noDefault.LoadBytes("<serverlist><group/><server id=\"x\"/></serverlist>"));
    EXPECT_EQ(Launcher::AttributeOf(Launcher::ChooseServer(noDefault.SelectSingleNode("/serverlist"), "", false), "id"), "x");
    EXPECT_EQ(Launcher::AttributeOf(Launcher::ChooseServer(noDefault.SelectSingleNode("/serverlist"), "", true), "id"), "x");
    Launcher::XmlDocument empty;
    // A default that names no server, in a list that has none, ends in null and not in the group.
    ASSERT_TRUE(empty.LoadBytes("<serverlist default=\"x\"><group/></serverlist>"));
    EXPECT_EQ(Launcher::ChooseServer(empty.SelectSingleNode("/serverlist"), "", true), nullptr);
    EXPECT_EQ(Launcher::ChooseServer(nullptr, "x", true), nullptr);
}

TEST(ServerListTest, ServerKeysCannotAddLinesOfTheirOwn)
{
    LauncherTest::LogRecorder log;
    Launcher::XmlDocument document;
    // The character references put real CR and LF into the value. Each becomes one blank, so CR LF
    // leaves two blanks and the lone LF one, and the "[General]" text stays inside the Domain
    // line. Quotes inside a value are kept as they are.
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
    // The file is written anew and not merged: the stale key goes, and a server without children
    // leaves only the heading.
    ASSERT_TRUE(Launcher::WriteServerConfig(dir.Join("launcher.cfg"), bare.SelectSingleNode("/server")));
    EXPECT_EQ(dir.ReadFile("launcher.cfg"), "[Server]\n");
}

} // namespace
