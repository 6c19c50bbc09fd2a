/*
 * Drives the ghost manager from Lua scripts, the way game scripts reach it. The fixture opens a
 * Lua state for each test, lets the manager bind its methods into a nested table and shortens that
 * table to the global G. Tests then run snippets that leave their results in Lua globals, which
 * the C++ side reads back and compares. Failing calls go through pcall, so their error text can be
 * checked without ending the script.
 */
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/ghostandreplay/tests/support/ManagerFixture.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace {

class GhostAndReplayLuaTest : public GHOSTTEST::ManagerFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the Lua state, whose table
        // refers to the manager, lives entirely within the base fixture's span.
        ManagerFixture::SetUp();
        lua = LuaPlus::LuaState::Create(true);
        LuaPlus::LuaObject engine = lua->GetGlobals().CreateTable("GameEngine");
        LuaPlus::LuaObject table = engine.CreateTable("GhostAndReplayManager");
        manager->CreateLuaMethods(table);
        Run("G = GameEngine.GhostAndReplayManager");
    }
    void TearDown() override
    {
        LuaPlus::LuaState::Destroy(lua);
        ManagerFixture::TearDown();
    }
    // DoString answers 0 on success. A failed ASSERT here leaves only Run, so the calling test
    // goes on and may read stale or nil globals.
    void Run(const std::string& code) { ASSERT_EQ(lua->DoString(code.c_str()), 0) << code; }
    LuaPlus::LuaObject Global(const char* name) { return lua->GetGlobal(name); }
    // The error text of a failing call, "" when it succeeds.
    std::string ErrorOf(const std::string& call)
    {
        // Since pcall catches the error inside Lua, the chunk itself succeeds and the assertion in
        // Run holds even for a failing call.
        Run("ok, err = pcall(function() " + call + " end)");
        return Global("ok").GetBoolean() ? std::string() : Global("err").ToString();
    }

    LuaPlus::LuaState* lua = nullptr;
};

TEST_F(GhostAndReplayLuaTest, TheTableHoldsTheManagerAndItsNineteenMethods)
{
    EXPECT_TRUE(log.Contains("CreateLuaMethods", "DEBUG"));
    // Light user data is a bare pointer that Lua neither owns nor frees.
    EXPECT_EQ(Global("G").GetByName("__object").GetLightUserData(), manager);
    const char* const methods[] = {
        "InitGhostContext",     "RecordNewGhost",      "StopRecording",       "Clear",
        "SetGhostName",         "SetPerformanceInMs",  "SwitchFromRecordToReplay",
        "GetGameMapFromGhost",  "GetGameTypeFromGhost", "GetAdditionalInfosFromGhost",
        "SetAdditionalInfos",   "MakeFileName",        "WriteCurrentGhostToFile", "LoadGhostHeaderFromFile",
        "LoadGhostFromFile",    "DumpGhostContent",    "IsReplaying",         "SetReplaying",
        "SetNewStartDate"};
    for (const char* method : methods)
        EXPECT_TRUE(Global("G").GetByName(method).IsFunction()) << method;
    // Counting the functions catches a method bound but absent from the list above; __object is
    // not a function and stays out of the count.
    Run("n = 0 for k, v in pairs(G) do if type(v) == 'function' then n = n + 1 end end");
    EXPECT_EQ(Global("n").GetInteger(), 19);
}

TEST_F(GhostAndReplayLuaTest, ScriptsRecordSaveListAndLoadAGhost)
{
    manager->SetGameName("Sledra");
    // Saving and loading leave the recording ghost in its slot, which is why the last call can
    // still switch it to replay and answer true.
    Run("G:InitGhostContext('Best', 'Ada', '2026-12-28', 'Track01', 'Race', 'dry')\n"
        "G:SetPerformanceInMs(61234.9)\n"
        "G:SetAdditionalInfos('wet')\n"
        "map, mode, infos = G:GetGameMapFromGhost(), G:GetGameTypeFromGhost(), G:GetAdditionalInfosFromGhost()\n"
        "file = G:MakeFileName()\n"
        "saved = G:WriteCurrentGhostToFile(file)\n"
        "header = G:LoadGhostHeaderFromFile(file)\n"
        "loaded = G:LoadGhostFromFile(file)\n"
        "replaying = G:IsReplaying()\n"
        "G:SetReplaying(false)\n"
        "stopped = not G:IsReplaying()\n"
        "switched = G:SwitchFromRecordToReplay()");
    EXPECT_EQ(Global("map").ToString(), "Track01");
    EXPECT_EQ(Global("mode").ToString(), "Race");
    // The context was opened with 'dry', so 'wet' shows that SetAdditionalInfos replaced it.
    EXPECT_EQ(Global("infos").ToString(), "wet");
    EXPECT_TRUE(Global("saved").GetBoolean());
    EXPECT_TRUE(Global("loaded").GetBoolean());
    EXPECT_TRUE(Global("replaying").GetBoolean());
    EXPECT_TRUE(Global("stopped").GetBoolean());
    EXPECT_TRUE(Global("switched").GetBoolean());

    const LuaPlus::LuaObject header = Global("header");
    ASSERT_TRUE(header.IsTable());
    const std::pair<const char*, std::string> fields[] = {
        {"Filename", Global("file").ToString()}, {"Sport", "Sledra"},    {"Name", "Best"},
        {"Author", "Ada"},                      {"Date", "2026-12-28"}, {"GameMap", "Track01"},
        {"GameMode", "Race"},                   {"AdditionalInfos", "wet"}};
    for (const auto& field : fields)
        EXPECT_EQ(header.GetByName(field.first).ToString(), field.second) << field.first;
    // The script passed 61234.9: the fraction is cut off, as rounding would give 61235.
    EXPECT_EQ(header.GetByName("PerformanceInMs").GetNumber(), 61234.0);

    // These calls must merely run without a Lua error; the log then shows that the date arrived as
    // the whole number 5000.
    Run("G:SetNewStartDate(5000) G:Clear(true) G:StopRecording() G:RecordNewGhost() G:SetGhostName('x') "
        "G:DumpGhostContent()");
    EXPECT_TRUE(log.Contains("SetNewStartDate( 5000 )", "DEBUG"));
}

TEST_F(GhostAndReplayLuaTest, AMissingHeaderIsNilAndWrongArgumentsAreRefused)
{
    Run("missing = G:LoadGhostHeaderFromFile('/no/such.replay')");
    // An unreadable file gives nil and raises no error, so a script can test the result directly.
    EXPECT_TRUE(Global("missing").IsNil());
    // The calls cover a wrong type, a missing argument and too few arguments. The number 12 is
    // refused as a file name although Lua itself readily converts numbers to strings.
    const char* const calls[] = {"G:LoadGhostHeaderFromFile(12)", "G:LoadGhostHeaderFromFile()",
                                 "G:LoadGhostFromFile(12)",       "G:WriteCurrentGhostToFile({})",
                                 "G:Clear('yes')",                "G:SetPerformanceInMs('fast')",
                                 "G:InitGhostContext('a', 'b')"};
    for (const char* call : calls)
        EXPECT_NE(ErrorOf(call).find("bad argument"), std::string::npos) << call << ": " << ErrorOf(call);
    EXPECT_FALSE(manager->IsReplaying());
}

} // namespace
