/*
 * Tests the component that opens the sound device and applies command line, configuration and
 * script settings to the shared SoundManager. Start writes a configuration, lets a test preset the
 * sound component, and then starts configuration and sound in that order. The manager is counted
 * by reference and shared by the process, so TearDown releases the component's hold on it, and
 * tests that take a reference themselves give it back.
 */
#include "library/dev/src/gaf/SndInitializer.h"

#include <memory>
#include <string>
#include <vector>

#include <AL/al.h>
#include <gtest/gtest.h>

#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

using GAFTest::TestInitializer;

namespace {

class SndInitializerTest : public testing::Test
{
protected:
    // The final 0 passed to setenv keeps a driver choice already present in the environment. The
    // variable has to be set before OpenAL is first used.
    void SetUp() override
    {
        // No sound card here: OpenAL's null output stands for the device.
        setenv("ALSOFT_DRIVERS", "null", 0);
        ASSERT_TRUE(SYS::Initialize());
    }

    void TearDown() override
    {
        if (initializer)
            initializer->ReleaseComponents();
        // The file system is one instance for the process, so what a test set up in it would
        // otherwise reach the next one.
        SYS::MultiFileSystem::Instance().Reset();
    }

    // Configuration then sound, from `config` in a fresh data directory.
    SND::SoundManager& Start(const std::string& config, const std::vector<std::string>& arguments,
                             const std::function<void(GAF::SndInitializer&)>& scripts = nullptr)
    {
        dir.WriteFile("brisk.cfg", config);
        // The configuration is looked up relative to the current directory, so the change must
        // come before the initializer starts.
        TST::ScopedCurrentDir inside(dir.Path());
        initializer = std::make_unique<TestInitializer>(arguments);
        // Runs before the component starts, when its settings can only be stored for later.
        if (scripts)
            scripts(initializer->GetSoundComponent());
        initializer->registerHook = [](TestInitializer& self) {
            // Registered ahead of the sound component, which reads its device and roots from the
            // configuration.
            self.RegisterComponent(new GAF::ConfigFileInitializer);
            // This component is a part of the initializer and is passed by address, unlike the one
            // created with new above.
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
    // A configured name that is not in the device table opens the software
    // device; "waveout" wins over the configuration.
    const struct
    {
        const char* config;
        std::vector<std::string> arguments;
        const char* opening;
    } cases[] = {
        {"[General]\nSoundDevice=\"USB Headset\"\n", {"brisk"}, "Opening sound device Generic Software"},
        {"[General]\nSoundDevice=\"USB Headset\"\n", {"brisk", "--waveout"}, "Opening sound device MMSYSTEM"},
        {"[General]\nSoundDevice=\"Default\"\n", {"brisk"}, "Opening default sound device"},
    };
    for (const auto& c : cases) {
        TST::LogCapture log;
        SND::SoundManager& manager = Start(c.config, c.arguments);
        // Case by case, the log shows which branch chose the device; a context alone would look
        // the same for all three.
        EXPECT_TRUE(log.Contains(c.opening)) << c.opening << "\n" << log.Dump();
        EXPECT_TRUE(manager.HasContext());
        // Each round has to let go of the manager before the next Start replaces the initializer.
        initializer->ReleaseComponents();
    }
}

TEST_F(SndInitializerTest, NoSoundLeavesTheMusicPlaying)
{
    // A music group and a sound group exist before the component starts.
    SND::SoundManager* const early = SND::SoundManager::GetInstance();
    SND::Testing::OpenNullDevice(*early);
    SND::Testing::AddSilentSound(*early, "Wind");
    // The category is what marks this group as music; "ambience" is given none and is treated as
    // sound.
    early->GetOrCreateGroup("music")->SetCategory("music");
    SND::Emitter* const music = early->GetEmitter("music", false);
    SND::Emitter* const ambience = early->GetEmitter("ambience", false);
    for (SND::Emitter* emitter : {music, ambience}) {
        emitter->SetSoundByName("Wind");
        emitter->Play();
    }
    SND::SoundManager& manager = Start("[General]\n", {"brisk", "--nosound"});
    EXPECT_TRUE(manager.IsSoundForcedOff());
    EXPECT_FALSE(manager.IsMusicForcedOff());
    // --nosound also stops an emitter that was already playing when the component started.
    EXPECT_TRUE(ambience->IsStopped());
    EXPECT_TRUE(music->IsPlaying());
    // One reference is the test's own from GetInstance, the other the component's.
    EXPECT_EQ(manager.GetReferenceCount(), 2);
    initializer->ReleaseComponents();
    SND::SoundManager::ReleaseInstance();
    // Leaves null behind, so that TearDown does not release the components a second time.
    initializer.reset();
}

TEST_F(SndInitializerTest, SettingsOfStartupScriptsReachTheManager)
{
    // The values are set while the component has not started yet, and Start must carry them over
    // to the manager.
    SND::SoundManager& manager = Start("[General]\n", {"brisk", "--nomusic"}, [](GAF::SndInitializer& sound) {
        sound.SetGeneralVolume(0.5f);
        sound.SetMusicVolume(0.25f);
        sound.SetSoundVolume(0.75f);
        sound.EnableSound(false);
        sound.SetBackgroundPlayEnabled(false);
    });
    EXPECT_TRUE(manager.IsMusicForcedOff());
    EXPECT_FALSE(manager.IsMusicEnable());
    EXPECT_FALSE(manager.IsSoundEnable());
    EXPECT_FALSE(manager.IsBackgroundPlayEnabled());
    EXPECT_FLOAT_EQ(manager.GetVolume(), 0.5f);
    ALfloat gain = 0.0f;
    // Asks OpenAL itself, which shows that the general volume went beyond the manager's own field.
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.5f);
    EXPECT_FLOAT_EQ(manager.GetMusicVolume(), 0.25f);
    // The sound volume also applies to a group that is first requested after the start.
    EXPECT_FLOAT_EQ(manager.GetOrCreateGroup("ambience")->GetVolume(), 0.75f);
}

TEST_F(SndInitializerTest, SoundRoots)
{
    EXPECT_EQ(Start("[General]\n", {"brisk"}).GetSearchRoots(), (std::vector<std::string>{"."}));
    initializer->ReleaseComponents();
    // The external root is added behind ".", not in place of it.
    EXPECT_EQ(Start("[GamePaths]\nExternalRoot=\"../Shared\"\n", {"brisk"}).GetSearchRoots(),
              (std::vector<std::string>{".", "../Shared"}));
}

TEST_F(SndInitializerTest, ReleaseWithoutStartDropsNoReference)
{
    SND::SoundManager* const held = SND::SoundManager::GetInstance();
    GAF::SndInitializer never;
    // Release must drop only a reference that the component took. Here it took none, so the count
    // stays at 1 and the test's own reference keeps the manager alive.
    never.Release();
    EXPECT_EQ(SND::SoundManager::PeekInstance(), held);
    EXPECT_EQ(held->GetReferenceCount(), 1);
    SND::SoundManager::ReleaseInstance();
}
