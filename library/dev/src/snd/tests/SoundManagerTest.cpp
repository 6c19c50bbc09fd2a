// The sound cache, the definitions and their files, format handlers, path
// resolution, and the manager's Lua table.
#include <algorithm>
#include <string>
#include <vector>

#include <AL/al.h>
#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/DecodedSounds.h"
#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/DefaultVolume.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"

namespace {

const std::string kData = LUMEN_TEST_DATA_DIR;

// Every test runs with its own manager on the null device, so definitions, groups and cached
// sounds do not carry over. XML is initialised once for the suite because definition files are
// parsed through it.
class SoundManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { XML::Initialize(); }
    void SetUp() override
    {
        manager = SND::SoundManager::GetInstance();
        SND::Testing::OpenNullDevice(*manager);
    }
    void TearDown() override
    {
        // The device and its objects are closed before the singleton is given up; a later
        // GetInstance then starts from nothing.
        manager->Shutdown();
        SND::SoundManager::ReleaseInstance();
    }

    SND::SoundManager* manager = nullptr;
};

// Counts the sounds it makes; unavailable on request.
class CountingHandler : public SND::Testing::SilentFormatHandler
{
public:
    // The counter belongs to the caller and has to live as long as the handler may create sounds.
    // Null means that nothing is counted.
    explicit CountingHandler(bool available = true, unsigned* made = nullptr) : available(available), made(made) {}
    bool IsAvailable() const override { return available; }
    SND::AbstractSound* CreateBuffer(SND::SoundBufferProperties* properties) override
    {
        if (made)
            ++*made;
        return SilentFormatHandler::CreateBuffer(properties);
    }

private:
    bool available;
    unsigned* made;
};

// OpenAL's numbers die with their device, and the next device hands the
// same numbers out again: a sound or an emitter collected once its device is
// gone leaves the next device's buffer and source alone.
TEST(SoundDeviceGenerationTest, NumbersOfAClosedDeviceNeverReachTheNextOne)
{
    // This test goes through two managers in turn, so it does without the fixture and has to
    // initialise XML itself.
    XML::Initialize();
    SND::SoundManager* manager = SND::SoundManager::GetInstance();
    SND::Testing::OpenNullDevice(*manager);
    ASSERT_TRUE(manager->HasContext());
    // The sound and the emitter are plain heap objects that no manager is asked to keep, so they
    // can outlive the device and be deleted by hand later.
    auto* const oldSound = new SND::RawAudioBuffer(nullptr);
    oldSound->InitBuffer();
    ASSERT_TRUE(oldSound->IsValid());
    auto* const oldEmitter = new SND::Emitter(nullptr);
    ASSERT_TRUE(oldEmitter->HasValidSource());
    // The numbers are noted while the first device is open, to compare them with those the second
    // one hands out.
    const unsigned oldBuffer = oldSound->GetBufferName();
    const unsigned oldSource = oldEmitter->GetSource();
    manager->Shutdown();
    SND::SoundManager::ReleaseInstance();

    manager = SND::SoundManager::GetInstance();
    SND::Testing::OpenNullDevice(*manager);
    ASSERT_TRUE(manager->HasContext());
    ALuint buffer = 0;
    ALuint source = 0;
    alGenBuffers(1, &buffer);
    alGenSources(1, &source);
    // The rest proves something only if the numbers really collide. With different ones a stray
    // deletion would miss the new buffer and source and go unnoticed.
    ASSERT_EQ(buffer, oldBuffer) << "the next device reuses the numbers";
    ASSERT_EQ(source, oldSource);
    // Asking OpenAL about the bare number would now say yes, since the new device uses it. The
    // objects must therefore remember which device their number came from.
    EXPECT_FALSE(oldSound->IsValid());
    EXPECT_FALSE(oldEmitter->HasValidSource());
    // As the collector's finalisers would, at any later time.
    delete oldSound;
    delete oldEmitter;
    // Sources of deleted emitters are released in the frame step, not by the destructor. A number
    // queued by mistake would hit the new source only during this call.
    manager->Update();
    EXPECT_TRUE(alIsBuffer(buffer));
    EXPECT_TRUE(alIsSource(source));

    // The test made these two itself, so it deletes them while their device is still open.
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    manager->Shutdown();
    SND::SoundManager::ReleaseInstance();
}

TEST_F(SoundManagerTest, CacheLoadsFromDefinitionsAndFindsLoadedSoundsInAnyCase)
{
    // The definition counts the sounds it makes, which tells a cache hit from a fresh load in the
    // checks below.
    SND::Testing::SilentProperties* const click = SND::Testing::AddSilentSound(*manager, "Click");
    SND::Testing::AddSilentSound(*manager, "Theme");
    SND::AbstractSound* const sound = manager->Get("Click");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetName(), "Click");
    // A sound already in the cache is found in any case, and the counter stays at 1 because no
    // second one is made.
    EXPECT_EQ(manager->Get("CLICK"), sound);
    EXPECT_EQ(click->created, 1u);

    // Not cached yet: only the registered spelling loads.
    EXPECT_EQ(manager->Get("theme"), nullptr);
    EXPECT_NE(manager->Get("Theme"), nullptr);

    TST::LogCapture capture;
    EXPECT_EQ(manager->Get("Missing"), nullptr);
    EXPECT_TRUE(capture.Contains("No sound property 'Missing' found", "DEBUG"));
    // GetSoundOrNull hands out the shared silent sound where Get returns null, so its callers need
    // no null check for an unknown name.
    EXPECT_EQ(manager->GetSoundOrNull("Missing"), manager->GetNullSound());

    // Clear empties the cache but keeps the definitions. With loading switched off nothing can
    // refill it, and once it is back on the same definition makes its second sound.
    manager->Clear();
    manager->EnableSoundLoading(false);
    EXPECT_EQ(manager->Get("Click"), nullptr);
    EXPECT_EQ(manager->GetSoundOrNull("Click"), manager->GetNullSound());
    manager->EnableSoundLoading(true);
    EXPECT_NE(manager->Get("Click"), nullptr);
    EXPECT_EQ(click->created, 2u);
}

TEST_F(SoundManagerTest, ReferencesPreloadAtRegistrationAndKeepSoundsAlive)
{
    manager->ForceSoundReferences(true);
    SND::Testing::SilentProperties* const boom = SND::Testing::AddSilentSound(*manager, "Boom");
    // The sound was made during registration itself, before any Get, because references were
    // already forced.
    EXPECT_EQ(boom->created, 1u);
    EXPECT_TRUE(manager->IsReferenced("Boom"));
    SND::AbstractSound* const loaded = manager->Get("boom");
    EXPECT_NE(loaded, nullptr);
    EXPECT_EQ(boom->created, 1u);

    manager->ForceSoundReferences(false);
    // Switching the option off drops the references held so far. From then on the cache entry
    // alone does not stop the collector from taking the sound.
    EXPECT_FALSE(manager->IsReferenced("Boom"));
    EXPECT_EQ(manager->Get("Boom"), loaded) << "the cache keeps it while it lives";
    SND::Testing::AddSilentSound(*manager, "Quiet");
    EXPECT_FALSE(manager->IsReferenced("Quiet"));
    // Switching the option back on is followed by a Get, and it is that request which makes the
    // reference for a sound registered while the option was off.
    manager->ForceSoundReferences(true);
    manager->Get("Quiet");
    EXPECT_TRUE(manager->IsReferenced("Quiet"));
    // Remove has to give up the reference together with the cache entry, or the sound would be
    // kept alive without being reachable by name.
    manager->Remove("Quiet");
    EXPECT_FALSE(manager->IsReferenced("Quiet"));
}

// Loads in a frame of its own, so that no slot of the caller keeps a sound.
__attribute__((noinline)) void LoadAll(SND::SoundManager& manager, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        manager.Get(name);
}

TEST_F(SoundManagerTest, UnusedSoundsAreCollectedAndShownUnloaded)
{
    if (!SYS::GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "no collector in this build";
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) {
        names.push_back("Wind" + std::to_string(i));
        SND::Testing::AddSilentSound(*manager, names.back());
    }
    LoadAll(*manager, names);
    // LoadAll has returned, so its frame no longer holds the sounds and this collection can take
    // them.
    SYS::GarbageCollector::FullCollect();
    TST::LogCapture capture;
    manager->LogState();
    int unloaded = 0;
    // The name is followed directly by the mark in the searched text, so a line for Wind10 is not
    // counted for Wind1.
    for (const std::string& name : names)
        unloaded += capture.Count("  - Sound " + name + " (unloaded)");
    // The collector is conservative: a stray word may keep one or two alive.
    EXPECT_GT(unloaded, 10) << capture.Dump();
    // A collected sound is loaded again on the next request.
    const unsigned before = static_cast<SND::Testing::SilentProperties*>(manager->FindSoundProperties("Wind0"))->created;
    EXPECT_NE(manager->Get("Wind0"), nullptr);
    // Wind0 may be among the survivors, in which case Get finds it cached and the counter does not
    // move. Hence the check for at least the old count instead of one more.
    EXPECT_GE(static_cast<SND::Testing::SilentProperties*>(manager->FindSoundProperties("Wind0"))->created, before);
}

TEST_F(SoundManagerTest, RedefinitionReplacesAndLogs)
{
    SND::Testing::AddSilentSound(*manager, "Click");
    // The second definition is made without the helper so that its registration alone falls under
    // the capture.
    SND::Testing::SilentProperties* const second = new SND::Testing::SilentProperties("Click");
    TST::LogCapture capture;
    manager->AddSoundProperties(second);
    EXPECT_TRUE(capture.Contains("Registering an already existing sound property Click", "ERROR"));
    // The later definition wins, and the name is still listed once.
    EXPECT_EQ(manager->FindSoundProperties("Click"), second);
    EXPECT_EQ(manager->GetSoundNameList(), (std::vector<std::string>{"Click"}));
    manager->RemoveSoundProperties("Click");
    EXPECT_FALSE(manager->HasSoundProperties("Click"));
}

TEST_F(SoundManagerTest, SoundNameListIsByteWiseAscending)
{
    for (const char* name : {"beta", "Alpha", "alpha", "Zed"})
        SND::Testing::AddSilentSound(*manager, name);
    // Capital letters have smaller byte values than small ones, so "Zed" comes before "alpha".
    EXPECT_EQ(manager->GetSoundNameList(), (std::vector<std::string>{"Alpha", "Zed", "alpha", "beta"}));
}

// A compound sound made of itself and another one.
class LoopingCompound : public SND::Testing::SilentBuffer
{
public:
    const std::vector<std::string>& GetSubSoundNames() const override { return parts; }
    // Naming itself as its own part makes a cycle. A walk that did not remember which sounds it
    // had visited would never end.
    std::vector<std::string> parts{"Loop", "Part"};
};

class CompoundProperties : public SND::Testing::SilentProperties
{
public:
    CompoundProperties() : SilentProperties("Loop") {}
    SND::AbstractSound* CreateSound() override
    {
        // This override replaces the creation in the base class, so it has to keep the inherited
        // counter up to date itself.
        ++created;
        LoopingCompound* const sound = new LoopingCompound;
        sound->SetProperties(this);
        return sound;
    }
};

TEST_F(SoundManagerTest, LoadSoundWalksCompoundsOnceEvenWhenTheyNameThemselves)
{
    CompoundProperties* const loop = new CompoundProperties;
    manager->AddSoundProperties(loop);
    SND::Testing::SilentProperties* const part = SND::Testing::AddSilentSound(*manager, "Part");
    // The walk starts at Loop, meets Loop again among its parts and then Part. One creation of
    // each shows that the repeat was skipped and the remaining part still reached.
    manager->LoadSound("Loop");
    EXPECT_EQ(loop->created, 1u);
    EXPECT_EQ(part->created, 1u);
}

TEST_F(SoundManagerTest, DefinitionFilesRegisterSoundsAndConfigureGroups)
{
    TST::LogCapture capture;
    // The file defines Click twice. The second definition replaces the first with an error in the
    // log, which is why the checks below expect again.wav.
    manager->LoadSoundDefinitions(kData + "/Sounds.xml");
    EXPECT_EQ(manager->GetSoundNameList(), (std::vector<std::string>{"Click", "Theme", "wind"}));
    EXPECT_TRUE(capture.Contains("Registering an already existing sound property Click", "ERROR"));
    SND::SoundBufferProperties* const click = manager->FindSoundProperties("Click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->GetInput()->GetFileName(), "again.wav");
    EXPECT_FLOAT_EQ(click->GetVolumeMax(), 0.5f);
    // A definition takes the directory of the file it was read from, and its sound file is looked
    // up relative to that.
    EXPECT_EQ(click->GetDirectory(), kData);
    SND::SoundBufferProperties* const theme = manager->FindSoundProperties("Theme");
    ASSERT_NE(theme, nullptr);
    EXPECT_TRUE(theme->IsStream());
    EXPECT_TRUE(theme->IsLoop());

    ASSERT_NE(manager->FindGroup("Generic2DSource"), nullptr);
    ASSERT_NE(manager->FindGroup("BackMusicSource"), nullptr);
    EXPECT_EQ(manager->FindGroup("Generic2DSource")->GetMaxSounds(), 4u);
    EXPECT_EQ(manager->FindGroup("Generic2DSource")->GetCategory(), "undefined");
    EXPECT_TRUE(manager->FindGroup("BackMusicSource")->IsMusic());
    // The two volumes differ on purpose: a group marked as music must follow the first and any
    // other group the second.
    manager->SetMusicVolume(0.25f);
    manager->SetSoundVolume(0.5f);
    EXPECT_FLOAT_EQ(manager->FindGroup("BackMusicSource")->GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(manager->FindGroup("Generic2DSource")->GetVolume(), 0.5f);

    // Missing and broken files are skipped without a word.
    capture.Clear();
    manager->LoadSoundDefinitions(kData + "/Absent.xml");
    manager->LoadSoundDefinitions(kData + "/Truncated.xml");
    EXPECT_EQ(manager->GetSoundNameList().size(), 3u);
    // Only files that were read successfully are listed, so neither the absent nor the truncated
    // one appears.
    EXPECT_EQ(manager->GetLoadedDefinitionFiles(), (std::vector<std::string>{kData + "/Sounds.xml"}));
}

TEST_F(SoundManagerTest, DefinitionFilesOfAVolume)
{
    TST::TempDir dir;
    {
        // The volume is open only inside this block. The relative path is found in it, and the
        // definition read from it remains registered after the volume is closed.
        const TST::DefaultVolume volume(dir.Join("data.vfs"),
                                        {{"sounds/packed.xml", "<RCC><qresource><sound name='Bell'><file>bell.wav</file>"
                                                               "</sound></qresource></RCC>"}});
        ASSERT_TRUE(volume.IsOpen());
        manager->LoadSoundDefinitions("sounds/packed.xml");
    }
    EXPECT_EQ(manager->GetSoundNameList(), (std::vector<std::string>{"Bell"}));
}

TEST_F(SoundManagerTest, DefinitionPropertiesInReadingOrder)
{
    TST::TempDir dir;
    dir.WriteFile("Sounds.xml",
                  "<RCC><qresource>"
                  "<sound name=\"Faded\" fadein=\"1\" fade=\"3\" volume_min=\"0.2\" gain=\"0.5\"><file>a.wav</file></sound>"
                  "<sound name=\"Child\"><property name=\"stream\">true</property><file>b.wav</file></sound>"
                  "<sound name=\"Ranged\" volume_min=\"0.8\" volume_max=\"0.4\" loop=\"yes\"><file>c.wav</file></sound>"
                  "<sound name=\"Far\" min_distance=\"2\" half_distance=\"12\"><file>d.wav</file></sound>"
                  "<sound><file>Sounds\\Ambient\\.\\wind.ogg</file></sound>"
                  "<sound name=\"Both\"><file>e.wav</file><alias>Far</alias></sound>"
                  "<sound name=\"Nothing\"/>"
                  "</qresource></RCC>");
    TST::LogCapture capture;
    manager->LoadSoundDefinitions(dir.Join("Sounds.xml"));

    SND::SoundBufferProperties* const faded = manager->FindSoundProperties("Faded");
    ASSERT_NE(faded, nullptr);
    // The single fade value sets both times and takes the place of the earlier fadein of 1.
    EXPECT_FLOAT_EQ(faded->GetFadeInTime(), 3.0f);
    EXPECT_FLOAT_EQ(faded->GetFadeOutTime(), 3.0f);
    // In the same way gain sets both ends of the range, so the volume_min of 0.2 does not survive.
    EXPECT_FLOAT_EQ(faded->GetVolumeMin(), 0.5f);
    EXPECT_FLOAT_EQ(faded->GetVolumeMax(), 0.5f);
    // Faded gives no distances, and then there is no attenuation object at all; callers have to
    // allow for null.
    EXPECT_EQ(faded->GetAttenuation(), nullptr);

    ASSERT_NE(manager->FindSoundProperties("Child"), nullptr);
    // A property child element counts just like the attribute of that name, and it must not cause
    // the warning checked next.
    EXPECT_TRUE(manager->FindSoundProperties("Child")->IsStream());
    EXPECT_FALSE(capture.Contains("Source property stream should be set as XML attribute"));

    SND::SoundBufferProperties* const ranged = manager->FindSoundProperties("Ranged");
    ASSERT_NE(ranged, nullptr);
    EXPECT_FALSE(ranged->IsLoop()) << "only true and false are booleans";

    SND::SoundBufferProperties* const far = manager->FindSoundProperties("Far");
    ASSERT_NE(far, nullptr);
    ASSERT_NE(far->GetAttenuation(), nullptr);
    EXPECT_FLOAT_EQ(far->GetAttenuation()->GetReferenceDistance(), 2.0f);
    // The rolloff is chosen so that the gain is one half at half_distance: 2 / (12 - 2) = 0.2. In
    // OpenAL's inverse distance model a distance of 12 then gives 2 / (2 + 0.2 * 10) = 0.5.
    EXPECT_FLOAT_EQ(far->GetAttenuation()->GetRolloff(), 0.2f);

    SND::SoundBufferProperties* const wind = manager->FindSoundProperties("wind");
    // The definition has no name attribute, so the name comes from the file name without its
    // directory and extension.
    ASSERT_NE(wind, nullptr);
    // Backslashes become slashes and the "." step is taken out, which makes the path usable on
    // every platform.
    EXPECT_EQ(wind->GetInput()->GetFileName(), "Sounds/Ambient/wind.ogg");

    EXPECT_TRUE(capture.Contains("Sound Both defined both as a file and alias. Using file def.", "WARN"));
    ASSERT_NE(manager->FindSoundProperties("Nothing"), nullptr);
    // A definition with neither file nor alias is still registered, but its input is null.
    EXPECT_EQ(manager->FindSoundProperties("Nothing")->GetInput(), nullptr);

    // Sounds made from them carry the sorted range and the loop flag.
    dir.WriteFile("c.wav", "RIFF");
    // The silent handler now serves wav files, so the four bytes written above are enough: the
    // file only has to exist.
    manager->RegisterSoundFormatHandler("Wav", new SND::Testing::SilentFormatHandler);
    SND::AbstractSound* const sound = manager->Get("Ranged");
    ASSERT_NE(sound, nullptr);
    // The definition gave 0.8 as minimum and 0.4 as maximum; the sound has them in ascending
    // order.
    EXPECT_FLOAT_EQ(sound->GetVolumeMin(), 0.4f);
    EXPECT_FLOAT_EQ(sound->GetVolumeMax(), 0.8f);
    EXPECT_EQ(sound->GetProperties(), ranged);
    EXPECT_EQ(sound->GetName(), "Ranged");
}

TEST_F(SoundManagerTest, LoadNeedsAnExistingFileAndAHandler)
{
    TST::TempDir dir;
    dir.WriteFile("Sounds/click.wav", "RIFF");
    dir.WriteFile("Sounds/song.flac", "fLaC");
    unsigned made = 0;
    // The handler writes to the local counter, which is declared before any sound is requested and
    // read after the first load.
    manager->RegisterSoundFormatHandler("Wav", new CountingHandler(true, &made));
    {
        TST::LogCapture capture;
        manager->RegisterSoundFormatHandler("Flac", new CountingHandler(false));
        EXPECT_TRUE(capture.Contains("Sound format Flac is not handled", "INFO"));
        // An unavailable handler is turned away at registration, so later lookups behave as if the
        // format had never been offered.
        EXPECT_EQ(manager->GetFormatHandler("Flac"), nullptr);
    }
    EXPECT_NE(manager->FindFormatHandler("Sounds/click.wav"), nullptr);
    EXPECT_FALSE(manager->HasFormatHandler("Sounds/song.flac"));
    // The dot belongs to the directory. Only a dot in the last part of the path starts an
    // extension.
    EXPECT_FALSE(manager->HasFormatHandler("Sounds.d/noextension"));

    const std::string sounds = dir.Join("Sounds");
    manager->AddSoundProperties(manager->CreateBasicSoundProperties("Click", sounds, "click.wav"));
    manager->AddSoundProperties(manager->CreateBasicSoundProperties("Song", sounds, "song.flac"));
    // The three failures are kept apart by their definitions: Song has a file but no handler, Gone
    // has a handler but no file, and Empty names no file at all.
    manager->AddSoundProperties(manager->CreateBasicSoundProperties("Gone", sounds, "gone.wav"));
    manager->AddSoundProperties(manager->CreateBasicSoundProperties("Empty", dir.Join("none"), ""));
    EXPECT_NE(manager->Get("Click"), nullptr);
    EXPECT_EQ(made, 1u);
    TST::LogCapture capture;
    EXPECT_EQ(manager->Get("Song"), nullptr);
    EXPECT_TRUE(capture.Contains("Unable to load sound 'Song'", "ERROR"));
    EXPECT_EQ(manager->Get("Gone"), nullptr);
    // A missing file gives null without this error, which is reserved for a file that exists but
    // cannot be loaded.
    EXPECT_FALSE(capture.Contains("Unable to load sound 'Gone'"));
    // No file name at all: silence rather than nothing.
    EXPECT_EQ(manager->Get("Empty"), manager->GetNullSound());
}

TEST_F(SoundManagerTest, ResolvePathTriesTheSearchRootsInOrder)
{
    TST::TempDir dir;
    dir.WriteFile("external/Sounds/both.wav", "x");
    dir.WriteFile("local/Sounds/both.wav", "x");
    dir.WriteFile("external/Sounds/far.wav", "x");
    // The search roots below are relative, so the working directory has to be the temporary one
    // while paths are resolved.
    TST::ScopedCurrentDir inside(dir.Path());
    manager->AddSearchRoot("external");
    manager->AddSearchRoot("local");
    // The file exists under both roots, and the root added last is the one that wins.
    EXPECT_EQ(manager->ResolvePath("Sounds", "both.wav"), "local/Sounds/both.wav");
    EXPECT_EQ(manager->ResolvePath("Sounds", "far.wav"), "external/Sounds/far.wav");
    // When no root has the file, the plain joined path comes back rather than an empty string.
    EXPECT_EQ(manager->ResolvePath("Sounds", "none.wav"), "Sounds/none.wav");
    // A complete directory is not searched for.
    EXPECT_EQ(manager->ResolvePath(dir.Join("local/Sounds"), "both.wav"), dir.Join("local/Sounds/both.wav"));
    // The file exists under the external root, yet an absolute directory is returned joined as it
    // stands, even if nothing is there.
    EXPECT_EQ(manager->ResolvePath("/nowhere", "far.wav"), "/nowhere/far.wav");
}

TEST_F(SoundManagerTest, FuzzSeedsLoadPlayAndReloadCleanly)
{
    const std::string corpus = kData + "/../../fuzz/corpus/DefinitionsFuzz/";
    for (const char* seed : {"children.xml", "sounds.xml", "source.xml", "playlists.xml", "aliases.xml"}) {
        SCOPED_TRACE(seed);
        manager->LoadSoundDefinitions(corpus + seed);
        // Missing and broken definition files are skipped silently. Without this check a wrong
        // corpus path would let the loop pass without testing anything.
        ASSERT_FALSE(manager->GetLoadedDefinitionFiles().empty());
        for (const std::string& name : manager->GetSoundNameList()) {
            manager->PlayOnGroup("Fuzz", name);
            manager->LoadSound(name);
        }
        // The state is logged while groups, emitters and sounds from the seed still exist, so that
        // the listing has to walk all of them.
        manager->LogState();
        // The teardown goes from users to what they use: voices stop, emitters go, then the cached
        // sounds and last the definitions. The next seed then registers its names without meeting
        // those of the previous one.
        manager->StopAllNow();
        manager->DestroyEmitters();
        manager->Clear();
        manager->DeleteAllSoundProperties();
    }
    // The seed with property children: the group read its fallbacks.
    manager->LoadSoundDefinitions(corpus + "children.xml");
    SND::EmitterGroup* const group = manager->FindGroup("Ambience");
    ASSERT_NE(group, nullptr);
    // The group's values come from property children here, so these checks fail if only attributes
    // are read.
    EXPECT_EQ(group->GetMaxSounds(), 2u);
    EXPECT_TRUE(group->IsMusic());
    EXPECT_FLOAT_EQ(group->GetAttenuation().GetReferenceDistance(), 3.0f);
    EXPECT_TRUE(manager->HasSoundProperties("rain"));
    EXPECT_EQ(manager->FindSoundProperties("Wind")->GetInput()->GetFileName(), "Sounds/wind.wav");
}

TEST_F(SoundManagerTest, FinalisedEmittersLeaveTheirSourceToTheFrameStep)
{
    SND::EmitterGroup* const group = manager->GetOrCreateGroup("Loose");
    // The emitter belongs to a group but is deleted directly below, without asking the group or
    // the manager.
    SND::Emitter* const loose = new SND::Emitter(group);
    const unsigned source = loose->GetSource();
    ASSERT_TRUE(alIsSource(source));
    // As the collector would, from whichever thread it runs on.
    delete loose;
    // The destructor only hands over the source number. The source itself lives on until Update
    // deletes it in the frame step.
    EXPECT_TRUE(alIsSource(source));
    manager->Update();
    EXPECT_FALSE(alIsSource(source));
}

// Adds a global Lua state in which the manager is reachable as SND, so that scripts and direct
// calls can be checked against the same manager.
class ManagerLuaTest : public SoundManagerTest
{
protected:
    void SetUp() override
    {
        SoundManagerTest::SetUp();
        state = LUA::CreateGlobalState();
        manager->RegisterLuaMethods(state);
    }
    void TearDown() override
    {
        // The Lua state goes first, while the manager behind its SND table still exists.
        LUA::DestroyGlobalState();
        SoundManagerTest::TearDown();
    }

    // A failed assertion here leaves only Run, not the calling test, so the test goes on with
    // whatever the script had set by then.
    void Run(const std::string& code) { ASSERT_EQ(Error(code), "") << code; }
    // Runs the code under pcall and returns its error message, or an empty string on success. The
    // code sits inside a function on one line with the closing end, so it must not finish with a
    // Lua comment. Results have to be globals, since locals vanish with that function.
    std::string Error(const std::string& code)
    {
        const std::string guarded = "ok, message = pcall(function() " + code + " end)";
        EXPECT_EQ(state->DoString(guarded.c_str()), 0);
        return state->GetGlobals()["ok"].GetBoolean() ? std::string() : state->GetGlobals()["message"].ToString();
    }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobals()[name]; }

    // Borrowed: the state is created and destroyed through the LUA functions, not deleted here.
    LuaPlus::LuaState* state = nullptr;
};

TEST_F(ManagerLuaTest, SwitchesAndVolumes)
{
    // The group exists before the script runs, so the later check shows that a volume change
    // reaches groups that are already there.
    manager->GetOrCreateGroup("Ambience");
    Run("SND:SetVolume(0.5) SND:SetSoundVolume(0.25) SND:EnableMusic(false)\n"
        "volume, sounds, music = SND:GetVolume(), SND:GetSoundVolume(), SND:IsMusicEnable()\n"
        "SND:SetBackgroundPlayEnabled(false) background = SND:IsBackgroundPlayEnabled()\n"
        "SND:EnableSoundPreload(true) preload = SND:ShouldReferenceSounds()\n"
        "name, infos = SND:GetDeviceName(), SND:GetDeviceInfos()");
    EXPECT_FLOAT_EQ(Global("volume").GetFloat(), 0.5f);
    EXPECT_FLOAT_EQ(Global("sounds").GetFloat(), 0.25f);
    // The group has the sound volume of 0.25 alone. The overall volume of 0.5 is not multiplied
    // into it.
    EXPECT_FLOAT_EQ(manager->FindGroup("Ambience")->GetVolume(), 0.25f);
    EXPECT_FALSE(Global("music").GetBoolean());
    EXPECT_FALSE(Global("background").GetBoolean());
    EXPECT_TRUE(Global("preload").GetBoolean());
    EXPECT_EQ(Global("name").ToString(), manager->GetDeviceName());
    EXPECT_EQ(Global("infos").ToString(), manager->GetDeviceInfos());
    EXPECT_NE(Error("SND:SetVolume('loud')").find("bad argument"), std::string::npos);
    // In Lua the number 1 counts as true in a condition, but the binding accepts only a real
    // boolean.
    EXPECT_NE(Error("SND:EnableMusic(1)").find("bad argument"), std::string::npos);
}

TEST_F(ManagerLuaTest, GetEmitterCreatesTheGroupAndStealsOnlyForTrue)
{
    SND::Testing::AddSilentSound(*manager, "Click");
    Run("first = SND:GetEmitter('GUI::Source')");
    ASSERT_NE(manager->FindGroup("GUI::Source"), nullptr);
    // Group names are compared exactly, unlike the names of cached sounds.
    EXPECT_EQ(manager->FindGroup("gui::source"), nullptr);
    ASSERT_EQ(manager->FindGroup("GUI::Source")->GetEmitterCount(), 1u);
    SND::Emitter* const voice = *manager->FindGroup("GUI::Source")->GetEmitters().begin();
    voice->SetSoundByName("Click");
    voice->Play();
    // The voice has to be busy from here on. If it were idle, the next request could simply be
    // given it again and would say nothing about stealing.
    ASSERT_TRUE(voice->IsPlaying());
    // One voice, busy: only a true steal takes it.
    Run("busy = SND:GetEmitter('GUI::Source', 1) stolen = SND:GetEmitter('GUI::Source', true)\n"
        "again = SND:GetEmitter(42)");
    EXPECT_TRUE(Global("first").IsTable());
    EXPECT_TRUE(Global("busy").IsNil());
    EXPECT_TRUE(Global("stolen").IsTable());
    // A number is accepted as a name and turned into its text, while the table in the next check
    // is an error.
    EXPECT_NE(manager->FindGroup("42"), nullptr);
    EXPECT_NE(Error("SND:GetEmitter({})").find("bad argument"), std::string::npos);
}

TEST_F(ManagerLuaTest, CreateSoundRegistersNewNamesOnly)
{
    // Click is registered in advance with a definition of a recognisable type, which shows at the
    // end whether the script replaced it.
    SND::Testing::AddSilentSound(*manager, "Click");
    Run("SND:CreateSound({name = 'Zap', path = 'zap.wav', root = 'Sounds', fade = 2, fadeout = 1, loop = true})\n"
        "SND:CreateSound({name = 'Plain', fade = 'slow', stream = 1})\n"
        "SND:CreateSound({path = 'nameless.wav'}) SND:CreateSound({name = ''})\n"
        "SND:CreateSoundBuffer({name = 'Click', path = 'other.wav'})\n"
        "names = SND:GetSoundNameList()");
    // The entries without a name or with an empty one were passed over without raising an error,
    // since Run would have reported it.
    EXPECT_EQ(manager->GetSoundNameList(), (std::vector<std::string>{"Click", "Plain", "Zap"}));
    SND::SoundBufferProperties* const zap = manager->FindSoundProperties("Zap");
    ASSERT_NE(zap, nullptr);
    // The value of fade applies to both directions, and the separate fadeout of 1 then replaces
    // the second.
    EXPECT_FLOAT_EQ(zap->GetFadeInTime(), 2.0f);
    EXPECT_FLOAT_EQ(zap->GetFadeOutTime(), 1.0f);
    EXPECT_TRUE(zap->IsLoop());
    EXPECT_FALSE(zap->IsStream());
    EXPECT_EQ(zap->GetDirectory(), "Sounds");
    EXPECT_EQ(zap->GetInput()->GetFileName(), "zap.wav");
    SND::SoundBufferProperties* const plain = manager->FindSoundProperties("Plain");
    ASSERT_NE(plain, nullptr);
    // Values of the wrong type are ignored and leave the default: the text given for fade means no
    // fade, and the number given for stream does not make a stream.
    EXPECT_FLOAT_EQ(plain->GetFadeInTime(), 0.0f);
    EXPECT_FALSE(plain->IsStream());
    // The definition is still the one added from C++, so CreateSoundBuffer left the existing name
    // alone.
    EXPECT_NE(dynamic_cast<SND::Testing::SilentProperties*>(manager->FindSoundProperties("Click")), nullptr);

    LuaPlus::LuaObject names = Global("names");
    ASSERT_TRUE(names.IsTable());
    // Lua lists start at 1, so entries 1 and 3 are the first and last of the three sorted names.
    EXPECT_EQ(names[1].ToString(), "Click");
    EXPECT_EQ(names[3].ToString(), "Zap");
    EXPECT_NE(Error("SND:CreateSound('Zap')").find("bad argument"), std::string::npos);
}

TEST_F(ManagerLuaTest, TableOutlivingTheManagerRaises)
{
    // The second global refers to the same table, so a script can go on using it after the manager
    // has shut down.
    Run("held = SND");
    // TearDown will call Shutdown again, so this test also needs a second call to be accepted.
    manager->Shutdown();
    // The call must come back as an ordinary Lua error that pcall can catch; the wording of the
    // message is left open.
    EXPECT_NE(Error("held:SetVolume(0.5)"), "");
}

} // namespace
