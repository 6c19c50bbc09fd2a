// Emitters on real OpenAL sources (the null output), their groups, fades
// driven by stream-thread passes run by hand, attenuation and the listener.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <AL/al.h>
#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Timer.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace {

// The game time that plays stamp, set by hand.
class GameClock : public SYS::TimeSource
{
public:
    // Plays made while a GameClock exists are stamped from its own time, which starts at 0 and
    // moves through Advance.
    GameClock()
    {
        SYS::Timer::Instance().SetTimeSource(this);
        // The reset comes after the source is set, so the timer starts over from this clock's zero
        // and the stamps depend on the Advance calls alone.
        SYS::Timer::Instance().Reset();
    }
    // The clock is a local of the test, so the timer must drop its pointer before the object goes
    // away.
    ~GameClock() override { SYS::Timer::Instance().SetTimeSource(nullptr); }
    void Reset() override {}
    double GetTime() override { return now; }
    void Advance(double ms)
    {
        // The time moves before the update, because the timer reads it through GetTime. Without
        // the Update call GetTotalGameTime would still give the old value.
        now += ms;
        SYS::Timer::Instance().Update();
    }

private:
    double now = 0.0;
};

// Each test gets the sound manager with a null device and a stopped stream thread. Fades, end
// actions and stream updates then advance in Tick, on the test's own thread, which makes exact
// gains after a given number of passes possible.
class EmitterTest : public ::testing::Test
{
protected:
    // The test that reads source groups parses XML and needs this first. EmitterLuaTest inherits
    // the function, so it runs once for each of the two suites.
    static void SetUpTestSuite() { XML::Initialize(); }
    void SetUp() override
    {
        manager = SND::SoundManager::GetInstance();
        SND::Testing::OpenNullDevice(*manager);
        ASSERT_TRUE(manager->HasContext());
        // Ticks come from Tick only.
        manager->GetStreamManager().SetRunning(false);
    }
    // Shutdown comes before the release, while the instance still exists. A test that released the
    // manager itself has to put a new instance into the field for this to work on.
    void TearDown() override
    {
        manager->Shutdown();
        SND::SoundManager::ReleaseInstance();
    }

    // Runs stream passes on the calling thread. One pass moves a fade on by 0.1 s: a fade of 2
    // seconds over the full gain range goes 0.05 per pass and ends in the 20th.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            manager->GetStreamManager().RunPass();
    }
    // Reads the gain OpenAL really holds, not the value the emitter remembers. The start value of
    // -1 is outside the legal range, so a failed query, which writes nothing, can't pass for a
    // real gain.
    static float SourceGain(const SND::Emitter& emitter)
    {
        ALfloat gain = -1.0f;
        alGetSourcef(emitter.GetSource(), AL_GAIN, &gain);
        return gain;
    }
    // The same for another float property of the source, such as AL_ROLLOFF_FACTOR, again with -1
    // to show a failed query.
    static float SourceFloat(const SND::Emitter& emitter, ALenum which)
    {
        ALfloat value = -1.0f;
        alGetSourcef(emitter.GetSource(), which, &value);
        return value;
    }
    // A definition with fades, on a new emitter of its own group.
    SND::Emitter* FadedEmitter(float fadeIn, float fadeOut)
    {
        // The fade times are in seconds, and 0 means no fade in that direction. They are set
        // before the sound is attached and played. The group "Fades" holds one voice by default,
        // so a test calls this once.
        SND::Testing::SilentProperties* const properties = SND::Testing::AddSilentSound(*manager, "Faded");
        properties->SetFadeInTime(fadeIn);
        properties->SetFadeOutTime(fadeOut);
        SND::Emitter* const emitter = manager->GetEmitter("Fades", false);
        emitter->SetSoundByName("Faded");
        return emitter;
    }

    // The singleton, not owned through this pointer. It is fetched anew for each test.
    SND::SoundManager* manager = nullptr;
};

TEST_F(EmitterTest, EffectiveGainIsGroupTimesOwnTimesTheDrawnFactor)
{
    SND::Testing::SilentProperties* const properties = SND::Testing::AddSilentSound(*manager, "Half");
    // Equal ends make the random draw certain: the factor is 0.5 whatever the generator gives.
    properties->SetRanges(0.5f, 0.5f);
    manager->GetOrCreateGroup("Ambience")->SetVolume(0.8f);
    SND::Emitter* const emitter = manager->GetEmitter("Ambience", false);
    emitter->SetSoundByName("Half");
    emitter->SetGain(0.5f);
    // 0.8 from the group, 0.5 of the emitter's own and the drawn 0.5 give 0.2. GetGain leaves out
    // the group and the factor and stays at 0.5.
    EXPECT_FLOAT_EQ(SourceGain(*emitter), 0.2f);
    EXPECT_FLOAT_EQ(emitter->GetEffectiveGain(), 0.2f);
    EXPECT_FLOAT_EQ(emitter->GetGain(), 0.5f);
    // The group's volume reaches the source at once.
    manager->GetOrCreateGroup("Ambience")->SetVolume(0.4f);
    // The same product with the new group volume: 0.4 * 0.5 * 0.5 = 0.1, with no play or pass in
    // between.
    EXPECT_FLOAT_EQ(SourceGain(*emitter), 0.1f);
}

// A sound's volume range gives one random factor when it is attached. Repeated plays must keep it,
// or a voice would change its loudness with each restart.
TEST_F(EmitterTest, VolumeFactorIsDrawnAtAttachOnly)
{
    SND::Testing::SilentProperties* const properties = SND::Testing::AddSilentSound(*manager, "Varied");
    properties->SetRanges(0.5f, 1.0f);
    SND::Emitter* const emitter = manager->GetEmitter("Voices", false);
    SND::AbstractSound* const sound = manager->Get("Varied");
    std::vector<float> drawn;
    for (int i = 0; i < 8; ++i) {
        // Attaching the same sound again still draws a new factor, which is what gives the eight
        // samples.
        emitter->SetBuffer(sound);
        const float factor = emitter->GetVolumeFactor();
        EXPECT_GE(factor, 0.5f);
        EXPECT_LE(factor, 1.0f);
        emitter->Play();
        emitter->Stop();
        emitter->Play();
        EXPECT_FLOAT_EQ(emitter->GetVolumeFactor(), factor) << "plays draw nothing";
        drawn.push_back(factor);
    }
    // Eight draws that all match would mean the factor is not random, or that attaching again
    // draws nothing.
    EXPECT_NE(*std::min_element(drawn.begin(), drawn.end()), *std::max_element(drawn.begin(), drawn.end()));
}

// Switches act on two levels: a category, chosen by the name set on the group, and the group
// itself. With its category off, a voice ignores Play and also Stop, so the order of switching and
// stopping matters.
TEST_F(EmitterTest, SwitchedOffCategoryIgnoresPlayAndStop)
{
    SND::Testing::AddSilentSound(*manager, "Song");
    // Groups whose category is "music" follow the music switch. "Effects" keeps the default
    // "undefined", which follows EnableSound.
    manager->GetOrCreateGroup("Music")->SetCategory("music");
    SND::Emitter* const music = manager->GetEmitter("Music", false);
    SND::Emitter* const effect = manager->GetEmitter("Effects", false);
    for (SND::Emitter* emitter : {music, effect})
        emitter->SetSoundByName("Song");
    effect->Play();
    manager->ForceMusicOff();
    music->Play();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(effect->IsStopped()); // the music stop reaches every group
    // Turns music back on, so the next Play on the music voice is obeyed.
    manager->ResetSettings();
    music->Play();
    // Sound is off but music is not, so the music voice goes on playing while the effect's Play is
    // ignored.
    manager->EnableSound(false);
    effect->Play();
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(effect->IsPlaying());
    // A voice whose group turns into a switched-off category keeps playing through a stop.
    manager->EnableSound(true);
    // As a music group it doesn't suffer from the sound switch, so the voice is still playing when
    // the category goes back to the switched-off "undefined". The Stop that follows is then
    // ignored.
    manager->FindGroup("Effects")->SetCategory("music");
    effect->Play();
    manager->EnableSound(false);
    manager->FindGroup("Effects")->SetCategory("undefined");
    effect->Stop();
    EXPECT_TRUE(effect->IsPlaying());
    // The group's own switch rewinds and silences.
    manager->EnableSound(true);
    // Unlike a category switch, this stops a playing voice by itself, and later plays are ignored
    // while it is off.
    manager->FindGroup("Effects")->SetEnabled(false);
    EXPECT_FALSE(effect->IsPlaying());
    effect->Play();
    EXPECT_FALSE(effect->IsPlaying());
}

// An unknown name attaches the manager's null sound instead of leaving the emitter without one.
// The emitter stays idle and its sound name is empty, but the play is still stamped.
TEST_F(EmitterTest, UnknownSoundPlaysSilenceAndStamps)
{
    GameClock clock;
    clock.Advance(750);
    const uint32_t now = SYS::Timer::Instance().GetTotalGameTime();
    SND::Emitter* const emitter = manager->GetEmitter("Generic2DSource", true);
    emitter->PlaySound("Missing");
    EXPECT_EQ(emitter->GetSound(), manager->GetNullSound());
    EXPECT_TRUE(emitter->IsIdle());
    EXPECT_EQ(emitter->GetPlayStamp(), now);
    EXPECT_EQ(emitter->GetSoundName(), "");
}

// A new group allows one voice. When that voice is busy, GetFreeEmitter gives null, or the busy
// voice itself if stealing is allowed. An idle voice is reused either way, so the count stays at
// 1.
TEST_F(EmitterTest, GroupOfOneVoiceStealsOnlyWhenAskedTo)
{
    SND::EmitterGroup* const group = manager->GetOrCreateGroup("Voices");
    SND::Testing::AddSilentSound(*manager, "Click");
    SND::Emitter* const first = group->GetFreeEmitter(false);
    ASSERT_NE(first, nullptr);
    first->SetSoundByName("Click");
    first->Play();
    EXPECT_EQ(group->GetFreeEmitter(false), nullptr);
    EXPECT_EQ(group->GetFreeEmitter(true), first);
    first->Stop();
    EXPECT_EQ(group->GetFreeEmitter(false), first);
    EXPECT_EQ(group->GetFreeEmitter(true), first);
    EXPECT_EQ(group->GetEmitterCount(), 1u);

    // Reserved voices are not handed out while idle, but a full group still steals them.
    first->Reserve();
    // The voice is idle here, so null comes from the reservation and not from playing.
    EXPECT_EQ(group->GetFreeEmitter(false), nullptr);
    EXPECT_EQ(group->GetFreeEmitter(true), first);
}

TEST_F(EmitterTest, LimitsTrimmingAndTheOldestVoiceStolen)
{
    SND::Testing::AddSilentSound(*manager, "Step");
    SND::EmitterGroup* const unlimited = manager->GetOrCreateGroup("Steps");
    // A limit of 0 means no limit. Each voice is playing when the next is asked for, so none can
    // be reused and three are made.
    unlimited->SetMaxSounds(0);
    for (int i = 0; i < 3; ++i) {
        SND::Emitter* const emitter = unlimited->GetFreeEmitter(false);
        ASSERT_NE(emitter, nullptr);
        emitter->SetSoundByName("Step");
        emitter->Play();
    }
    EXPECT_EQ(unlimited->GetEmitterCount(), 3u);

    SND::EmitterGroup* const four = manager->GetOrCreateGroup("Four");
    four->SetMaxSounds(4);
    for (int i = 0; i < 4; ++i)
        four->GetFreeEmitter(false)->PlaySound("Step");
    ASSERT_EQ(four->GetEmitterCount(), 4u);
    // Lowering the limit takes voices out of the group at once, even though all four are playing.
    four->SetMaxSounds(2);
    EXPECT_EQ(four->GetEmitterCount(), 2u);

    // Stamps 500, 200, 200 in set order: the first of the two 200s goes.
    GameClock clock;
    SND::EmitterGroup* const three = manager->GetOrCreateGroup("Three");
    three->SetMaxSounds(3);
    for (int i = 0; i < 3; ++i)
        three->GetFreeEmitter(false)->PlaySound("Step");
    ASSERT_EQ(three->GetEmitterCount(), 3u);
    // The copy fixes the group's own iteration order, which decides between equal stamps, so that
    // the voices can be named by index below.
    const std::vector<SND::Emitter*> ordered(three->GetEmitters().begin(), three->GetEmitters().end());
    clock.Advance(200);
    // Play on a voice that already plays renews its stamp. Otherwise all three would keep the
    // stamp of their first play and the difference checked below would be 0, not 500 - 200 = 300.
    ordered[1]->Play();
    ordered[2]->Play();
    clock.Advance(300);
    ordered[0]->Play();
    EXPECT_EQ(ordered[0]->GetPlayStamp() - ordered[1]->GetPlayStamp(), 300u);
    EXPECT_EQ(three->GetFreeEmitter(false), nullptr);
    // The lowest stamp is 200, shared by the voices 1 and 2. The first of them in the group's
    // order is taken, and voice 0 with 500 is the last choice.
    EXPECT_EQ(three->GetFreeEmitter(true), ordered[1]);
}

// Game code may hold on to an emitter after its group drops it. The pointer has to stay usable:
// the emitter loses its group and source, reports idle and ignores plays.
TEST_F(EmitterTest, RetiredEmittersStayInactiveForTheirHolders)
{
    SND::Testing::AddSilentSound(*manager, "Wind");
    SND::EmitterGroup* const group = manager->GetOrCreateGroup("Ambience");
    group->SetMaxSounds(0);
    SND::Emitter* const first = manager->GetEmitter("Ambience", false);
    first->PlaySound("Wind");
    SND::Emitter* const second = manager->GetEmitter("Ambience", false);
    second->PlaySound("Wind");
    ASSERT_NE(first, second);
    group->SetMaxSounds(1);
    EXPECT_EQ(manager->CountEmitters(), 1u);
    // The test doesn't assume which of the two voices is trimmed, and works out the survivor from
    // the group.
    SND::Emitter* const kept = *group->GetEmitters().begin();
    SND::Emitter* const trimmed = kept == first ? second : first;
    EXPECT_EQ(trimmed->GetGroup(), nullptr);
    EXPECT_EQ(trimmed->GetSource(), SND::Emitter::kNoSource);
    EXPECT_FALSE(manager->AreAllEmittersIdle());
    // The kept voice is still playing, so this lookup hands out a busy voice. For an unknown name
    // it returns null and, as the next check shows, creates no group.
    EXPECT_EQ(manager->FindFreeEmitter("Ambience"), kept);
    EXPECT_EQ(manager->FindFreeEmitter("Nowhere"), nullptr);
    EXPECT_EQ(manager->FindGroup("Nowhere"), nullptr);

    // Removes the groups and retires the voices still in them. The voice trimmed earlier must end
    // up in the same state as the one retired here.
    manager->DestroyEmitters();
    EXPECT_TRUE(manager->GetGroups().empty());
    for (SND::Emitter* emitter : {kept, trimmed}) {
        EXPECT_EQ(emitter->GetGroup(), nullptr);
        EXPECT_EQ(emitter->GetSound(), nullptr);
        EXPECT_EQ(emitter->GetSource(), SND::Emitter::kNoSource);
        EXPECT_TRUE(emitter->IsIdle());
        emitter->Play();
        emitter->PlaySound("Wind");
        EXPECT_FALSE(emitter->IsPlaying());
    }
}

// The null device gives out 256 sources. The group has no limit and each voice is playing, so the
// loop needs 257 sources and the last request fails.
TEST_F(EmitterTest, TheSourceAfterTheLastIsRefusedAndLogged)
{
    SND::Testing::AddSilentSound(*manager, "Voice");
    SND::EmitterGroup* const group = manager->GetOrCreateGroup("Crowd");
    group->SetMaxSounds(0);
    TST::LogCapture capture;
    SND::Emitter* last = nullptr;
    for (int i = 0; i < 257; ++i) {
        last = group->GetFreeEmitter(false);
        last->PlaySound("Voice");
    }
    ASSERT_NE(last, nullptr);
    // The group still returns an emitter when OpenAL refuses the source, so callers get an object
    // and not null.
    EXPECT_FALSE(last->HasValidSource());
    int refused = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.level == "ERROR" && entry.message.rfind("Cannot create sound source for emitter Crowd (error A", 0) == 0)
            ++refused;
    EXPECT_EQ(refused, 1) << capture.Dump();
    EXPECT_TRUE(capture.Contains("Sound sources count = 256", "WARN"));
    // Without a source it counts, is idle, and does nothing.
    EXPECT_EQ(group->GetEmitterCount(), 257u);
    // Without a source the emitter is neither playing nor stopped, so code must not take one as
    // the opposite of the other.
    last->PlaySound("Anything");
    EXPECT_FALSE(last->IsPlaying());
    EXPECT_FALSE(last->IsStopped());
}

TEST_F(EmitterTest, FadeInReachesItsTargetInFixedSteps)
{
    // 2 seconds are 20 passes of 0.05 each: 0.5 after 10 passes, still active after 19, done after
    // 20.
    SND::Emitter* const emitter = FadedEmitter(2.0f, 0.0f);
    emitter->Play();
    ASSERT_TRUE(emitter->GetFadeIn().IsActive());
    EXPECT_FLOAT_EQ(emitter->GetGain(), 0.0f);
    Tick(10);
    EXPECT_NEAR(emitter->GetGain(), 0.5f, 1e-5f);
    Tick(9);
    EXPECT_TRUE(emitter->GetFadeIn().IsActive());
    Tick();
    EXPECT_FALSE(emitter->GetFadeIn().IsActive());
    EXPECT_FLOAT_EQ(emitter->GetGain(), 1.0f);

    // To a gain of 0.5 it takes half the ticks.
    emitter->Stop();
    // The step depends on the fade time, not on the target: still 0.05 per pass, so 0.5 is reached
    // in 10 passes and not in 20.
    emitter->SetGain(0.5f);
    emitter->Play();
    Tick(9);
    EXPECT_TRUE(emitter->GetFadeIn().IsActive());
    Tick();
    EXPECT_FALSE(emitter->GetFadeIn().IsActive());
    EXPECT_FLOAT_EQ(emitter->GetGain(), 0.5f);
    EXPECT_FLOAT_EQ(SourceGain(*emitter), 0.5f);
}

TEST_F(EmitterTest, PausedSourceFreezesTheFade)
{
    SND::Emitter* const emitter = FadedEmitter(2.0f, 0.0f);
    emitter->Play();
    Tick(4);
    const float reached = emitter->GetGain();
    EXPECT_NEAR(reached, 0.2f, 1e-5f);
    // Pausing through OpenAL goes round the emitter, so the fade has to look at the state of the
    // source itself. If it ran on, five passes would take the gain from 0.2 to 0.45.
    alSourcePause(emitter->GetSource());
    Tick(5);
    EXPECT_FLOAT_EQ(emitter->GetGain(), reached);
    EXPECT_TRUE(emitter->GetFadeIn().IsActive());
    alSourcePlay(emitter->GetSource());
    Tick();
    EXPECT_NEAR(emitter->GetGain(), 0.25f, 1e-5f);
}

TEST_F(EmitterTest, PlayDuringAFadeOutRunsTheStopAndFadesInFromTheReachedLevel)
{
    // Both fades take 1 second, so the gain moves by 0.1 per pass: up to 1 in ten passes, then
    // down to 0.6 in four.
    SND::Emitter* const emitter = FadedEmitter(1.0f, 1.0f);
    emitter->Play();
    Tick(10);
    ASSERT_FLOAT_EQ(emitter->GetGain(), 1.0f);
    emitter->Stop();
    EXPECT_TRUE(emitter->IsFadingOut());
    Tick(4);
    EXPECT_NEAR(emitter->GetGain(), 0.6f, 1e-5f);
    // The stop is deferred to the end of the fade, so the source goes on playing until then.
    EXPECT_TRUE(emitter->IsPlaying());

    emitter->Play();
    EXPECT_FALSE(emitter->GetFadeOut().IsActive());
    ASSERT_TRUE(emitter->GetFadeIn().IsActive());
    // The deferred stop ran, then the play started again from 0.6 towards 1.
    EXPECT_TRUE(emitter->IsPlaying());
    EXPECT_NEAR(emitter->GetGain(), 0.6f, 1e-5f);
    // The target is the gain from before the fade-out, not the 0.6 it had reached. Taking 0.6
    // would make the voice quieter with each interrupted fade.
    EXPECT_FLOAT_EQ(emitter->GetFadeIn().targetGain, 1.0f);
    Tick(4);
    EXPECT_FALSE(emitter->GetFadeIn().IsActive());
    EXPECT_FLOAT_EQ(emitter->GetGain(), 1.0f);
}

// The action chosen when a fade-out starts is the one carried out at its end. The Pause after 5 of
// the 20 passes neither replaces the stop nor restarts the fade.
TEST_F(EmitterTest, FirstActionDuringAFadeOutWins)
{
    SND::Emitter* const emitter = FadedEmitter(0.0f, 2.0f);
    emitter->Play();
    emitter->Stop();
    Tick(5);
    emitter->Pause();
    Tick(15);
    EXPECT_FALSE(emitter->GetFadeOut().IsActive());
    EXPECT_TRUE(emitter->IsStopped());
    EXPECT_FLOAT_EQ(emitter->GetGain(), 1.0f) << "the gain before the fade comes back";

    // Immediate stops skip the fade.
    emitter->Play();
    emitter->StopNow();
    EXPECT_TRUE(emitter->IsStopped());
    EXPECT_FALSE(emitter->GetFadeOut().IsActive());
}

TEST_F(EmitterTest, ReleasingTheManagerEndsRunningFades)
{
    SND::Emitter* const emitter = FadedEmitter(0.0f, 2.0f);
    emitter->Play();
    emitter->Stop();
    ASSERT_TRUE(emitter->GetFadeOut().IsActive());
    // The emitter is still read after the manager is released, so it must outlive the manager for
    // its holder, with its fade ended and its group cleared.
    SND::SoundManager::ReleaseInstance();
    EXPECT_FALSE(emitter->GetFadeOut().IsActive());
    EXPECT_EQ(emitter->GetGroup(), nullptr);
    // TearDown calls through this pointer, and the old instance is gone.
    manager = SND::SoundManager::GetInstance();
}

// The end action is found by a stream pass that sees the source stopped, so it runs in the next
// pass and not at the moment of the stop.
TEST_F(EmitterTest, EndActionRunsOnceTheSourceStops)
{
    SND::Testing::AddSilentSound(*manager, "Click");
    SND::Emitter* const emitter = manager->GetEmitter("Voices", false);
    emitter->SetSoundByName("Click");
    int ended = 0;
    emitter->SetEndAction([&ended] { ++ended; });
    emitter->Play();
    Tick(3);
    EXPECT_EQ(ended, 0);
    // Stopping through OpenAL behind the emitter's back looks the same as a sound that has played
    // to its end.
    alSourceStop(emitter->GetSource());
    Tick();
    EXPECT_EQ(ended, 1);
    // Further passes see the same stopped source and must not run the action again.
    Tick(2);
    EXPECT_EQ(ended, 1);
    // A stop asked for by the game is not an end.
    emitter->Play();
    emitter->Stop();
    Tick();
    EXPECT_EQ(ended, 1);
}

// OpenAL lets go of queued buffers once they are processed, which a source that never played
// doesn't report. Both a fresh and a playing source must end up empty and stopped.
TEST_F(EmitterTest, ClearQueueLeavesTheSourceEmptyAndStopped)
{
    SND::Testing::AddSilentSound(*manager, "Queued");
    SND::Emitter* const emitter = manager->GetEmitter("Streams", false);
    emitter->SetSoundByName("Queued");
    // A source never played is played first, so that its buffers count as processed.
    emitter->ClearQueue();
    ALint buffer = -1;
    alGetSourcei(emitter->GetSource(), AL_BUFFER, &buffer);
    // Buffer 0 is OpenAL's name for no buffer. The start value of -1 tells it apart from a failed
    // query.
    EXPECT_EQ(buffer, 0);
    EXPECT_TRUE(emitter->IsStopped());
    emitter->SetSoundByName("Queued");
    emitter->Play();
    emitter->ClearQueue();
    ALint queued = -1;
    alGetSourcei(emitter->GetSource(), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 0);
    EXPECT_TRUE(emitter->IsStopped());
}

// Each row feeds one source element to a fresh group and gives the values expected afterwards. Bad
// distances keep the value already set, and an unreadable 2d flag counts as true.
TEST_F(EmitterTest, SourceGroupsReadTheirAttributes)
{
    struct Row
    {
        // The element's text, also used as the trace that names the failing row.
        const char* xml;
        unsigned maxSounds;
        bool is2D;
        float reference;
        float rolloff;
        // Part of a message that must be logged. Null means that the log isn't checked, not that
        // it must be empty.
        const char* logged;
    };
    // In row A the gain halves at 12 with a reference of 2: 2 * (1 / 0.5 - 1) / (12 - 2) = 0.2. In
    // row H the gain is 0.05 at 10: 1 * (1 / 0.05 - 1) / (10 - 1) = 19/9. That replaces the 0.5
    // given as rolloff, and the refused half distance of 0 leaves it in place.
    const Row rows[] = {
        {"<source name='A' max_sounds='4' is2d='false' min_distance='2' half_distance='12'/>", 4, false, 2.0f, 0.2f,
         nullptr},
        // "2d" is no XML name: it comes as a property child, and wins.
        {"<source name='B' is2d='true'><property name='2d'>false</property></source>", 1, false, 1.0f, 1.0f,
         "Source property 2d should be set as XML attribute"},
        {"<source name='C' is2d='false'><property name='2d'>maybe</property></source>", 1, true, 1.0f, 1.0f, nullptr},
        {"<source name='C2' is2d='maybe'/>", 1, true, 1.0f, 1.0f, nullptr},
        {"<source name='D' min_distance='3' attenuation_distance='3'/>", 1, true, 3.0f, 1.0f,
         "Attenuation distance should be greater than min distance"},
        {"<source name='E' min_distance='abc'/>", 1, true, 1.0f, 1.0f, nullptr},
        {"<source name='F' min_distance='4'><property name='min_distance'>abc</property></source>", 1, true, 4.0f,
         1.0f, nullptr},
        {"<source name='G'><property name='min_distance'>abc</property></source>", 1, true, 1.0f, 1.0f,
         "Source property min_distance should be set as XML attribute"},
        {"<source name='H' rolloff='0.5' attenuation_distance='10' half_distance='0'/>", 1, true, 1.0f, 19.0f / 9.0f,
         "Attenuation distance should be greater than min distance"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(row.xml, std::strlen(row.xml)));
        ASSERT_NE(document, nullptr);
        // A group on the stack, not registered with the manager, so no row sees values left by
        // another.
        SND::EmitterGroup group("Read");
        TST::LogCapture capture;
        group.ReadXml(*document->GetRoot());
        EXPECT_EQ(group.GetMaxSounds(), row.maxSounds);
        EXPECT_EQ(group.Is2D(), row.is2D);
        EXPECT_FLOAT_EQ(group.GetAttenuation().GetReferenceDistance(), row.reference);
        EXPECT_NEAR(group.GetAttenuation().GetRolloff(), row.rolloff, 1e-5f);
        if (row.logged) {
            EXPECT_TRUE(capture.Contains(row.logged)) << capture.Dump();
        }
    }
}

// In the inverse distance model, gain g at distance d needs a rolloff of ref * (1 / g - 1) / (d -
// ref). With a reference of 1 and a distance of 10 this is 19/9 for a gain of 0.05 and 1/9 for
// 0.5.
TEST_F(EmitterTest, RolloffForAGainAtADistance)
{
    SND::DistanceAttenuation attenuation;
    EXPECT_NEAR(attenuation.ComputeRolloffForAttenuationDistance(10.0f, 0.05f), 2.1111f, 1e-4f);
    EXPECT_NEAR(attenuation.ComputeRolloffForAttenuationDistance(10.0f, 0.5f), 0.1111f, 1e-4f);
    // Another distance model leaves the rolloff alone.
    alDistanceModel(AL_LINEAR_DISTANCE);
    EXPECT_FLOAT_EQ(attenuation.ComputeRolloffForAttenuationDistance(10.0f, 0.5f), 1.0f);
    // The distance model belongs to the whole context. It is put back before the next check, so
    // that the refusal below comes from the distance and not from the model.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    TST::LogCapture capture;
    attenuation.SetHalfDistance(-1.0f);
    EXPECT_FLOAT_EQ(attenuation.GetRolloff(), 1.0f);
    EXPECT_TRUE(capture.Contains("Attenuation distance should be greater than min distance", "ERROR"));
}

// Three levels can set the attenuation: the emitter's own comes before the sound's, and the
// sound's before the group's. The rolloffs 2, 3 and 4 show which level reached the source.
TEST_F(EmitterTest, MostSpecificAttenuationReachesTheSource)
{
    SND::EmitterGroup* const group = manager->GetOrCreateGroup("Near");
    group->GetAttenuation().SetRolloff(2.0f);
    SND::Testing::SilentProperties* const properties = SND::Testing::AddSilentSound(*manager, "Far");
    SND::Emitter* const emitter = manager->GetEmitter("Near", false);
    emitter->ApplyAttenuation();
    EXPECT_FLOAT_EQ(SourceFloat(*emitter, AL_ROLLOFF_FACTOR), 2.0f);

    SND::AbstractSound* const far = manager->Get("Far");
    SND::DistanceAttenuation soundOwn;
    soundOwn.SetRolloff(3.0f);
    soundOwn.SetReferenceDistance(5.0f);
    far->SetDistanceAttenuation(&soundOwn);
    // Attaching the sound brings its attenuation to the source without a call to ApplyAttenuation.
    emitter->SetBuffer(far);
    EXPECT_FLOAT_EQ(SourceFloat(*emitter, AL_ROLLOFF_FACTOR), 3.0f);
    EXPECT_FLOAT_EQ(emitter->GetReferenceDistance(), 5.0f);

    SND::DistanceAttenuation override;
    override.SetRolloff(4.0f);
    override.SetMaxDistance(50.0f);
    emitter->SetAttenuation(&override);
    override.SetRolloff(9.0f); // a copy was taken
    emitter->ApplyAttenuation();
    EXPECT_FLOAT_EQ(SourceFloat(*emitter, AL_ROLLOFF_FACTOR), 4.0f);
    EXPECT_FLOAT_EQ(emitter->GetMaxDistance(), 50.0f);
    // The sound was given the address of soundOwn, a local. It is detached and cleared while that
    // object still exists, since the sound lives on into TearDown.
    emitter->SetBuffer(nullptr);
    far->SetDistanceAttenuation(nullptr);
    (void)properties;
}

// Voices of a 2D group, the default, are moved along with the listener so that they sound the same
// everywhere. Voices of other groups keep the position given to them.
TEST_F(EmitterTest, ListenerMovesTheTwoDimensionalVoicesOnly)
{
    SND::Emitter* const flat = manager->GetEmitter("Interface", false);
    manager->GetOrCreateGroup("World")->Set2D(false);
    SND::Emitter* const placed = manager->GetEmitter("World", false);
    placed->SetPosition(SPM::V3d(7.0f, 0.0f, 0.0f));
    SPM::Mtx4x3 transform;
    transform.pos = SPM::V3d(1.0f, 2.0f, 3.0f);
    manager->SetListenerTransform(transform);
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetListener3f(AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(y, 2.0f);
    alGetSource3f(flat->GetSource(), AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(z, 3.0f);
    alGetSource3f(placed->GetSource(), AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 7.0f);

    // Not finite: ignored.
    transform.pos = SPM::V3d(std::nanf(""), 0.0f, 0.0f);
    manager->SetListenerTransform(transform);
    // The refused transform has y = 0, so a y of 2 shows that the whole earlier transform was
    // kept.
    EXPECT_FLOAT_EQ(manager->GetListenerTransform().pos.y, 2.0f);

    // A new voice starts where the listener is.
    SND::Emitter* const later = manager->GetEmitter("World", true);
    EXPECT_EQ(later, placed) << "one voice, idle";
    // A new group is needed to get a new voice, because "World" gives back its one idle voice.
    // Being 2D, the new voice has the listener's x of 1 without another listener update.
    SND::Emitter* const fresh = manager->GetEmitter("Interface2", false);
    alGetSource3f(fresh->GetSource(), AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 1.0f);
}

// Game tools and people read this text, so the indents and wording are checked as they are. In
// "1/1" the first number counts the voices and the second is the group's limit.
TEST_F(EmitterTest, LogStateShowsGroupsEmittersAndSounds)
{
    SND::Testing::SilentProperties* const properties = SND::Testing::AddSilentSound(*manager, "Wide", 2);
    properties->SetLoop(true);
    SND::Emitter* const emitter = manager->GetEmitter("Ambience", false);
    emitter->SetSoundByName("Wide");
    emitter->Play();
    TST::LogCapture capture;
    manager->LogState();
    EXPECT_TRUE(capture.Contains("Sound Engine - Current device: " + manager->GetDeviceName())) << capture.Dump();
    EXPECT_TRUE(capture.Contains("* Emitters"));
    EXPECT_TRUE(capture.Contains("  - Emitter group: Ambience (1/1 emitters - category: undefined)"));
    EXPECT_TRUE(capture.Contains("    - Emitter (sound Wide)"));
    EXPECT_TRUE(capture.Contains("      [playing][volume 1.00 - pitch 1.00]"));
    EXPECT_TRUE(capture.Contains("      [can not be reused]"));
    EXPECT_TRUE(capture.Contains("* Sounds"));
    EXPECT_TRUE(capture.Contains("  - Sound Wide (stereo - looping)", "INFO", "Quarrow.SND"));
    EXPECT_TRUE(capture.Contains("    [length 0.50s]"));
}

// Adds a Lua state in which the global table "voice" drives one emitter of a group at volume 0.8.
class EmitterLuaTest : public EmitterTest
{
protected:
    void SetUp() override
    {
        EmitterTest::SetUp();
        state = LUA::CreateGlobalState();
        SND::Testing::AddSilentSound(*manager, "Click")->SetFadeInTime(0.5f);
        manager->GetOrCreateGroup("Ambience")->SetVolume(0.8f);
        emitter = manager->GetEmitter("Ambience", false);
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("voice");
        emitter->RegisterLuaMethods(table);
    }
    void TearDown() override
    {
        // The Lua methods work on an emitter of the manager, so the state goes first, while that
        // emitter is still there.
        LUA::DestroyGlobalState();
        EmitterTest::TearDown();
    }

    void Run(const std::string& code) { ASSERT_EQ(Error(code), "") << code; }
    // Runs the code inside pcall and returns the error message, or an empty string on success. The
    // code must not end in a Lua line comment, which would swallow the closing end.
    std::string Error(const std::string& code)
    {
        // Names assigned without local inside the function are globals, which is how Global can
        // read the results afterwards. "ok" and "message" are overwritten by each run.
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
        "sound = voice:GetSound() other = voice:GetSound()\n"
        "name, fadeIn, looping = sound:GetName(), sound:GetFadeInTime(), sound:IsLooping()\n"
        "channels, length = sound:GetNumChannels(), sound:GetLength()\n"
        "voice:Pause() paused = voice:IsPaused()\n"
        "voice:Stop() stopped = voice:IsStopped()\n"
        "voice:SetPos({1, 2, 3}) voice:SetPitch(2)");
    EXPECT_TRUE(Global("noSound").IsNil());
    EXPECT_TRUE(Global("playing").GetBoolean());
    // GetVolume includes the group's volume, 0.8 * 0.5 = 0.4, while GetRawVolume gives back the
    // 0.5 that was set. No pass runs in between, so the fade-in doesn't move either value.
    EXPECT_FLOAT_EQ(Global("volume").GetFloat(), 0.4f);
    EXPECT_FLOAT_EQ(Global("raw").GetFloat(), 0.5f);
    EXPECT_NE(Global("sound"), Global("other")) << "a new table each call";
    EXPECT_EQ(Global("name").ToString(), "Click");
    EXPECT_FLOAT_EQ(Global("fadeIn").GetFloat(), 0.5f);
    EXPECT_FALSE(Global("looping").GetBoolean());
    EXPECT_EQ(Global("channels").GetInteger(), 1);
    EXPECT_FLOAT_EQ(Global("length").GetFloat(), 0.5f);
    EXPECT_TRUE(Global("paused").GetBoolean());
    EXPECT_TRUE(Global("stopped").GetBoolean());
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(emitter->GetSource(), AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(y, 2.0f);
    EXPECT_FLOAT_EQ(emitter->GetPitch(), 2.0f);

    // The calls use a dot and pass the table by hand, so self is argument 1 and the bad value is
    // argument 2.
    EXPECT_NE(Error("voice.SetVolume(voice, 'loud')").find("bad argument #2 to 'SetVolume'"), std::string::npos);
    EXPECT_NE(Error("voice.SetSound(voice, {})").find("bad argument #2"), std::string::npos);
    // A table that isn't the emitter's own is refused as self.
    EXPECT_NE(Error("voice.Play({})"), "");
}

// Here the real stream thread moves the fades while the test thread starts, stops and pauses the
// same voices. The exact timing is left open, so the checks are on the end state: nothing plays
// and the gains lie within 0 to 1.
TEST_F(EmitterTest, FadesTickOnTheStreamThreadWhileTheLoopPlaysAndStops)
{
    SND::Testing::SilentProperties* const properties = SND::Testing::AddSilentSound(*manager, "Busy");
    properties->SetFadeInTime(0.3f);
    properties->SetFadeOutTime(0.2f);
    SND::EmitterGroup* const group = manager->GetOrCreateGroup("Busy");
    group->SetMaxSounds(8);
    for (int i = 0; i < 8; ++i)
        group->GetFreeEmitter(false)->PlaySound("Busy");
    const std::vector<SND::Emitter*> voices(group->GetEmitters().begin(), group->GetEmitters().end());
    manager->GetStreamManager().SetRunning(true);
    for (int round = 0; round < 60; ++round) {
        SND::Emitter& voice = *voices[round % voices.size()];
        // The round / 8 term shifts the actions by one each time the voices come round. Voice 0
        // gets 0, then (8 + 1) % 4 = 1, then (16 + 2) % 4 = 2. Without it each voice would get the
        // same action throughout, since 8 is a multiple of 4.
        switch ((round + round / 8) % 4) {
        case 0: voice.Stop(); break;
        case 1: voice.Play(); break;
        case 2: voice.Pause(); break;
        default: voice.PlaySound("Busy"); break;
        }
        // 60 rounds of 7 ms last about 420 ms, long enough for several passes of the thread to
        // fall between the actions.
        SYS::Thread::Sleep(7);
    }
    // Stops without fading, so no voice is left to finish a fade-out after the thread is halted.
    manager->StopAllNow();
    manager->GetStreamManager().SetRunning(false);
    for (SND::Emitter* voice : voices) {
        EXPECT_FALSE(voice->IsPlaying());
        const float gain = voice->GetGain();
        EXPECT_TRUE(gain >= 0.0f && gain <= 1.0f) << gain;
    }
}

// A sound the stream thread services while it plays.
class CountingStream : public SND::ManagedBuffer
{
public:
    bool IsValid() const override { return true; }
    bool IsEmpty() const override { return false; }
    int updates = 0;

protected:
    void DoUpdate(SND::Emitter&) override { ++updates; }
};

// Adding and removing are recorded first and applied by the next pass, but IsStreamed already
// answers with the pending change counted in.
TEST_F(EmitterTest, StreamManagerAppliesPendingChangesEachPass)
{
    SND::StreamManager& streams = manager->GetStreamManager();
    CountingStream* const stream = new CountingStream;
    SND::Emitter* const emitter = manager->GetEmitter("Music", false);
    streams.AddStream(stream, emitter);
    EXPECT_TRUE(streams.IsStreamed(stream, emitter));
    // Removed before any pass ran, so the pending addition is cancelled.
    streams.RemoveStream(stream, emitter);
    EXPECT_FALSE(streams.IsStreamed(stream, emitter));
    streams.AddStream(stream, emitter);
    Tick(2);
    // Two passes give two updates, so the addition is applied before the streams are updated in
    // the same pass.
    EXPECT_EQ(stream->updates, 2);
    streams.RemoveStream(stream, emitter);
    EXPECT_FALSE(streams.IsStreamed(stream, emitter));
    Tick();
    // The removal is applied before the updates too, so the pass after it no longer reaches the
    // stream.
    EXPECT_EQ(stream->updates, 2);

    // Running, the thread ticks by itself every 100 ms.
    streams.AddStream(stream, emitter);
    streams.SetRunning(true);
    for (int i = 0; i < 3000 && stream->updates < 4; ++i)
        SYS::Thread::Sleep(20);
    streams.SetRunning(false);
    EXPECT_GE(stream->updates, 4);
    const int stopped = stream->updates;
    // 250 ms is more than two periods of the thread, so a thread still running would have raised
    // the count by now.
    SYS::Thread::Sleep(250);
    EXPECT_EQ(stream->updates, stopped);
    streams.RemoveStream(stream, emitter);
}

} // namespace
