// Playlist and alias definitions of the sound definition files: which
// compound sound they make, what their entries carry, alias sharing and
// alias chains that lead back to themselves.
#include <string>

#include <AL/al.h>
#include <gtest/gtest.h>

#include "library/dev/src/snd/Playlist.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"

namespace {

// Writes small definition files into a temporary folder, loads them through the sound manager, and
// checks both the parsed properties and the sounds the manager makes from them. Load registers the
// definitions, FindSoundProperties gives a definition back by name, and Get turns a name into a
// sound. The manager is a singleton, set up on the null device for each test and released after
// it, so no definition passes from one test to the next. Tests that depend on time advance the
// stream manager themselves through Tick.
class CompoundDefinitionsTest : public ::testing::Test
{
protected:
    // Once for the whole suite, ahead of the first Load, since the definitions are XML.
    static void SetUpTestSuite() { XML::Initialize(); }
    // The null device spares the tests any audio hardware. The stream manager's own running is
    // switched off so that fades move by counted passes and not by the clock, and the silent
    // handler takes the Wav format so that no real samples are needed.
    void SetUp() override
    {
        manager = SND::SoundManager::GetInstance();
        SND::Testing::OpenNullDevice(*manager);
        manager->GetStreamManager().SetRunning(false);
        manager->RegisterSoundFormatHandler("Wav", new SND::Testing::SilentFormatHandler);
    }
    void TearDown() override
    {
        // Shutdown needs the instance, so it comes before the release; the manager pointer must
        // not be used after that.
        manager->Shutdown();
        SND::SoundManager::ReleaseInstance();
    }

    // One "qresource" of definitions, read from a file beside existing wav files.
    void Load(const std::string& definitions)
    {
        // The content is just four bytes and no playable sound. That is enough because the silent
        // handler makes the sounds; the files only have to exist.
        for (const char* file : {"a.wav", "b.wav", "c.wav"})
            dir.WriteFile(file, "RIFF");
        dir.WriteFile("Sounds.xml", "<RCC><qresource>" + definitions + "</qresource></RCC>");
        manager->LoadSoundDefinitions(dir.Join("Sounds.xml"));
    }
    // Gives null for an unknown name and also for a definition that is not a playlist, so callers
    // assert the result before they use it.
    SND::PlaylistProperties* Playlist(const std::string& name)
    {
        return dynamic_cast<SND::PlaylistProperties*>(manager->FindSoundProperties(name));
    }
    // The fade test counts one pass as a tenth of a second: 15 passes bring a fade of 3 s to its
    // middle.
    void Tick(int count)
    {
        for (int i = 0; i < count; ++i)
            manager->GetStreamManager().RunPass();
    }
    static float SourceGain(const SND::Emitter& emitter)
    {
        // OpenAL gains are never negative, so a query that fails leaves -1 and the comparison in
        // the test fails too.
        ALfloat gain = -1.0f;
        alGetSourcef(emitter.GetSource(), AL_GAIN, &gain);
        return gain;
    }

    SND::SoundManager* manager = nullptr;
    TST::TempDir dir;
};

// Similar words give different results. "shuffle" keeps the plain playlist and sets its shuffle
// flag, while "auto_shuffle" makes a ShuffleSound with the flag off; "sequence" stays plain, while
// "series" makes a SequenceSound. An unknown order such as "sideways" plays like none at all. A
// playing period outweighs the order: "Rare" asks for random but becomes an OccasionalSound, and
// its random order survives only as the shuffle flag.
TEST_F(CompoundDefinitionsTest, PlayOrderAndPeriodsChooseTheCompoundSound)
{
    Load("<sound name=\"Shuffled\" type=\"playlist\" play_order=\"shuffle\"><file>a.wav</file></sound>"
         "<sound name=\"InOrder\" type=\"playlist\" play_order=\"sequence\"><file>a.wav</file></sound>"
         "<sound name=\"Plain\" type=\"playlist\"><file>a.wav</file></sound>"
         "<sound name=\"Odd\" type=\"playlist\" play_order=\"sideways\"><file>a.wav</file></sound>"
         "<sound name=\"Random\" type=\"playlist\" play_order=\"random\"><file>a.wav</file></sound>"
         "<sound name=\"Walk\" type=\"playlist\" play_order=\"auto_shuffle\"><file>a.wav</file></sound>"
         "<sound name=\"Series\" type=\"playlist\"><property name=\"play_order\">series</property>"
         "<file>a.wav</file></sound>"
         "<sound name=\"Rare\" type=\"playlist\" play_order=\"random\" min_playing_period=\"3\"><file>a.wav</file></sound>"
         "<sound name=\"RareInOrder\" type=\"playlist\" max_playing_period=\"4\"><file>a.wav</file></sound>"
         "<sound name=\"Single\" type=\"Playlist\"><file>a.wav</file></sound>");
    // kPlaylist stands for a list that is none of the four derived kinds.
    enum Kind { kPlaylist, kRandom, kShuffle, kSequence, kOccasional };
    const struct
    {
        const char* name;
        Kind kind;
        bool shuffle;
    } rows[] = {
        {"Shuffled", kPlaylist, true}, {"InOrder", kPlaylist, false},  {"Plain", kPlaylist, false},
        {"Odd", kPlaylist, false},     {"Random", kRandom, false},     {"Walk", kShuffle, false},
        {"Series", kSequence, false},  {"Rare", kOccasional, true},    {"RareInOrder", kOccasional, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SND::AbstractSound* const sound = manager->Get(row.name);
        // The cast also succeeds for the derived kinds, so it shows only that the row is some
        // playlist; the casts below tell which one.
        SND::Playlist* const list = dynamic_cast<SND::Playlist*>(sound);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetName(), row.name);
        EXPECT_EQ(list->IsShuffle(), row.shuffle);
        // All four kinds are tested for every row, so a sound of the wrong kind fails twice: once
        // for the kind it is and once for the kind it should be.
        EXPECT_EQ(dynamic_cast<SND::RandomSound*>(sound) != nullptr, row.kind == kRandom);
        EXPECT_EQ(dynamic_cast<SND::ShuffleSound*>(sound) != nullptr, row.kind == kShuffle);
        EXPECT_EQ(dynamic_cast<SND::SequenceSound*>(sound) != nullptr, row.kind == kSequence);
        EXPECT_EQ(dynamic_cast<SND::OccasionalSound*>(sound) != nullptr, row.kind == kOccasional);
        // An entry is named after its list, then "&&" and its index from zero, so the single file
        // of "Plain" is "Plain&&0".
        EXPECT_EQ(list->GetEntries(), std::vector<std::string>{std::string(row.name) + "&&0"});
    }
    // Only the maximum of 4 was given, and the minimum takes the same value.
    auto* const rare = dynamic_cast<SND::OccasionalSound*>(manager->Get("RareInOrder"));
    ASSERT_NE(rare, nullptr);
    EXPECT_EQ(rare->GetMinPeriod(), 4u);
    EXPECT_EQ(rare->GetMaxPeriod(), 4u);
    // Only the exact type makes a playlist.
    EXPECT_EQ(dynamic_cast<SND::Playlist*>(manager->Get("Single")), nullptr);
}

// Stream, both fades and the gain pass from the list to each entry. Loop, pitch and distance do
// not: they stay with the compound sound, as the last checks show, so the list as a whole loops
// while its entries play once.
TEST_F(CompoundDefinitionsTest, EntriesAreDefinitionsOfTheirOwnWithThePlaylistSettings)
{
    // The note element is skipped without using up an index, so c.wav is entry 3 and the count is
    // 4. The second path, with its backslashes and parent step, comes down to b.wav. "Drop" is
    // defined after the list that names it, so an alias may point forward.
    Load("<sound name=\"Rain\" type=\"playlist\" stream=\"true\" loop=\"true\" fade=\"2\" gain=\"0.5\""
         " pitch_min=\"0.5\" min_distance=\"3\" max_playing_period=\"5\">"
         "<file>a.wav</file><note>ignored</note><file>sub\\..\\b.wav</file><alias>Drop</alias><file>c.wav</file>"
         "</sound>"
         "<sound name=\"Drop\"><file>a.wav</file></sound>");
    SND::PlaylistProperties* const rain = Playlist("Rain");
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->GetEntryCount(), 4u);
    EXPECT_EQ(rain->GetMinPlayingPeriod(), 5u);
    EXPECT_EQ(rain->GetMaxPlayingPeriod(), 5u);
    EXPECT_TRUE(rain->FileExists());

    // Null marks the entry that is an alias and has an AliasBufferInput in place of a file.
    const char* const files[] = {"a.wav", "b.wav", nullptr, "c.wav"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        SND::SoundBufferProperties* const entry = manager->FindSoundProperties("Rain&&" + std::to_string(i));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetDirectory(), rain->GetDirectory());
        EXPECT_TRUE(entry->IsStream());
        EXPECT_FALSE(entry->IsLoop());
        EXPECT_FLOAT_EQ(entry->GetFadeInTime(), 2.0f);
        EXPECT_FLOAT_EQ(entry->GetFadeOutTime(), 2.0f);
        EXPECT_FLOAT_EQ(entry->GetVolumeMin(), 0.5f);
        EXPECT_FLOAT_EQ(entry->GetVolumeMax(), 0.5f);
        EXPECT_FLOAT_EQ(entry->GetPitchMin(), 1.0f);
        EXPECT_EQ(entry->GetAttenuation(), nullptr);
        if (files[i]) {
            EXPECT_EQ(entry->GetInput()->GetFileName(), files[i]);
        } else {
            auto* const alias = dynamic_cast<SND::AliasBufferInput*>(entry->GetInput());
            ASSERT_NE(alias, nullptr);
            EXPECT_EQ(alias->GetAlias(), "Drop");
        }
    }
    // No play_order is given; the period of 5 alone makes the list an OccasionalSound.
    auto* const sound = dynamic_cast<SND::OccasionalSound*>(manager->Get("Rain"));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetMinPeriod(), 5u);
    EXPECT_EQ(sound->GetMaxPeriod(), 5u);
    EXPECT_EQ(sound->GetSubSoundNames(),
              (std::vector<std::string>{"Rain&&0", "Rain&&1", "Rain&&2", "Rain&&3"}));
    EXPECT_TRUE(sound->IsLooping());
    EXPECT_FLOAT_EQ(sound->GetPitchMin(), 0.5f);
    EXPECT_NE(sound->GetDistanceAttenuation(), nullptr);
}

// A fraction is cut, not rounded: 2.9 becomes 2, and the missing maximum follows it. With a
// minimum of 7 over a maximum of 3, the maximum wins and both are 3. Text that is no number and a
// negative value both come out as 0, which means no period.
TEST_F(CompoundDefinitionsTest, PeriodsAreWholeRequestsAndTheMinimumNeverPassesTheMaximum)
{
    // Set up before Load, because the warning about crossed periods is logged while the
    // definitions are read.
    TST::LogCapture capture;
    Load("<sound name=\"Fraction\" type=\"playlist\" min_playing_period=\"2.9\"><file>a.wav</file></sound>"
         "<sound name=\"Crossed\" type=\"playlist\" min_playing_period=\"7\" max_playing_period=\"3\">"
         "<file>a.wav</file></sound>"
         "<sound name=\"Words\" type=\"playlist\" min_playing_period=\"often\"><file>a.wav</file></sound>"
         "<sound name=\"Negative\" type=\"playlist\" max_playing_period=\"-4\"><file>a.wav</file></sound>");
    const struct
    {
        const char* name;
        unsigned minimum;
        unsigned maximum;
    } rows[] = {{"Fraction", 2, 2}, {"Crossed", 3, 3}, {"Words", 0, 0}, {"Negative", 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(Playlist(row.name), nullptr);
        EXPECT_EQ(Playlist(row.name)->GetMinPlayingPeriod(), row.minimum);
        EXPECT_EQ(Playlist(row.name)->GetMaxPlayingPeriod(), row.maximum);
    }
    EXPECT_TRUE(capture.Contains("Sound Crossed: min_playing_period 7 is above max_playing_period 3, using 3", "WARN"));
    // Without periods the list is an ordinary playlist.
    EXPECT_EQ(dynamic_cast<SND::OccasionalSound*>(manager->Get("Words")), nullptr);
}

TEST_F(CompoundDefinitionsTest, AliasSharesTheAliasedSoundAndRenamesIt)
{
    Load("<sound name=\"Bell\" loop=\"false\"><file>a.wav</file></sound>"
         "<sound name=\"Chime\" loop=\"true\" volume_min=\"0.3\" volume_max=\"0.3\"><alias>Bell</alias></sound>"
         "<sound name=\"Ghost\"><alias>Nobody</alias></sound>");
    // Bell has to be checked before Chime is requested: that request rewrites the name, loop and
    // volume of the very object this pointer refers to.
    SND::AbstractSound* const bell = manager->Get("Bell");
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->GetName(), "Bell");
    EXPECT_FALSE(bell->IsLooping());
    SND::AbstractSound* const chime = manager->Get("Chime");
    EXPECT_EQ(chime, bell);
    // Kept as the game has it: the shared object now carries the alias's definition.
    EXPECT_EQ(bell->GetName(), "Chime");
    EXPECT_TRUE(bell->IsLooping());
    EXPECT_FLOAT_EQ(bell->GetVolumeMax(), 0.3f);
    EXPECT_EQ(bell->GetProperties(), manager->FindSoundProperties("Chime"));
    // An alias of a name that is not defined gives null and not a sound without content.
    EXPECT_EQ(manager->Get("Ghost"), nullptr);
}

// Two limits are tested together: aliases that come back to themselves must end, and so must
// chains that are merely too long. Link0 reaches its file after 200 aliases and loads, while Deep0
// would need 2000 and is refused.
TEST_F(CompoundDefinitionsTest, AliasCyclesEndWithoutASound)
{
    std::string chain;
    for (int i = 0; i < 200; ++i)
        chain += "<sound name=\"Link" + std::to_string(i) + "\"><alias>Link" + std::to_string(i + 1) + "</alias></sound>";
    for (int i = 0; i < 2000; ++i)
        chain += "<sound name=\"Deep" + std::to_string(i) + "\"><alias>Deep" + std::to_string(i + 1) + "</alias></sound>";
    Load("<sound name=\"A\"><alias>B</alias></sound><sound name=\"B\"><alias>A</alias></sound>"
         "<sound name=\"Self\"><alias>self</alias></sound>"
         // A nameless alias takes the aliased name: it replaces Echo by an alias of itself.
         "<sound name=\"Echo\"><file>a.wav</file></sound><sound><alias>Echo</alias></sound>"
         "<sound name=\"Loop\" type=\"playlist\" loop=\"true\"><alias>Loop</alias><file>a.wav</file></sound>" +
         chain + "<sound name=\"Link200\"><file>a.wav</file></sound><sound name=\"Deep2000\"><file>a.wav</file></sound>");
    {
        TST::LogCapture capture;
        // Following A leads to B and back to A, so this one request logs an error for each of the
        // two names.
        EXPECT_EQ(manager->Get("A"), nullptr);
        EXPECT_TRUE(capture.Contains("Unable to load sound 'A'", "ERROR"));
        EXPECT_TRUE(capture.Contains("Unable to load sound 'B'", "ERROR"));
        EXPECT_EQ(manager->Get("Self"), nullptr);
        EXPECT_EQ(manager->Get("Echo"), nullptr);
        EXPECT_TRUE(capture.Contains("Unable to load sound 'Echo'", "ERROR"));
    }
    // A long chain that ends in a file is no cycle; a far deeper one is refused before the stack runs out.
    EXPECT_NE(manager->Get("Link0"), nullptr);
    EXPECT_EQ(manager->Get("Deep0"), nullptr);
    // This one is 100 aliases away from the file, and it still loads after the walk from Deep0 was
    // refused.
    EXPECT_NE(manager->Get("Deep1900"), nullptr);

    // A playlist entry that aliases its own playlist plays nothing for that entry.
    SND::Emitter* const emitter = manager->GetEmitter("Lists", false);
    SND::Playlist* const loop = dynamic_cast<SND::Playlist*>(manager->Get("Loop"));
    ASSERT_NE(loop, nullptr);
    TST::LogCapture capture;
    // Attaching the list picks its first entry, "Loop&&0", which is an alias of the list itself.
    // The entry resolves to the manager's null sound, so the list has a current sound to step on
    // from and not a null pointer.
    emitter->SetBuffer(loop);
    EXPECT_EQ(loop->GetCurrent(), manager->GetNullSound());
    EXPECT_TRUE(capture.Contains("Unable to load sound 'Loop&&0'", "ERROR"));
    // The step leaves the unusable entry behind and reaches "Loop&&1", the real file.
    loop->StepNext(*emitter);
    ASSERT_NE(loop->GetCurrent(), nullptr);
    EXPECT_EQ(loop->GetCurrent()->GetName(), "Loop&&1");
    // Back to the entry that is the playlist itself, now cached under the entry's name.
    loop->StepPrevious(*emitter);
    EXPECT_EQ(loop->GetCurrent(), manager->GetNullSound());
    // The emitter lets go of the list before TearDown shuts the manager down.
    emitter->SetBuffer(nullptr);
}

// Guards against a limit on the number of entries. Indexes start at zero, so the last of the 3000
// is "Crowd&&2999", and the compound sound must name just as many as the definition holds.
TEST_F(CompoundDefinitionsTest, ThousandsOfEntriesAreRead)
{
    std::string entries;
    for (int i = 0; i < 3000; ++i)
        entries += "<file>a.wav</file>";
    Load("<sound name=\"Crowd\" type=\"playlist\" play_order=\"random\">" + entries + "</sound>");
    ASSERT_NE(Playlist("Crowd"), nullptr);
    EXPECT_EQ(Playlist("Crowd")->GetEntryCount(), 3000u);
    EXPECT_NE(manager->FindSoundProperties("Crowd&&2999"), nullptr);
    SND::AbstractSound* const crowd = manager->Get("Crowd");
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(crowd->GetSubSoundNames().size(), 3000u);
}

// "Faded" gives both fadein 1 and fade 3, and the common fade wins for both directions. "Ranged"
// has its limits the wrong way round, 0.8 and 0.4, and still draws between 0.4 and 0.8.
TEST_F(CompoundDefinitionsTest, FadesAndVolumeRangesOfADefinitionReachThePlayback)
{
    Load("<sound name=\"Faded\" fadein=\"1\" fade=\"3\"><file>a.wav</file></sound>"
         "<sound name=\"Ranged\" volume_min=\"0.8\" volume_max=\"0.4\"><file>b.wav</file></sound>");
    SND::Emitter* const emitter = manager->GetEmitter("Fades", false);
    emitter->SetSoundByName("Faded");
    emitter->Play();
    // 3 s both ways: half way after 1.5 s.
    Tick(15);
    EXPECT_NEAR(SourceGain(*emitter), 0.5f, 0.05f);
    // 15 and 16 passes make 31, one more than the 30 of a 3 s fade, so rounding cannot leave it
    // just short of the end.
    Tick(16);
    EXPECT_NEAR(SourceGain(*emitter), 1.0f, 0.01f);
    emitter->Stop();
    Tick(15);
    // Stop only begins the fade out. The emitter counts as playing until the gain has run down,
    // which takes another 31 passes here.
    EXPECT_TRUE(emitter->IsFadingOut());
    EXPECT_NEAR(SourceGain(*emitter), 0.5f, 0.05f);
    Tick(16);
    EXPECT_FALSE(emitter->IsPlaying());

    SND::AbstractSound* const ranged = manager->Get("Ranged");
    ASSERT_NE(ranged, nullptr);
    // Each starts beyond the opposite end of the range, so the first draw replaces both.
    float low = 1.0f;
    float high = 0.0f;
    // Enough draws to come near both ends. If they are spread evenly, the lowest 0.05 of the 0.4
    // wide range is missed by all 400 with a chance of 0.875 to the power of 400, which is
    // practically nil.
    for (int i = 0; i < 400; ++i) {
        const float volume = ranged->GetRandomVolume();
        low = std::min(low, volume);
        high = std::max(high, volume);
    }
    EXPECT_GE(low, 0.4f);
    EXPECT_LT(low, 0.45f);
    EXPECT_LE(high, 0.8f);
    EXPECT_GT(high, 0.75f);
    emitter->SetBuffer(nullptr);
}

TEST_F(CompoundDefinitionsTest, AStreamPropertyChildStreamsLikeTheAttribute)
{
    // Tells which of its two makers each sound came from.
    class RecordingHandler : public SND::Testing::SilentFormatHandler
    {
    public:
        // Holds a reference to the test's own vector, so sounds may be made through this handler
        // only while that vector lives.
        explicit RecordingHandler(std::vector<std::string>& made) : made(made) {}
        SND::AbstractSound* CreateBuffer(SND::SoundBufferProperties* properties) override
        {
            made.push_back(properties->GetName() + ":buffer");
            return SilentFormatHandler::CreateBuffer(properties);
        }
        SND::AbstractSound* CreateStream(SND::SoundBufferProperties* properties) override
        {
            made.push_back(properties->GetName() + ":stream");
            return SilentFormatHandler::CreateStream(properties);
        }

    private:
        std::vector<std::string>& made;
    };
    std::vector<std::string> made;
    // Takes the place of the silent handler from SetUp for the sounds requested below.
    manager->RegisterSoundFormatHandler("Wav", new RecordingHandler(made));
    // The property child must read exactly "true": "TRUE" does not switch streaming on, and that
    // sound is decoded whole.
    Load("<sound name=\"Attribute\" stream=\"true\"><file>a.wav</file></sound>"
         "<sound name=\"Child\"><property name=\"stream\">true</property><file>a.wav</file></sound>"
         "<sound name=\"Whole\"><property name=\"stream\">TRUE</property><file>a.wav</file></sound>");
    for (const char* name : {"Attribute", "Child", "Whole"})
        ASSERT_NE(manager->Get(name), nullptr);
    // The comparison covers order and count too, so each request must reach the handler exactly
    // once.
    EXPECT_EQ(made, (std::vector<std::string>{"Attribute:stream", "Child:stream", "Whole:buffer"}));
}

} // namespace
