// The manager over a real OpenAL device: OpenAL Soft's null output, so no
// sound card is needed.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include "library/dev/src/snd/SoundDevice.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

// Fixture that gets the manager but opens no device, because how the device is opened is what many
// of these tests are about. Each test that needs one calls CreateDevice or OpenNullDevice itself.
class SoundDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The 0 keeps a value that is already set, so a driver chosen outside the program wins.
        setenv("ALSOFT_DRIVERS", "null", 0);
        manager = SND::SoundManager::GetInstance();
    }
    void TearDown() override
    {
        manager->Shutdown();
        SND::SoundManager::ReleaseInstance();
    }

    static float ListenerGain()
    {
        // A listener's gain cannot be negative, so a -1 that comes back shows that OpenAL stored
        // nothing, and it cannot be taken for the muted 0.
        ALfloat gain = -1.0f;
        alGetListenerf(AL_GAIN, &gain);
        return gain;
    }

    SND::SoundManager* manager = nullptr;
};

} // namespace

// The match is exact: "Default" and "default" lead to different devices. "x" is replaced by the
// software device, while a name such as "loopback" goes through unchanged.
TEST_F(SoundDeviceTest, DeviceNameTable)
{
    const struct
    {
        const char* given;
        const char* opened;
    } cases[] = {
        {"Default", ""},          {"", "Generic Software"},     {"default", "Generic Software"},
        {"x", "Generic Software"}, {"MMSYSTEM", "MMSYSTEM"},     {"loopback", "loopback"},
        {"Wave File Writer", "Wave File Writer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SND::SoundManager::ChooseDeviceName(c.given), c.opened) << c.given;
}

TEST_F(SoundDeviceTest, OpensOnceAndReportsTheDevice)
{
    TST::LogCapture log;
    manager->CreateDevice("x", nullptr);
    EXPECT_TRUE(log.Contains("Opening sound device Generic Software")) << log.Dump();
    ASSERT_TRUE(manager->HasContext());
    SND::SoundDevice* const device = manager->GetDevice();
    EXPECT_TRUE(log.Contains("Current sound device: " + device->GetName())) << log.Dump();
    EXPECT_GT(device->monoSources, 0);
    EXPECT_NE(manager->GetDeviceInfos(), "none");
    EXPECT_NE(manager->GetDeviceInfos().find(" - sources: "), std::string::npos);

    // Cleared so that the count below covers the second CreateDevice alone. That call names
    // another device, yet the one already open has to stay.
    log.Clear();
    SND::AbstractSound* const firstNull = manager->GetNullSound();
    manager->CreateDevice("Default", nullptr);
    EXPECT_EQ(manager->GetDevice(), device);
    EXPECT_EQ(log.Count("Opening default sound device"), 0);
    // Only the null sound is renewed; holders of the old one keep it.
    EXPECT_NE(manager->GetNullSound(), firstNull);
    EXPECT_TRUE(firstNull->IsEmpty());
}

TEST_F(SoundDeviceTest, DefaultDeviceAndLoopback)
{
    {
        TST::LogCapture log;
        manager->CreateDevice("Default", nullptr);
        EXPECT_TRUE(log.Contains("Opening default sound device")) << log.Dump();
        EXPECT_TRUE(manager->HasContext());
    }
    // An open device is kept by later CreateDevice calls, so a second kind of device needs a new
    // manager. The fixture's steps are run by hand for that, and GoogleTest's own TearDown then
    // releases the second manager.
    TearDown();
    SetUp();
    manager->CreateDevice("loopback", nullptr);
    ASSERT_TRUE(manager->HasContext());
    EXPECT_EQ(manager->GetDevice()->frequency, 44100);
}

TEST_F(SoundDeviceTest, SoundAndMusicForcedOffOpenNoDevice)
{
    // Sound alone forced off: the music still needs the device.
    manager->ForceSoundOff();
    manager->CreateDevice("", nullptr);
    EXPECT_TRUE(manager->HasContext());
    TearDown();
    SetUp();

    // The capture starts after the first half, which did open a device and would otherwise leave
    // its "Opening" message in the log.
    TST::LogCapture log;
    manager->ForceSoundOff();
    manager->ForceMusicOff();
    manager->CreateDevice("", nullptr);
    EXPECT_EQ(manager->GetDevice(), nullptr);
    EXPECT_FALSE(manager->HasContext());
    // Asks OpenAL directly, which also shows that the context of the first half is gone.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_TRUE(manager->GetAvailableDevices().empty());
    for (const TST::LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.message.find("Opening"), std::string::npos) << entry.message;
    EXPECT_TRUE(log.Contains("Sound and music are off: no sound device opened")) << log.Dump();
    EXPECT_EQ(manager->GetDeviceInfos(), "none");
    // Lookups still answer with the null sound.
    ASSERT_NE(manager->GetNullSound(), nullptr);
    EXPECT_TRUE(manager->GetNullSound()->IsEmpty());
}

// A device that does not open says which one and what OpenAL answered.
TEST_F(SoundDeviceTest, AFailedOpenNamesTheDeviceAndTheError)
{
    TST::LogCapture log;
    // A device used on its own, without the manager, so that the result of Open and the logged
    // error can be checked directly.
    SND::SoundDevice device("No Such Device");
    EXPECT_FALSE(device.Open());
    EXPECT_TRUE(log.Contains("Cannot open the No Such Device device: Invalid Device (ALC error 0xA001)", "ERROR"))
        << log.Dump();
}

// Has no fixture, so that the manager is created in the child only, after the driver list has been
// set.
TEST(SoundDeviceChildTest, NoBackendKeepsTheChosenName)
{
    // OpenAL reads its driver list once per process: a child run of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The "threadsafe" style starts the test program again for this statement, where a plain fork
    // would inherit the OpenAL state of the parent. Checks made in the child do not reach the
    // parent, so the outcome travels as the exit code: 0 when all of them hold. std::_Exit leaves
    // without running static destructors.
    ASSERT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
            SND::SoundManager* const alone = SND::SoundManager::GetInstance();
            TST::LogCapture log;
            alone->CreateDevice("", nullptr);
            const bool ok = log.Contains("Can't create OpenAL device Generic Software")
                         && alone->GetDeviceName() == "Generic Software" && alone->GetDeviceInfos() == "none"
                         && !alone->HasContext();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SoundDeviceTest, ListenerGainFollowsVolumeAndFocus)
{
    manager->CreateDevice("", nullptr);
    ASSERT_TRUE(manager->HasContext());
    // With background play off, losing the focus has to mute the listener even though the game
    // keeps running.
    manager->SetBackgroundPlayEnabled(false);
    manager->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(ListenerGain(), 0.5f);
    manager->ApplyWindowFocus(true, false); // keeps running, focus lost
    EXPECT_FLOAT_EQ(ListenerGain(), 0.0f);
    // The gain comes back to 0.5 without another SetVolume: muting touches the listener and leaves
    // the stored volume alone.
    manager->ApplyWindowFocus(true, true);
    EXPECT_FLOAT_EQ(ListenerGain(), 0.5f);

    // The same loss of focus as above, now with background play allowed, leaves the gain as it is.
    manager->SetBackgroundPlayEnabled(true);
    manager->ApplyWindowFocus(true, false);
    EXPECT_FLOAT_EQ(ListenerGain(), 0.5f);
    EXPECT_FLOAT_EQ(manager->GetVolume(), 0.5f);
}

TEST_F(SoundDeviceTest, InactiveWindowPausesPlayingEmittersUntilItRuns)
{
    SND::Testing::OpenNullDevice(*manager);
    SND::Emitter* const emitter = manager->GetEmitter("Ambience", false);
    emitter->SetBuffer(new SND::Testing::SilentBuffer);
    emitter->Play();
    // The first argument says whether the game runs. When it is false the emitter is paused, not
    // just muted, and marked as paused for focus, which tells this pause from one made by Pause.
    // Running again resumes it and clears the mark.
    manager->ApplyWindowFocus(false, false);
    EXPECT_TRUE(emitter->IsPaused());
    EXPECT_TRUE(emitter->IsPausedForFocus());
    manager->ApplyWindowFocus(true, true);
    EXPECT_TRUE(emitter->IsPlaying());
    EXPECT_FALSE(emitter->IsPausedForFocus());
}

TEST_F(SoundDeviceTest, SwitchesAndStops)
{
    SND::Testing::OpenNullDevice(*manager);
    SND::Testing::SilentBuffer* const sound = new SND::Testing::SilentBuffer;
    // The category is what sets this group apart: StopAllSounds spares the music and stops the
    // effects.
    manager->GetOrCreateGroup("Music")->SetCategory("music");
    SND::Emitter* const music = manager->GetEmitter("Music", false);
    SND::Emitter* const effect = manager->GetEmitter("Effects", false);
    for (SND::Emitter* emitter : {music, effect}) {
        emitter->SetBuffer(sound);
        emitter->Play();
    }
    manager->StopAllSounds();
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(effect->IsStopped());

    // StopAllSounds has stopped the effect, so it is started again; otherwise its stop by
    // EnableMusic could not be seen.
    effect->Play();
    manager->EnableMusic(false);
    EXPECT_TRUE(music->IsStopped());
    EXPECT_TRUE(effect->IsStopped()); // the music stop reaches every group

    // Forcing the music off outranks EnableMusic(true), and ResetSettings lifts it.
    manager->ForceMusicOff();
    manager->EnableMusic(true);
    EXPECT_FALSE(manager->IsMusicEnable());
    manager->ResetSettings();
    EXPECT_TRUE(manager->IsMusicEnable());
}

// Four calls leave three roots, the latest in front. Roots are compared as text: "../Shared" and
// "../Shared/" stand side by side, and removing the first leaves the second.
TEST_F(SoundDeviceTest, SearchRootsInsertAtTheFront)
{
    manager->AddSearchRoot("../Shared");
    manager->AddSearchRoot("");
    manager->AddSearchRoot(".");
    manager->AddSearchRoot("../Shared/");
    EXPECT_EQ(manager->GetSearchRoots(), (std::vector<std::string>{"../Shared/", ".", "../Shared"}));
    manager->RemoveSearchRoot("../Shared");
    EXPECT_EQ(manager->GetSearchRoots(), (std::vector<std::string>{"../Shared/", "."}));
}

// CTest names OpenAL's null output; a test program run by hand without it
// gets the same from its main instead of a sound card it may not have.
TEST(SoundTestMainTest, AProgramRunByHandChoosesTheNullOutput)
{
    // This test runs twice. The outer run starts the same program again with ALSOFT_DRIVERS
    // removed and this variable set; the inner run takes this branch, checks what its main has
    // chosen and returns before it could start yet another one.
    if (std::getenv("LUMEN_RUN_BY_HAND")) {
        const char* const drivers = std::getenv("ALSOFT_DRIVERS");
        ASSERT_NE(drivers, nullptr);
        EXPECT_STREQ(drivers, "null");
        return;
    }
    // On Linux this link leads to the running program, whatever the working directory or the name
    // it was started by.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The filter keeps the inner run to this suite. Its failures come back as an exit status other
    // than 0.
    const TST::CommandRun run = TST::RunCommand("env -u ALSOFT_DRIVERS LUMEN_RUN_BY_HAND=1 '" + self +
                                                "' --gtest_filter=SoundTestMainTest.* 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
}
