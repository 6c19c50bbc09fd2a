// Screen files read through the multi file system, the widgets built from
// them, and dialogs on the root stack.
#include <string>
#include <vector>

#include <lua.hpp>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Dialog.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/ProgressBar.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace {

// One sample screen is written to temporary files or parsed from memory, and then followed from
// the manager's store through the parsed file to the widgets of a dialog, and on to the root
// stack. It has a repeated property, a class without a factory and a second top widget, which
// later tests rely on. Two managers override Load to count loads or deletions, which shows whether
// a file was kept, collected or deleted. Lua tables can hold files too, so several tests mix
// scripts with C++ calls.
const char* const kScreen = R"(<?xml version="1.0"?>
<ui version="5.0">
 <widget class="QDialog" name="LoadingScreenDialog">
  <widget class="GUI::Frame" name="LoadingBackground">
   <property name="textureSet"><textures name="CityHall"/></property>
   <property name="textureSet"><textures name="Stadium"/></property>
  </widget>
  <layout class="QVBoxLayout">
   <item><widget class="QLabel" name="Label"><property name="text"><string>Loading...</string></property></widget></item>
   <item>
    <layout class="QHBoxLayout">
     <item><widget class="QProgressBar" name="ProgressBar"/></item>
     <item><spacer name="Gap"/></item>
    </layout>
   </item>
  </layout>
  <widget class="QSomethingNew" name="Unbuilt"/>
 </widget>
 <widget class="QLabel" name="Alone"/>
</ui>
)";

class XMLManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { gui = GUI::WindowHandler::GetInstance(); }
    void TearDown() override { GUI::WindowHandler::ReleaseInstance(); }

    GUI::XMLManager& Manager() { return gui->GetXMLManager(); }

    // As a member it is destroyed after TearDown, so the files on disk outlast the handler that
    // reads them.
    TST::TempDir temp;
    GUI::WindowHandler* gui = nullptr;
};

TEST_F(XMLManagerTest, FilesAreKeptByNameWhateverTheirCase)
{
    const std::string path = temp.WriteFile("Interface/LoadingBar.ui", kScreen);
    GUI::ParsedXML* const parsed = Manager().Get(path);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->GetFolder(), temp.Join("Interface"));
    // No file was written under this spelling. Where the file system tells cases apart, only the
    // manager's store can give the same pointer.
    EXPECT_EQ(Manager().Get(temp.Join("Interface/LOADINGBAR.UI")), parsed);
    // Nothing else holds the file, so parsed must not be used after this; the next Get has to load
    // the file again.
    Manager().DeleteAll();
    EXPECT_NE(Manager().Get(path), nullptr);
}

// Counts the loads so that a reload shows.
class CountingManager : public GUI::XMLManager
{
public:
    // Get has to come through this override when it does not have the file. The count goes up
    // before the base call, so loads that give null are counted too.
    GUI::ParsedXML* Load(const std::string& fileName) override
    {
        ++loads;
        return GUI::XMLManager::Load(fileName);
    }
    int loads = 0;
};

// Out of line so that no pointer to the file stays in this frame.
__attribute__((noinline)) bool GetAndDrop(GUI::XMLManager& manager, const std::string& path)
{
    // Only a yes or no goes back to the caller, never the address, which could keep the file
    // alive.
    return manager.Get(path) != nullptr;
}

// The file must be loadable, since the result of Get is used at once. The table stays behind in
// the global "ui", while the raw pointer ends with this frame, out of line for the same reason as
// above.
__attribute__((noinline)) void PublishInLua(GUI::XMLManager& manager, const std::string& path,
                                            LuaPlus::LuaState* state)
{
    state->GetGlobals().SetObject("ui", manager.Get(path)->GetLuaObject(state));
}

// The dead frames of a load lie where the collector's frames go next: their
// stale words would look like references to the file.
__attribute__((noinline)) void ClearDeadStack()
{
    // Without volatile the compiler could drop the writes, as nothing reads the array.
    volatile char frames[64 * 1024];
    for (std::size_t i = 0; i < sizeof(frames); ++i)
        frames[i] = 0;
}

// The stack is cleared first, because its old words could count as references in every round.
// Repeating the collection gives objects that one round only made unreachable a chance to go in
// the next.
void CollectHard()
{
    ClearDeadStack();
    for (int round = 0; round < 4; ++round)
        SYS::GarbageCollector::FullCollect();
}

TEST_F(XMLManagerTest, FilesNoOneHoldsAreCollectedAndReloaded)
{
    if (!SYS::GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "plain allocation: files live until DeleteAll";
    // The collector is conservative: a stale word may keep a file alive, so
    // some of several files must go, not every one.
    const int kFiles = 16;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i)
        paths.push_back(temp.WriteFile("Collected" + std::to_string(i) + ".ui", kScreen));
    CountingManager manager;
    for (const std::string& each : paths)
        ASSERT_TRUE(GetAndDrop(manager, each));
    CollectHard();
    for (const std::string& each : paths)
        ASSERT_TRUE(GetAndDrop(manager, each));
    // The first pass loads 16 files. If all were still kept, the second pass would add nothing and
    // the count would stay at 16; one reload is enough to make it 17.
    EXPECT_GT(manager.loads, kFiles);
    const std::string& path = paths.front();

    // A Lua table of the file holds it although Lua's memory is not scanned.
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    PublishInLua(manager, path, state);
    CollectHard();
    // This is read after PublishInLua, which may have had to load the file again itself.
    const int held = manager.loads;
    ASSERT_TRUE(GetAndDrop(manager, path));
    EXPECT_EQ(manager.loads, held);
    lua_State* const L = state->GetCState();
    // Building a dialog from the table shows that the document's contents survived too, not just
    // the address.
    EXPECT_EQ(luaL_dostring(L, "d = ui:LoadDialog('Alone'); assert(d)"), 0) << lua_tostring(L, -1);
    LuaPlus::LuaState::Destroy(state);
}

// Files that count their deletions.
class DeletionCountingManager : public GUI::XMLManager
{
public:
    // The count is in the manager, so the manager has to outlive its files. A file still held by
    // Lua must be let go before the manager dies.
    class CountedFile : public GUI::ParsedXML
    {
    public:
        CountedFile(const std::string& name, XML::Document* document, int* deletions)
            : ParsedXML(name, document), deletions(deletions)
        {
        }
        ~CountedFile() override { ++*deletions; }

    private:
        int* deletions;
    };

    // The file on disk is not read: the sample text is parsed under the given name, so the
    // document is the same whatever the path holds.
    GUI::ParsedXML* Load(const std::string& fileName) override
    {
        const std::string text = kScreen;
        return new CountedFile(fileName, XML::LoadXmlBuffer(text.data(), text.size()), &deletions);
    }
    int deletions = 0;
};

// Gives the dialog behind a global table, or null if the global is no table or its object is
// another kind of root. Both values put on the Lua stack are popped again, so the caller's stack
// stays as it was.
GUI::Dialog* DialogOfGlobal(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    GUI::Dialog* dialog = nullptr;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "__object");
        // The pointer is taken as a Root first, because a void pointer must go back to the type it
        // was stored as. The dynamic cast then finds the dialog, and passes a null on as null.
        dialog = dynamic_cast<GUI::Dialog*>(static_cast<GUI::Root*>(lua_touserdata(L, -1)));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return dialog;
}

TEST_F(XMLManagerTest, DeleteAllLeavesAHeldFileToItsLastHolder)
{
    DeletionCountingManager manager;
    const std::string path = temp.WriteFile("Held.ui", kScreen);
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    lua_State* const L = state->GetCState();
    PublishInLua(manager, path, state);
    ASSERT_EQ(luaL_dostring(L, "first = ui:LoadDialog('LoadingScreenDialog'); assert(first)"), 0)
        << lua_tostring(L, -1);
    // This gives up the manager's own hold only. The table "ui" and the widgets of the first
    // dialog still use the file, so the count has to stay at 0.
    manager.DeleteAll();
    EXPECT_EQ(manager.deletions, 0);
    // The script's table and the widgets made from the file still reach it.
    ASSERT_EQ(luaL_dostring(L, "second = ui:LoadDialog('Alone'); assert(second)"), 0) << lua_tostring(L, -1);
    GUI::Dialog* const first = DialogOfGlobal(L, "first");
    GUI::Dialog* const second = DialogOfGlobal(L, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetMainWidget(), nullptr);
    ASSERT_NE(first->GetMainWidget(), nullptr);
    ASSERT_NE(first->GetMainWidget()->GetDocument(), nullptr);
    // Reading the name through the widget shows that the file object is still there after
    // DeleteAll.
    EXPECT_EQ(first->GetMainWidget()->GetDocument()->GetFileName(), path);
    // The dialogs made by the scripts are the test's to delete. The file survives them, because
    // "ui" still refers to it.
    delete first;
    delete second;
    EXPECT_EQ(manager.deletions, 0);
    // The script's table is the last holder.
    ASSERT_EQ(luaL_dostring(L, "ui = nil; first = nil; second = nil; collectgarbage(); collectgarbage()"), 0);
    // Exactly one deletion: the file goes with its last holder, and not once for each holder that
    // let go before.
    EXPECT_EQ(manager.deletions, 1);
    LuaPlus::LuaState::Destroy(state);

    // A file nothing holds goes at once.
    ASSERT_NE(manager.Get(temp.WriteFile("Loose.ui", kScreen)), nullptr);
    manager.DeleteAll();
    EXPECT_EQ(manager.deletions, 2);
}

TEST_F(XMLManagerTest, LuaTablesOfOtherObjectsAreNoFiles)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    GUI::ParsedXML* const parsed = Manager().Get(temp.WriteFile("Faces.ui", kScreen));
    ASSERT_NE(parsed, nullptr);
    state->GetGlobals().SetObject("ui", parsed->GetLuaObject(state));
    lua_State* const L = state->GetCState();
    // A forged table borrowing another userdata reaches no document.
    EXPECT_EQ(luaL_dostring(L, "fake = { __object = io.stdout, LoadDialog = ui.LoadDialog }\n"
                               "d = fake:LoadDialog('Alone')"),
              0)
        << lua_tostring(L, -1);
    // The call raises no error and still gives a dialog table, only without a main widget. The
    // stream is a real userdata, so a check of the Lua type alone would have taken it for a file.
    lua_getglobal(L, "d");
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "__object");
    GUI::Dialog* const dialog = dynamic_cast<GUI::Dialog*>(static_cast<GUI::Root*>(lua_touserdata(L, -1)));
    lua_pop(L, 2);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetMainWidget(), nullptr);
    // The dialog is deleted by the test while the Lua state still exists, in the same order as in
    // the test above.
    delete dialog;
    LuaPlus::LuaState::Destroy(state);
}

TEST_F(XMLManagerTest, UnreadableFilesGiveNull)
{
    TST::LogCapture capture;
    const std::string text = temp.WriteFile("NotXml.ui", "this is no <xml");
    const std::string empty = temp.WriteFile("Empty.ui", "");
    // Text that is no XML, an empty file, a missing file and an empty path all have to end in
    // null, without an exception.
    for (const std::string& path : {text, empty, temp.Join("Missing.ui"), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Manager().Get(path), nullptr);
    }
    bool reported = false;
    // The report is looked for only for the malformed file, and only by its start, since the
    // parser's own message follows.
    for (const TST::LogEntry& entry : capture.Entries())
        reported = reported ||
                   entry.message.find("The file does not exist or is corrupt : " + text + "; Error message : ") == 0;
    EXPECT_TRUE(reported) << capture.Dump();
}

TEST_F(XMLManagerTest, DialogBuildsTheNamedWidgetWithItsSubtree)
{
    GUI::ParsedXML* const parsed = Manager().Get(temp.WriteFile("LoadingBar.ui", kScreen));
    ASSERT_NE(parsed, nullptr);
    GUI::Dialog dialog;
    TST::LogCapture capture;
    GUI::Widget* const widget = dialog.LoadWidget(parsed, "LoadingScreenDialog");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(dialog.GetMainWidget(), widget);
    // A dialog from the file goes straight into the root's container, while the plain label loaded
    // further down is put into the dialog content.
    EXPECT_EQ(widget->GetParent(), &dialog.GetContent());
    // Classes the GUI cannot build yet are left out with an error.
    bool unbuilt = false;
    for (const TST::LogEntry& entry : capture.Entries())
        unbuilt = unbuilt || (entry.level == "ERROR" &&
                              entry.message.find("ParsedXML::PrivateCreateWidget cannot find factory for class "
                                                 "QSomethingNew; xml=") == 0);
    EXPECT_TRUE(unbuilt) << capture.Dump();
    // The unknown class leaves a gap and does not stop the rest: the widgets checked below come
    // from the same subtree.
    EXPECT_EQ(widget->Find("Unbuilt"), nullptr);

    GUI::Label* const label = widget->Find<GUI::Label>("Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "Loading...");
    // Text from the file leaves no set-by-user mark, so a later weaker setter can still replace
    // it.
    EXPECT_FALSE(label->IsTextSetByUser());
    EXPECT_NE(widget->Find<GUI::ProgressBar>("ProgressBar"), nullptr);
    GUI::Frame* const background = widget->Find<GUI::Frame>(".*Background.*");
    ASSERT_NE(background, nullptr);
    // The sample gives the property twice. The later set has to be there, beside the default one
    // of the frame.
    EXPECT_TRUE(background->HasTextureSet(SYS::Symbol::FromCString("Stadium")));
    EXPECT_TRUE(background->HasTextureSet(GUI::Frame::DefaultTextureSet()));

    // Loading again replaces the content, also with a name the file lacks.
    // The root's container keeps the background frame and the content.
    GUI::Widget* const alone = dialog.LoadWidget(parsed, "Alone");
    ASSERT_NE(alone, nullptr);
    // Two and not three: the first dialog went when this one was loaded, so widget, label and
    // background must not be used any more.
    EXPECT_EQ(dialog.GetContent().GetChildren()->size(), 2u);
    EXPECT_EQ(alone->GetParent(), dialog.GetDialogContent());
    EXPECT_EQ(dialog.LoadWidget(parsed, "Nothing"), nullptr);
    EXPECT_EQ(dialog.GetContent().GetChildren()->size(), 2u);
    // A failed load does not keep the old widget: Alone is gone and the content is empty.
    EXPECT_TRUE(dialog.GetDialogContent()->GetChildren()->empty());
    EXPECT_TRUE(capture.Contains("Could not find widget in xml. XmlNode=Nothing; fileName=" + temp.Join("LoadingBar.ui") +
                                     "; path=" + temp.Path(),
                                 "ERROR"))
        << capture.Dump();
    // A null file is accepted and simply gives null.
    EXPECT_EQ(dialog.LoadWidget(nullptr, "Alone"), nullptr);
}

TEST_F(XMLManagerTest, RootsCloseOnlyFromTheTopAndEscapeReachesItsSlots)
{
    GUI::Dialog below;
    GUI::Dialog top;
    // Even without a Lua state the call gives the root its name, which the error report of Close
    // quotes.
    below.RegisterInLua(nullptr, "Below");
    top.RegisterInLua(nullptr, "Top");
    GUI::RootHandler& roots = gui->GetRootHandler();
    roots.Push(&below);
    roots.Push(&top);
    // The null is not pushed: Contains does not find it, and Top is still the top root below.
    roots.Push(nullptr);
    EXPECT_TRUE(roots.Contains(&below));
    EXPECT_FALSE(roots.Contains(nullptr));

    TST::LogCapture capture;
    // Closing from below is refused with an error and leaves the stack alone. Once Top has closed,
    // Below is the top root.
    below.Close();
    EXPECT_TRUE(capture.Contains("Close: dialog \"Below\" is not the current top-level dialog", "ERROR"));
    EXPECT_EQ(roots.GetTop(), &top);
    top.Close();
    EXPECT_EQ(roots.GetTop(), &below);
    // Popped by hand, so that the stack no longer has this root when the local dialog dies at the
    // end of the test.
    roots.Pop();
    EXPECT_FALSE(roots.Contains(&below));

    int escapes = 0;
    top.ConnectEscape([&escapes] { ++escapes; });
    // The dialog has already left the stack, and its escape slot still runs, once.
    top.OnQuit();
    EXPECT_EQ(escapes, 1);
}

} // namespace
