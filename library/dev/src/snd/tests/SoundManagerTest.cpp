// Emitter groups hand out voices; definitions come from the sound files;
// emitters are reachable from Lua.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lua/GlobalState.h"
#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"
#include "snd/SoundManager.h"
#include "testsupport/LogCapture.h"
#include "xml/Parser.h"

namespace {

const std::string kData = LUMEN_TEST_DATA_DIR;

class SoundManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { XML::Initialize(); }
    void SetUp() override { manager = SND::SoundManager::GetInstance(); }
    void TearDown() override
    {
        manager->Shutdown();
        SND::SoundManager::ReleaseInstance();
    }

    SND::SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, GroupOfOneVoiceStealsOnlyWhenAskedTo)
{
    SND::EmitterGroup group("Voices");
    SND::Emitter* const first = group.GetFreeEmitter(false);
    ASSERT_NE(first, nullptr);
    SND::AbstractSound sound("Click");
    first->SetBuffer(&sound);
    first->Play();
    EXPECT_EQ(group.GetFreeEmitter(false), nullptr);
    EXPECT_EQ(group.GetFreeEmitter(true), first);
    first->Stop();
    EXPECT_EQ(group.GetFreeEmitter(false), first);
    EXPECT_EQ(group.GetEmitterCount(), 1u);

    // Reserved voices are not handed out while idle, but a full group still steals them.
    first->Reserve();
    EXPECT_EQ(group.GetFreeEmitter(false), nullptr);
    EXPECT_EQ(group.GetFreeEmitter(true), first);
}

TEST_F(SoundManagerTest, UnlimitedGroupGrowsAndTheOldestVoiceIsStolen)
{
    SND::AbstractSound sound("Step");
    SND::EmitterGroup unlimited("Steps");
    unlimited.SetMaxSounds(0);
    for (int i = 0; i < 3; ++i) {
        SND::Emitter* const emitter = unlimited.GetFreeEmitter(false);
        ASSERT_NE(emitter, nullptr);
        emitter->SetBuffer(&sound);
        emitter->Play();
    }
    EXPECT_EQ(unlimited.GetEmitterCount(), 3u);

    SND::EmitterGroup limited("Steps");
    limited.SetMaxSounds(3);
    SND::Emitter* played[3];
    for (SND::Emitter*& emitter : played) {
        emitter = limited.GetFreeEmitter(false);
        emitter->SetBuffer(&sound);
        emitter->Play();
    }
    played[0]->Play();
    EXPECT_EQ(limited.GetFreeEmitter(false), nullptr);
    EXPECT_EQ(limited.GetFreeEmitter(true), played[1]);
    limited.SetMaxSounds(2);
    EXPECT_EQ(limited.GetEmitterCount(), 2u);
}

TEST_F(SoundManagerTest, NamedStopsOnlyTheEmittersOfThatSound)
{
    ASSERT_TRUE(manager->LoadSoundDefinitions(kData + "/Sounds.xml"));
    manager->GetOrCreateGroup("Generic2DSource")->SetMaxSounds(0);
    manager->PlayOnGroup("Generic2DSource", "Click");
    manager->PlayOnGroup("Generic2DSource", "Theme");
    SND::EmitterGroup& group = *manager->GetOrCreateGroup("Generic2DSource");
    ASSERT_EQ(group.GetEmitterCount(), 2u);
    group.StopSound("click");
    EXPECT_TRUE(group.GetEmitters()[0]->IsPlaying()) << "names compare exactly";
    group.StopSound("Click");
    EXPECT_TRUE(group.GetEmitters()[0]->IsStopped());
    EXPECT_TRUE(group.GetEmitters()[1]->IsPlaying());
    group.StopAll();
    EXPECT_TRUE(group.GetEmitters()[1]->IsStopped());
    EXPECT_EQ(group.GetStopCount(), 1u);
}

TEST_F(SoundManagerTest, DefinitionsAndGroupsComeFromEveryResourceOfTheFile)
{
    TST::LogCapture capture;
    ASSERT_TRUE(manager->LoadSoundDefinitions(kData + "/Sounds.xml"));
    EXPECT_EQ(manager->GetSoundNameList(), (std::vector<std::string>{"Click", "Theme"}));
    EXPECT_TRUE(capture.Contains("Registering an already existing sound property Click", "ERROR"));
    EXPECT_NE(manager->FindGroup("Generic2DSource"), nullptr);
    ASSERT_NE(manager->FindGroup("BackMusicSource"), nullptr);
    EXPECT_EQ(manager->FindGroup("Generic2DSource")->GetCategory(), "undefined");
    EXPECT_TRUE(manager->FindGroup("BackMusicSource")->IsMusic());
    manager->SetMusicVolume(0.25f);
    manager->SetSoundVolume(0.5f);
    EXPECT_FLOAT_EQ(manager->FindGroup("BackMusicSource")->GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(manager->FindGroup("Generic2DSource")->GetVolume(), 0.5f);

    capture.Clear();
    manager->LogState();
    EXPECT_TRUE(capture.Contains("  - Emitter group: BackMusicSource (0/1 emitters - category: music)")) << capture.Dump();
    EXPECT_TRUE(capture.Contains("Sound Engine - No device"));

    SND::AbstractSound* const click = manager->Get("Click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(manager->Get("Click"), click);
    EXPECT_EQ(manager->Get("Missing"), nullptr);
    EXPECT_EQ(manager->GetSoundOrNull("Missing"), manager->GetNullSound());

    // An unknown sound plays silence: the voice stays idle.
    SND::Emitter* const emitter = manager->GetEmitter("Generic2DSource", true);
    emitter->PlaySound("Missing");
    EXPECT_TRUE(emitter->IsIdle());
    EXPECT_EQ(emitter->GetPlayCount(), 1u);

    // Loaded sounds answer whatever the case; new ones only under their name.
    EXPECT_EQ(manager->Get("CLICK"), click);
    EXPECT_EQ(manager->Get("theme"), nullptr);
    manager->EnableSoundLoading(false);
    EXPECT_EQ(manager->Get("Theme"), nullptr);
    EXPECT_EQ(manager->GetSoundOrNull("Theme"), manager->GetNullSound());
    EXPECT_EQ(manager->Get("Click"), click);
    manager->EnableSoundLoading(true);
    EXPECT_NE(manager->Get("Theme"), nullptr);

    manager->DestroyEmitters();
    manager->DeleteAllSoundProperties();
    EXPECT_TRUE(manager->GetGroups().empty());
    EXPECT_FALSE(manager->HasSoundProperties("Click"));
}

TEST_F(SoundManagerTest, ReferencesPreloadAtRegistration)
{
    manager->ForceSoundReferences(true);
    manager->AddSoundProperties("Boom");
    EXPECT_TRUE(manager->IsReferenced("Boom"));
    SND::AbstractSound* const boom = manager->Get("Boom");
    ASSERT_NE(boom, nullptr);
    manager->ForceSoundReferences(false);
    EXPECT_FALSE(manager->IsReferenced("Boom"));
    EXPECT_EQ(manager->Get("boom"), boom) << "the cache keeps it";
    manager->AddSoundProperties("Quiet");
    EXPECT_FALSE(manager->IsReferenced("Quiet"));
}

TEST_F(SoundManagerTest, DestroyedEmittersStayInactiveForTheirHolders)
{
    SND::AbstractSound sound("Wind");
    SND::EmitterGroup* const group = manager->GetOrCreateGroup("Ambience");
    group->SetMaxSounds(0);
    SND::Emitter* const held = manager->GetEmitter("Ambience", false);
    SND::Emitter* const trimmed = manager->GetEmitter("Ambience", false);
    for (SND::Emitter* emitter : {held, trimmed}) {
        emitter->SetBuffer(&sound);
        emitter->Play();
    }
    group->SetMaxSounds(1);
    EXPECT_EQ(group->GetEmitterCount(), 1u);
    EXPECT_EQ(manager->CountEmitters(), 1u);
    EXPECT_FALSE(manager->AreAllEmittersIdle());
    EXPECT_EQ(manager->FindFreeEmitter("Ambience"), held);
    EXPECT_EQ(manager->FindFreeEmitter("Nowhere"), nullptr);
    EXPECT_EQ(manager->FindGroup("Nowhere"), nullptr);
    manager->DestroyEmitters();
    EXPECT_TRUE(manager->AreAllEmittersIdle());
    // Both are still valid objects: detached, idle and never handed out.
    for (SND::Emitter* emitter : {held, trimmed}) {
        EXPECT_EQ(emitter->GetGroup(), nullptr);
        EXPECT_EQ(emitter->GetSound(), nullptr);
        EXPECT_TRUE(emitter->IsIdle());
        EXPECT_FALSE(emitter->IsAvailable());
        emitter->Play();
        EXPECT_FALSE(emitter->IsPlaying());
    }
}

TEST_F(SoundManagerTest, SwitchedOffCategoryIgnoresPlayAndStop)
{
    SND::AbstractSound sound("Song");
    manager->GetOrCreateGroup("Music")->SetCategory("music");
    SND::Emitter* const music = manager->GetEmitter("Music", false);
    SND::Emitter* const effect = manager->GetEmitter("Effects", false);
    for (SND::Emitter* emitter : {music, effect})
        emitter->SetBuffer(&sound);
    effect->Play();
    manager->ForceMusicOff();
    music->Play();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(effect->IsStopped()); // the music stop reaches every group
    manager->ResetSettings();
    music->Play();
    manager->EnableSound(false);
    effect->Play();
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(effect->IsPlaying());
    // A voice whose group turns into a switched-off category keeps playing
    // through a stop.
    manager->EnableSound(true);
    manager->FindGroup("Effects")->SetCategory("music");
    effect->Play();
    manager->EnableSound(false);
    manager->FindGroup("Effects")->SetCategory("undefined");
    effect->Stop();
    EXPECT_TRUE(effect->IsPlaying());
}

TEST_F(SoundManagerTest, MissingOrBrokenFileIsLoggedAndSkipped)
{
    for (const std::string file : {"/Absent.xml", "/Truncated.xml"}) {
        SCOPED_TRACE(file);
        TST::LogCapture capture;
        EXPECT_FALSE(manager->LoadSoundDefinitions(kData + file));
        EXPECT_TRUE(capture.Contains("The file does not exist or is corrupt : " + kData + file, "WARN"));
    }
    EXPECT_TRUE(manager->GetSoundNameList().empty());
    EXPECT_TRUE(manager->GetLoadedDefinitionFiles().empty());
}

class EmitterLuaTest : public SoundManagerTest
{
protected:
    void SetUp() override
    {
        SoundManagerTest::SetUp();
        state = LUA::CreateGlobalState();
        ASSERT_TRUE(manager->LoadSoundDefinitions(kData + "/Sounds.xml"));
        manager->GetOrCreateGroup("Ambience")->SetVolume(0.8f);
        emitter = manager->GetEmitter("Ambience", false);
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("voice");
        emitter->RegisterLuaMethods(table);
    }
    void TearDown() override
    {
        LUA::DestroyGlobalState();
        SoundManagerTest::TearDown();
    }

    void Run(const std::string& code) { ASSERT_EQ(Error(code), "") << code; }
    std::string Error(const std::string& code)
    {
        const std::string guarded = "ok, message = pcall(function() " + code + " end)";
        EXPECT_EQ(state->DoString(guarded.c_str()), 0);
        return state->GetGlobals()["ok"].GetBoolean() ? std::string() : state->GetGlobals()["message"].ToString();
    }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobals()[name]; }

    LuaPlus::LuaState* state = nullptr;
    SND::Emitter* emitter = nullptr;
};

TEST_F(EmitterLuaTest, MethodsDriveTheEmitter)
{
    Run("noSound = voice:GetSound()\n"
        "voice:SetSound('Click') voice:Play()\n"
        "playing = voice:IsPlaying()\n"
        "voice:SetVolume(0.5)\n"
        "volume, raw = voice:GetVolume(), voice:GetRawVolume()\n"
        "name = voice:GetSound():GetName()\n"
        "voice:Pause() paused = voice:IsPaused()\n"
        "voice:Stop() stopped = voice:IsStopped()\n"
        "voice:SetPos({1, 2, 3})");
    EXPECT_TRUE(Global("noSound").IsNil());
    EXPECT_TRUE(Global("playing").GetBoolean());
    EXPECT_FLOAT_EQ(Global("volume").GetFloat(), 0.4f);
    EXPECT_FLOAT_EQ(Global("raw").GetFloat(), 0.5f);
    EXPECT_EQ(Global("name").ToString(), "Click");
    EXPECT_TRUE(Global("paused").GetBoolean());
    EXPECT_TRUE(Global("stopped").GetBoolean());
    EXPECT_FLOAT_EQ(emitter->GetPosition().y, 2.0f);
    EXPECT_EQ(emitter->GetPlayCount(), 1u);

    EXPECT_NE(Error("voice.SetVolume(voice, 'loud')").find("bad argument #2 to 'SetVolume'"), std::string::npos);
    EXPECT_NE(Error("voice.SetSound(voice, 3)").find("bad argument #2"), std::string::npos);
}

class ManagerLuaTest : public EmitterLuaTest
{
protected:
    void SetUp() override
    {
        EmitterLuaTest::SetUp();
        manager->RegisterLuaMethods(state);
    }
};

TEST_F(ManagerLuaTest, SwitchesAndVolumes)
{
    Run("SND:SetVolume(0.5) SND:SetSoundVolume(0.25) SND:EnableMusic(false)\n"
        "volume, sounds, music = SND:GetVolume(), SND:GetSoundVolume(), SND:IsMusicEnable()\n"
        "SND:SetBackgroundPlayEnabled(false) background = SND:IsBackgroundPlayEnabled()\n"
        "infos = SND:GetDeviceInfos()");
    EXPECT_FLOAT_EQ(Global("volume").GetFloat(), 0.5f);
    EXPECT_FLOAT_EQ(Global("sounds").GetFloat(), 0.25f);
    EXPECT_FLOAT_EQ(manager->FindGroup("Ambience")->GetVolume(), 0.25f);
    EXPECT_FALSE(Global("music").GetBoolean());
    EXPECT_FALSE(Global("background").GetBoolean());
    EXPECT_EQ(Global("infos").ToString(), "none"); // no device opened here
    EXPECT_NE(Error("SND:SetVolume('loud')").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("SND:EnableMusic(1)").find("bad argument"), std::string::npos);
}

TEST_F(ManagerLuaTest, GetEmitterCreatesTheGroupAndStealsOnlyForTrue)
{
    manager->GetOrCreateGroup("GUI::Source");
    manager->DestroyEmitters();
    Run("first = SND:GetEmitter('GUI::Source')");
    ASSERT_NE(manager->FindGroup("GUI::Source"), nullptr);
    SND::Emitter* const voice = manager->FindGroup("GUI::Source")->GetEmitters().front().get();
    voice->SetSoundByName("Click");
    voice->Play();
    // One voice, busy: only a true steal takes it.
    Run("busy = SND:GetEmitter('GUI::Source', 1) stolen = SND:GetEmitter('GUI::Source', true)\n"
        "again = SND:GetEmitter(42)");
    EXPECT_TRUE(Global("first").IsTable());
    EXPECT_TRUE(Global("busy").IsNil());
    EXPECT_TRUE(Global("stolen").IsTable());
    EXPECT_NE(manager->FindGroup("42"), nullptr);
    EXPECT_NE(Error("SND:GetEmitter({})").find("bad argument"), std::string::npos);
}

TEST_F(ManagerLuaTest, CreateSoundRegistersNewNamesOnly)
{
    const std::vector<std::string> before = manager->GetSoundNameList();
    Run("SND:CreateSound({name = 'Zap', path = 'zap.wav', fade = 2, fadeout = 1})\n"
        "SND:CreateSound({path = 'nameless.wav'}) SND:CreateSound({name = ''})\n"
        "SND:CreateSoundBuffer({name = 'Click'}) SND:CreateSound({name = 'alpha'})\n"
        "names = SND:GetSoundNameList()");
    std::vector<std::string> expected = before;
    expected.push_back("Zap");
    expected.push_back("alpha");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(manager->GetSoundNameList(), expected);
    LuaPlus::LuaObject names = Global("names");
    ASSERT_TRUE(names.IsTable());
    EXPECT_EQ(names[1].ToString(), expected.front());
    EXPECT_NE(Error("SND:CreateSound('Zap')").find("bad argument"), std::string::npos);
}

TEST_F(ManagerLuaTest, TableOutlivingTheManagerRaises)
{
    Run("held = SND");
    manager->Shutdown();
    EXPECT_NE(Error("held:SetVolume(0.5)"), "");
}

} // namespace
