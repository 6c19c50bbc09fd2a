#include "gaf/SndInitializer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gaf/StandardComponents.h"
#include "snd/SoundManager.h"
#include "support/TestInitializer.h"
#include "sys/MultiFileSystem.h"
#include "sys/SystemInit.h"
#include "testsupport/TempDir.h"

using GAFTest::TestInitializer;

namespace {

class SndInitializerTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(SYS::Initialize()); }

    void TearDown() override
    {
        if (initializer)
            initializer->ReleaseComponents();
        SYS::MultiFileSystem::Instance().Reset();
    }

    // Configuration then sound, from `config` in a fresh data directory.
    SND::SoundManager& Start(const std::string& config, const std::vector<std::string>& arguments,
                             const std::function<void(GAF::SndInitializer&)>& scripts = nullptr)
    {
        dir.WriteFile("brisk.cfg", config);
        TST::ScopedCurrentDir inside(dir.Path());
        initializer = std::make_unique<TestInitializer>(arguments);
        if (scripts)
            scripts(initializer->GetSoundComponent());
        initializer->registerHook = [](TestInitializer& self) {
            self.RegisterComponent(new GAF::ConfigFileInitializer);
            self.RegisterComponent(&self.GetSoundComponent());
        };
        EXPECT_TRUE(initializer->Start());
        return *SND::SoundManager::PeekInstance();
    }

    TST::TempDir dir;
    std::unique_ptr<TestInitializer> initializer;
};

} // namespace

TEST_F(SndInitializerTest, ConfiguredDeviceOrWaveOutput)
{
    EXPECT_EQ(Start("[General]\nSoundDevice=\"USB Headset\"\n", {"brisk"}).GetDeviceName(), "USB Headset");
    initializer->ReleaseComponents();
    EXPECT_EQ(SND::SoundManager::PeekInstance(), nullptr);
    EXPECT_EQ(Start("[General]\nSoundDevice=\"USB Headset\"\n", {"brisk", "--waveout"}).GetDeviceName(), "MMSYSTEM");
    initializer->ReleaseComponents();
    EXPECT_EQ(Start("[General]\n", {"brisk"}).GetDeviceName(), "");
}

TEST_F(SndInitializerTest, NoSoundLeavesTheMusicPlaying)
{
    // A music group and a sound group exist before the component starts.
    SND::SoundManager* const early = SND::SoundManager::GetInstance();
    early->GetGroup("music");
    early->GetGroup("ambience");
    SND::SoundManager& manager = Start("[General]\n", {"brisk", "--nosound"});
    EXPECT_TRUE(manager.IsSoundDisabled());
    EXPECT_FALSE(manager.IsMusicDisabled());
    EXPECT_EQ(manager.GetGroup("ambience").GetStopCount(), 1u);
    EXPECT_EQ(manager.GetGroup("music").GetStopCount(), 0u);
    EXPECT_EQ(manager.GetReferenceCount(), 2);
    initializer->ReleaseComponents();
    SND::SoundManager::ReleaseInstance();
    initializer.reset();
}

TEST_F(SndInitializerTest, SettingsOfStartupScriptsReachTheManager)
{
    SND::SoundManager& manager = Start("[General]\n", {"brisk", "--nomusic"}, [](GAF::SndInitializer& sound) {
        sound.SetGeneralVolume(0.5f);
        sound.SetMusicVolume(0.25f);
        sound.SetSoundVolume(0.75f);
        sound.EnableSound(false);
        sound.SetBackgroundPlayEnabled(false);
    });
    EXPECT_TRUE(manager.IsMusicDisabled());
    EXPECT_FALSE(manager.IsSoundEnabled());
    EXPECT_TRUE(manager.IsMusicEnabled());
    EXPECT_FALSE(manager.GetPlayInBackground());
    EXPECT_FLOAT_EQ(manager.GetGeneralVolume(), 0.5f);
    EXPECT_FLOAT_EQ(manager.GetListenerGain(), 0.5f * manager.GetGainFactor());
    EXPECT_FLOAT_EQ(manager.GetGroup("music").GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(manager.GetGroup("ambience").GetVolume(), 0.75f);
}

TEST_F(SndInitializerTest, SoundRoots)
{
    EXPECT_EQ(Start("[General]\n", {"brisk"}).GetRootDirectories(), (std::vector<std::string>{"."}));
    initializer->ReleaseComponents();
    EXPECT_EQ(Start("[GamePaths]\nExternalRoot=\"../Shared\"\n", {"brisk"}).GetRootDirectories(),
              (std::vector<std::string>{"../Shared", "."}));
}

TEST_F(SndInitializerTest, ReleaseWithoutStartDropsNoReference)
{
    SND::SoundManager* const held = SND::SoundManager::GetInstance();
    GAF::SndInitializer never;
    never.Release();
    EXPECT_EQ(SND::SoundManager::PeekInstance(), held);
    EXPECT_EQ(held->GetReferenceCount(), 1);
    SND::SoundManager::ReleaseInstance();
}
