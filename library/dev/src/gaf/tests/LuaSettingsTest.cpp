// The framework's global Lua functions and the "Settings" table.
#include <unistd.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/dev/src/gaf/InitializerFactory.h"
#include "library/dev/src/gaf/LuaGlobals.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/gaf/tests/support/ScopedStarter.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Only the registered name matters to the StartGame test, so no game is ever built.
class NoInitializerFactory : public GAF::InitializerFactory
{
public:
    GAF::GameInitializer* Create() override { return nullptr; }
};

// The initializer is never started here. It only registers the Settings table and holds the values
// that scripts set, so the tests can read them straight from its components.
class LuaSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The state must exist before the two registrations below, which add their functions and
        // the Settings table to it.
        state = LUA::CreateGlobalState();
        GAF::RegisterLuaGlobals();
        initializer.RegisterLuaSettings();
    }
    void TearDown() override { LUA::DestroyGlobalState(); }

    // The Lua error of the code, empty when it ran.
    std::string Error(const std::string& code)
    {
        // pcall turns a runtime error into the globals ok and message, so DoString itself still
        // returns 0. Names assigned inside the wrapped function are globals too unless declared
        // local, which is how later checks can read them.
        const std::string guarded = "ok, message = pcall(function() " + code + " end)";
        EXPECT_EQ(state->DoString(guarded.c_str()), 0);
        return Global("ok").GetBoolean() ? std::string() : Global("message").ToString();
    }
    // A failure here leaves only Run(), not the calling test, because ASSERT returns from the
    // function it is written in.
    void Run(const std::string& code) { ASSERT_EQ(Error(code), "") << code; }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobals()[name]; }

    // Lives longer than the Lua state, which TearDown() destroys before the members go. The
    // Settings table keeps the address of this object.
    GAFTest::TestInitializer initializer;
    LuaPlus::LuaState* state = nullptr;
};

TEST_F(LuaSettingsTest, TranslationFunctionsFallBackToTheTextsGiven)
{
    // With no translation available gettext returns its argument. The count 1.9 selects the
    // singular, so the fraction is cut off to 1 and not rounded to 2.
    Run("one = gettext('Hello')\n"
        "single = ngettext('apple', 'apples', 1.9)\n"
        "many = ngettext('apple', 'apples', 2)\n"
        "domain = textdomain('Quests')");
    EXPECT_EQ(Global("one").ToString(), "Hello");
    EXPECT_EQ(Global("single").ToString(), "apple");
    EXPECT_EQ(Global("many").ToString(), "apples");
    EXPECT_EQ(Global("domain").ToString(), "Quests");

    // Only the end is compared, as Lua puts the script position in front of the message.
    EXPECT_THAT(Error("gettext(3)"), testing::EndsWith("bad argument #1 to 'gettext' (bad argument)"));
    EXPECT_NE(Error("ngettext('a', 'b', 'c')").find("bad argument #3"), std::string::npos);
}

TEST_F(LuaSettingsTest, FlagsKeepTheValuesScriptsExpect)
{
    const std::pair<const char*, bool> rows[] = {
        {"__linux", false}, {"__release", true},   {"__optimized_debug", false},
        {"__debug", false}, {"__headless", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        // The type is checked first, so that a global that is missing, and therefore nil, cannot
        // pass for a flag that is false.
        ASSERT_TRUE(Global(row.first).IsBoolean());
        EXPECT_EQ(Global(row.first).GetBoolean(), row.second);
    }
}

TEST_F(LuaSettingsTest, StartGameAsksTheStarterForAKnownGame)
{
    // The starter is given plain pointers. Static factories stay valid for as long as it may hold
    // them.
    static NoInitializerFactory first;
    static NoInitializerFactory second;
    GAFTest::ScopedStarter scoped;
    GAF::Starter& starter = scoped.Get();
    starter.RegisterInitializerFactory("SettingsTestFirst", &first);
    starter.RegisterInitializerFactory("SettingsTestSecond", &second);
    Run("StartGame('SettingsTestSecond')");
    EXPECT_EQ(starter.GetNextInitializer(), "SettingsTestSecond");

    TST::LogCapture capture;
    Run("StartGame('NoSuchGame')");
    // An unknown name is logged and dropped, and the earlier request stays in force.
    EXPECT_EQ(starter.GetNextInitializer(), "SettingsTestSecond");
    EXPECT_TRUE(capture.Contains("Requesting unknown game initializer (NoSuchGame), ignoring", "ERROR"));
}

struct Finalised : SYS::GcObject
{
    ~Finalised() override { ran = true; }
    // Static because the result has to be readable after the object's destructor has run.
    static bool ran;
};
bool Finalised::ran = false;

// A global pointer keeps the object reachable, so an ordinary collection would have no reason to
// finalise it. Only GC_finalize_all() is expected to do so.
Finalised* stillInUse = nullptr;

TEST_F(LuaSettingsTest, FinalizeAllRunsTheFinalisersOfObjectsStillInUse)
{
    // Without the collector there are no finalisers to run, so the test is skipped and does not
    // fail.
    if (!SYS::GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "built without the collector";
    ASSERT_TRUE(GAF::IsFinalizeAllEnabled());
    // In a child: every finaliser of the process runs.
    EXPECT_EXIT(
        {
            stillInUse = new Finalised;
            Finalised::ran = false;
            state->DoString("GC_finalize_all()");
            _exit(Finalised::ran && stillInUse ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(LuaSettingsTest, SettersStoreTheValuesTheirComponentsStartWith)
{
    // The three volumes differ, so a setter that wrote to the wrong field would show up. The
    // switches are all turned off to make the change visible.
    Run("Settings:SetGeneralVolume(0.5) Settings:SetMusicVolume(0.25) Settings:SetSoundVolume(0.75)\n"
        "Settings:SetSoundDeviceName('Loud') Settings:EnableMusic(false) Settings:EnableSound(false)\n"
        "Settings:SetBackgroundPlayEnabled(false)\n"
        "Settings:SetLanguage('de') language = Settings:GetLanguage()\n"
        "config = Settings:GetApplicationConfigPath()");
    const GAF::SndInitializer& sound = initializer.GetSoundComponent();
    EXPECT_FLOAT_EQ(sound.GetGeneralVolume(), 0.5f);
    EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(sound.GetSoundVolume(), 0.75f);
    EXPECT_EQ(sound.GetSoundDeviceName(), "Loud");
    EXPECT_FALSE(sound.IsMusicEnabled());
    EXPECT_FALSE(sound.IsSoundEnabled());
    EXPECT_FALSE(sound.IsBackgroundPlayEnabled());
    EXPECT_EQ(initializer.GetLocalizationComponent().GetLanguage(), "de");
    EXPECT_EQ(Global("language").ToString(), "de");
    EXPECT_EQ(Global("config").ToString(), "brisk.cfg");
    // The table carries the initializer's address as light userdata. Its methods find their object
    // through this field, which is why GetLanguage({}) below fails with a message naming __object.
    EXPECT_EQ(initializer.GetSettingsTable()["__object"].GetLightUserData(), &initializer);

    // Called with a dot and an explicit self, so Settings is argument 1 and the bad volume is
    // argument 2.
    EXPECT_THAT(Error("Settings.SetMusicVolume(Settings, 'loud')"),
                testing::EndsWith("bad argument #2 to 'SetMusicVolume' (bad argument)"));
    EXPECT_NE(Error("Settings:EnableMusic(1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("Settings.GetLanguage({})").find("__object"), std::string::npos);
}

TEST_F(LuaSettingsTest, FlavorsBecomeSearchRoots)
{
    SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
    // The singleton may already have roots, so the test compares with the earlier count and
    // expects the flavor at the end of the list.
    const std::size_t before = multi.GetSearchRoots().size();
    Run("Settings:AddFlavor('Flavors/Winter')");
    ASSERT_EQ(multi.GetSearchRoots().size(), before + 1);
    EXPECT_NE(multi.GetSearchRoots().back().find("Flavors/Winter"), std::string::npos);
    // Takes the flavor out again, as the roots would otherwise stay for later tests.
    multi.Reset();
}

TEST_F(LuaSettingsTest, UuidComesFromVersionTxtHereOrInTheParent)
{
    TST::TempDir dir;
    dir.MakeDir("game");
    // Starting one level down lets the test place Version.txt in the current directory or in its
    // parent. With neither present, the result is an empty string and not an error.
    TST::ScopedCurrentDir inside(dir.Join("game"));
    Run("none = Settings:GetUuid()");
    EXPECT_EQ(Global("none").ToString(), "");

    dir.WriteFile("Version.txt", "[Personalization]\nReference = parent-1234\n");
    Run("parent = Settings:GetUuid()");
    EXPECT_EQ(Global("parent").ToString(), "parent-1234");

    // Both files exist now, and the one in the current directory wins.
    dir.WriteFile("game/Version.txt", "[Personalization]\nReference = here-5678\n");
    Run("here = Settings:GetUuid()");
    EXPECT_EQ(Global("here").ToString(), "here-5678");

    // The parent still offers parent-1234, but the nearer file is the one used even when it lacks
    // the section, so the result is empty.
    dir.WriteFile("game/Version.txt", "[Build]\nNumber = 7\n");
    Run("noSection = Settings:GetUuid()");
    EXPECT_EQ(Global("noSection").ToString(), "");
}

TEST_F(LuaSettingsTest, HostLocaleDescribesTheUserAtStart)
{
    Run("locale = Settings:GetHostLocale()");
    const LuaPlus::LuaObject locale = Global("locale");
    ASSERT_TRUE(locale.IsTable());
    // The values depend on the machine, so only their types are checked: five texts here and a
    // number for the timezone.
    for (const char* field : {"systemLanguage", "systemCountry", "userLanguage", "userCountry", "userCurrency"}) {
        SCOPED_TRACE(field);
        EXPECT_TRUE(locale[field].IsString());
    }
    EXPECT_TRUE(locale["timezone"].IsNumber());
    Run("country = Settings:GetGeolocation() domain = Settings:GetDomain() name = Settings:GetGameName()");
    // The country lookup answers with this fixed text when it has no result, while the domain is
    // simply empty.
    EXPECT_EQ(Global("country").ToString(), "Country not found");
    EXPECT_EQ(Global("domain").ToString(), "");
}

} // namespace
