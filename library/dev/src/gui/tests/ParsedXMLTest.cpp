// Screen documents: widgets by name, folders, Lua connections, tab stops.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/gui/Dialog.h"
#include "library/dev/src/gui/TabStopLocator.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/gui/Container.h"

namespace {

using GUI::Testing::ScreenFixture;

class ParsedXMLTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        state = LuaPlus::LuaState::Create(true);
        root.reset(new GUI::Root);
        root->RegisterInLua(state, "TestRoot");
    }
    void TearDown() override
    {
        root.reset();
        LuaPlus::LuaState::Destroy(state);
        ScreenFixture::TearDown();
    }

    double Global(const char* name)
    {
        lua_State* const L = state->GetCState();
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    std::string PackagePath()
    {
        lua_State* const L = state->GetCState();
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "path");
        const std::string path = lua_tostring(L, -1);
        lua_pop(L, 2);
        return path;
    }

    static std::string Connection(const std::string& receiver, const std::string& sender, const std::string& slot)
    {
        return "<connection><sender>" + sender + "</sender><signal>custom()</signal><receiver>" + receiver +
               "</receiver><slot>" + slot + "</slot></connection>";
    }

    LuaPlus::LuaState* state = nullptr;
    std::unique_ptr<GUI::Root> root;
};

const char* const kTree = R"(
 <widget class="QWidget" name="btnPanel">
  <widget class="Test::Widget" name="btnOk"/>
  <widget class="Test::Widget" name="xbtn"/>
  <layout class="Test::Layout">
   <item><widget class="Test::Widget" name="btnCancel"/></item>
   <item><spacer name="gap"/></item>
  </layout>
 </widget>
 <widget class="Test::Widget" name="btnPanel"/>)";

TEST_F(ParsedXMLTest, SendersMatchByNameOrWholeNameExpression)
{
    const std::string counting = "return function() calls = (calls or 0) + 1 end";
    struct Row
    {
        const char* sender;
        std::vector<std::string> connected;
    } const rows[] = {{"btn.*", {"btnPanel", "btnOk", "btnCancel"}},
                      {"btnOk", {"btnOk"}},
                      {"btn", {}},
                      {"[unclosed", {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sender);
        TST::LogCapture capture;
        GUI::ParsedXML* const document =
            Load(std::string("Senders") + std::to_string(&row - rows) + ".ui",
                 kTree + std::string("<connections>") + Connection("LUA", row.sender, counting) +
                     Connection("lua", "btnOk", counting) + "</connections>");
        ASSERT_NE(document, nullptr);
        GUI::Widget* const panel = document->LoadWidget("btnPanel", &root->GetContent());
        ASSERT_NE(panel, nullptr);
        // The first of two widgets of one name.
        ASSERT_NE(panel->GetChildren(), nullptr);
        for (const char* name : {"btnPanel", "btnOk", "xbtn", "btnCancel"}) {
            GUI::Widget* const widget = panel->Find(name);
            ASSERT_NE(widget, nullptr) << name;
            const bool expected =
                std::find(row.connected.begin(), row.connected.end(), name) != row.connected.end();
            EXPECT_EQ(widget->HasConnections(0, "custom()"), expected) << name;
        }
        if (std::string(row.sender) == "[unclosed") {
            bool reported = false;
            for (const TST::LogEntry& entry : capture.Entries())
                reported = reported || (entry.level == "ERROR" &&
                                        entry.message.find("Invalid sender expression \"[unclosed\"") == 0);
            EXPECT_TRUE(reported) << capture.Dump();
        }
        delete panel;
    }
}

TEST_F(ParsedXMLTest, LoadedIsEmittedParentsFirstOnlyWithARoot)
{
    GUI::ParsedXML* const document = Load("Loaded.ui", kTree);
    ASSERT_NE(document, nullptr);
    std::vector<std::string> order;
    GUI::Widget* const panel = document->PrivateLoadWidget("btnPanel");
    ASSERT_NE(panel, nullptr);
    for (const char* name : {"btnPanel", "btnOk", "xbtn", "btnCancel"})
        panel->Find(name)->Connect("loaded()", [&order, name](GUI::Widget*) { order.push_back(name); });
    document->LoadConnections(root.get(), panel);
    EXPECT_EQ(order, (std::vector<std::string>{"btnPanel", "btnOk", "xbtn", "btnCancel"}));
    delete panel;

    // A container without root gets the widget and nothing else.
    GUI::Container loose;
    GUI::Widget* const inserted = document->LoadWidget("btnPanel", &loose);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetParent(), &loose);
    EXPECT_FALSE(inserted->HasSignal(0, "loaded()"));
}

TEST_F(ParsedXMLTest, SlotChunksMustReturnAFunctionAndLeaveThePackagePath)
{
    const std::string before = PackagePath();
    TST::LogCapture capture;
    const std::string global = "answer = 42";
    GUI::ParsedXML* const document = Load("Slots.ui", "");
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->LoadLuaSlot(state, "btnOk", "custom()", global).IsNil());
    EXPECT_EQ(Global("answer"), 42);
    EXPECT_TRUE(capture.Contains("LUA Slot does not return a function, Sender: btnOk\nSignal: custom()\nScript:\n" +
                                     global + "\n",
                                 "ERROR"))
        << capture.Dump();
    EXPECT_TRUE(document->LoadLuaSlot(state, "s", "custom()", "seen = package.path; error('boom')").IsNil());
    EXPECT_EQ(PackagePath(), before);
    EXPECT_TRUE(document->LoadLuaSlot(state, "s", "custom()", "return function() end").IsFunction());
    EXPECT_TRUE(document->LoadLuaSlot(state, "s", "custom()", "return function(").IsNil());
    EXPECT_TRUE(capture.Contains("Invalid LUA script: return function(", "ERROR")) << capture.Dump();
    lua_State* const L = state->GetCState();
    lua_getglobal(L, "seen");
    const std::string seen = lua_tostring(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(seen, before + ";" + temp.Path() + "/?;" + temp.Path() + "/?.lua");
    bool raised = false;
    for (const TST::LogEntry& entry : capture.Entries())
        raised = raised || entry.message.find("Loading " + temp.Join("Slots.ui") + "\nSender: s\nSignal: custom()\n"
                                                                                   "Message:  ") == 0;
    EXPECT_TRUE(raised) << capture.Dump();
}

TEST_F(ParsedXMLTest, TabStopsNameTheNeighbours)
{
    GUI::ParsedXML* const document =
        Load("Tabs.ui", std::string(kTree) + "<tabStops><tabStop>btnOk</tabStop><tabStop>btnCancel</tabStop>"
                                             "<tabStop>xbtn</tabStop></tabStops>");
    ASSERT_NE(document, nullptr);
    GUI::Widget* const panel = document->PrivateLoadWidget("btnPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetTabStop(), nullptr);
    const GUI::TabStopLocator* const first = panel->Find("btnOk")->GetTabStop();
    const GUI::TabStopLocator* const middle = panel->Find("btnCancel")->GetTabStop();
    const GUI::TabStopLocator* const last = panel->Find("xbtn")->GetTabStop();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(first->GetPrevious(), "");
    EXPECT_EQ(first->GetNext(), "btnCancel");
    EXPECT_EQ(middle->GetPrevious(), "btnOk");
    EXPECT_EQ(middle->GetNext(), "xbtn");
    EXPECT_EQ(last->GetPrevious(), "btnCancel");
    EXPECT_EQ(last->GetNext(), "");
    EXPECT_FALSE(first->MatchesPrevious(""));
    EXPECT_FALSE(last->MatchesNext(""));
    EXPECT_TRUE(middle->MatchesPrevious("btnOk"));
    EXPECT_TRUE(middle->MatchesNext("xbtn"));
    delete panel;
}

TEST_F(ParsedXMLTest, FoldersLoseTheLastComponent)
{
    gui->GetXMLManager();
    const std::string text = "<ui version=\"5.0\"/>";
    struct Row
    {
        const char* fileName;
        const char* folder;
    } const rows[] = {{"Menus\\Login.ui", "Menus"}, {"Menus/Login.ui", "Menus"}, {"Login.ui", "Login.ui"}};
    for (const Row& row : rows) {
        const std::unique_ptr<GUI::ParsedXML> owned(
            new GUI::ParsedXML(row.fileName, XML::LoadXmlBuffer(text.data(), text.size())));
        GUI::ParsedXML& document = *owned;
        EXPECT_EQ(document.GetFolder(), row.folder) << row.fileName;
    }
}

TEST_F(ParsedXMLTest, MissingWidgetsAndClassesAreReported)
{
    GUI::ParsedXML* const document = Load("Missing.ui", R"(<widget class="QNothing" name="odd"/>)");
    ASSERT_NE(document, nullptr);
    TST::LogCapture capture;
    EXPECT_EQ(document->LoadWidget("absent", &root->GetContent()), nullptr);
    EXPECT_TRUE(capture.Contains("Could not find widget in xml. XmlNode=absent; fileName=" + temp.Join("Missing.ui") +
                                     "; path=" + temp.Path(),
                                 "ERROR"))
        << capture.Dump();
    EXPECT_EQ(document->PrivateLoadWidget("odd"), nullptr);
    EXPECT_TRUE(capture.Contains("ParsedXML::PrivateCreateWidget cannot find factory for class QNothing; xml=" +
                                     document->FindWidgetElement("odd")->GetXml(),
                                 "ERROR"))
        << capture.Dump();
    EXPECT_TRUE(root->GetContent().GetChildren()->empty());
}

TEST_F(ParsedXMLTest, LuaFaceLoadsIntoARoot)
{
    GUI::ParsedXML* const document = Load("Face.ui", kTree);
    ASSERT_NE(document, nullptr);
    LuaPlus::LuaObject globals = state->GetGlobals();
    globals.SetObject("ui", document->GetLuaObject(state));
    globals.SetObject("root", root->GetLuaObject(state));
    lua_State* const L = state->GetCState();
    ASSERT_EQ(luaL_dostring(L, "w = ui:LoadWidgetInRoot('btnOk', root); missing = ui:LoadWidgetInRoot('btnOk')"), 0)
        << lua_tostring(L, -1);
    lua_getglobal(L, "w");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
    ASSERT_EQ(root->GetContent().GetChildren()->size(), 1u);
    EXPECT_EQ(root->GetContent().GetChildren()->front()->GetName(), "btnOk");

    // A dialog comes back also when the document lacks the widget.
    for (const char* name : {"xbtn", "absent"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(luaL_dostring(L, (std::string("d = ui:LoadDialog('") + name + "')").c_str()), 0)
            << lua_tostring(L, -1);
        lua_getglobal(L, "d");
        ASSERT_TRUE(lua_istable(L, -1));
        lua_getfield(L, -1, "__object");
        GUI::Dialog* const dialog = dynamic_cast<GUI::Dialog*>(static_cast<GUI::Root*>(lua_touserdata(L, -1)));
        lua_pop(L, 2);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetMainWidget() != nullptr, std::string(name) == "xbtn");
        delete dialog;
    }
}

} // namespace

namespace {

TEST_F(ParsedXMLTest, OnlyFilesOfTheCodesMajorVersionLoad)
{
    struct Row
    {
        const char* version;
        bool loads;
        bool warned;
    } const rows[] = {{"5.0", true, false}, {"4.5", true, true},   {"4.0", false, false}, {"5.5", false, false},
                      {"6", false, false},  {"", false, false},    {"abc", false, false}, {"5.0x", false, false},
                      {"nan", false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        TST::LogCapture capture;
        const std::string path = temp.WriteFile(std::string("V") + row.version + ".ui",
                                                std::string("<ui version=\"") + row.version + "\"/>");
        EXPECT_EQ(gui->GetXMLManager().Get(path) != nullptr, row.loads);
        EXPECT_EQ(capture.Contains("The file version you are currently using is not up to date.\nFile : " + path +
                                       "\nFile version used : " + row.version + "\nCode version used : 5.0",
                                   "ERROR"),
                  row.warned);
        EXPECT_EQ(capture.Contains("XMLManager::Load( " + path + "); version.IsCorrectVersion failed => "
                                                                 "GUI::ParsedXML = NULL!!!",
                                   "ERROR"),
                  !row.loads);
    }
}

} // namespace

namespace {

TEST_F(ParsedXMLTest, LayoutItemsComeFromTheRegisteredClasses)
{
    TST::LogCapture capture;
    GUI::ParsedXML* const document = Load("Layout.ui", std::string(kTree) + R"(
      <widget class="QWidget" name="unlaid"><layout class="QNoSuchLayout"/></widget>)");
    ASSERT_NE(document, nullptr);
    GUI::Widget* const panel = document->PrivateLoadWidget("btnPanel");
    ASSERT_NE(panel, nullptr);
    GUI::Container* const container = dynamic_cast<GUI::Container*>(panel);
    ASSERT_NE(container, nullptr);
    GUI::Layout* const layout = container->GetLayout();
    ASSERT_NE(dynamic_cast<GUI::Testing::TestLayout*>(layout), nullptr);
    ASSERT_EQ(layout->GetSize(), 2u);
    GUI::Widget* const cancel = panel->Find("btnCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->GetParent(), panel);
    EXPECT_EQ(cancel->GetLayoutItem(), layout->GetItem(0));
    EXPECT_EQ(cancel->GetLayoutItem()->GetDocument(), document);
    EXPECT_NE(dynamic_cast<GUI::Testing::TestSpacer*>(layout->GetItem(1)), nullptr);
    EXPECT_EQ(container->GetChildren()->size(), 3u);
    delete panel;

    GUI::Widget* const unlaid = document->PrivateLoadWidget("unlaid");
    ASSERT_NE(unlaid, nullptr);
    EXPECT_EQ(dynamic_cast<GUI::Container*>(unlaid)->GetLayout(), nullptr);
    EXPECT_TRUE(capture.Contains("Could not create layout", "WARN")) << capture.Dump();
    delete unlaid;
}

} // namespace
