// Compound sounds on the null output, ticked by hand: playlists in order and
// reshuffled, random, shuffled, sequential and occasional lists.
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/snd/Playlist.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/xml/Parser.h"

namespace {

// Fixture for lists played on one emitter. The stream manager's own running is switched off, so a
// list moves from entry to entry only when a test calls Tick, and what happens between two ticks
// is under the test's control.
class PlaylistTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { XML::Initialize(); }
    void SetUp() override
    {
        manager = SND::SoundManager::GetInstance();
        SND::Testing::OpenNullDevice(*manager);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
        // manager and emitter without checking them. TearDown still runs.
        ASSERT_TRUE(manager->HasContext());
        // Ticks come from Tick only.
        manager->GetStreamManager().SetRunning(false);
        emitter = manager->GetEmitter("Lists", false);
        ASSERT_NE(emitter, nullptr);
    }
    void TearDown() override
    {
        manager->Shutdown();
        SND::SoundManager::ReleaseInstance();
    }

    // Short entries that end by themselves, named "<list>&&<i>".
    void AddEntries(const std::string& list, unsigned count, float seconds = 0.1f)
    {
        for (unsigned i = 0; i < count; ++i)
            AddEntry(list + "&&" + std::to_string(i), seconds);
    }
    // The entry must not loop: the tests wait for it to run out after `seconds` and then look at
    // what the list does next.
    void AddEntry(const std::string& name, float seconds = 0.1f)
    {
        SND::Testing::SilentProperties* const properties = SND::Testing::AddSilentSound(*manager, name);
        properties->loopSource = false;
        properties->seconds = seconds;
    }
    // The entry names follow from the list's name and the count, so AddEntries has to be called
    // with the same name. MakeList registers no sounds itself, and a name the manager does not
    // know would be looked up as its null sound.
    template <class List>
    List* MakeList(const std::string& name, unsigned count, bool loop)
    {
        List* const list = new List;
        list->SetName(name);
        list->SetEntryCount(count);
        list->SetLooping(loop);
        return list;
    }
    // Gives an empty string when no entry is current, which lets a silent request stand as "" in a
    // list of expected names.
    static std::string CurrentName(const SND::Playlist& list)
    {
        return list.GetCurrent() ? list.GetCurrent()->GetName() : std::string();
    }
    // Runs one pass of the stream manager on the calling thread, so its effects can be checked as
    // soon as it returns.
    void Tick() { manager->GetStreamManager().RunPass(); }
    static void Wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

    // Ticks every 20 ms until `changes` new entries have started or a generous
    // minute is up; whether the emitter played after every tick that started
    // an entry. (An entry may end between any other tick and the check: a
    // stopped list never reaches its changes.)
    bool RunUntilChanges(SND::Playlist& list, std::size_t changes, std::vector<std::string>& played)
    {
        bool alwaysPlaying = true;
        // Counted on top of what `played` already holds: with the first entry recorded and 5
        // changes asked for, the loop ends at 6 names.
        const std::size_t wanted = played.size() + changes;
        // 3000 rounds of 20 ms make the minute. Running out of rounds is not reported here, so a
        // caller that needs the changes must check the size or content of `played`.
        for (int i = 0; i < 3000 && played.size() < wanted; ++i) {
            Wait(20);
            // A change is seen by comparing pointers around the tick. An entry followed by the
            // very same sound object would not be counted.
            const SND::AbstractSound* const before = list.GetCurrent();
            Tick();
            if (list.GetCurrent() != before && list.GetCurrent())
                played.push_back(CurrentName(list));
            alwaysPlaying = alwaysPlaying && (list.GetCurrent() == before || emitter->IsPlaying());
        }
        return alwaysPlaying;
    }

    SND::SoundManager* manager = nullptr;
    SND::Emitter* emitter = nullptr;
};

// None of the three entries is registered with the manager: the names alone make the list
// non-empty and valid. GetEntry also moves the index, which is why the index is checked after each
// call.
TEST_F(PlaylistTest, EntriesAreNamedAfterTheList)
{
    SND::Playlist list;
    list.SetName("music");
    list.SetEntryCount(3);
    EXPECT_EQ(list.GetSubSoundNames(), (std::vector<std::string>{"music&&0", "music&&1", "music&&2"}));
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_TRUE(list.IsValid());
    // Past the end nothing is selected and the index stays.
    EXPECT_EQ(list.GetEntry(3), nullptr);
    EXPECT_EQ(list.GetIndex(), 0u);
    // A name the manager does not know gives its null sound.
    EXPECT_EQ(list.GetEntry(1), manager->GetNullSound());
    EXPECT_EQ(list.GetIndex(), 1u);
}

TEST_F(PlaylistTest, LoopingShuffledListPlaysEveryEntryEachCycleWithoutABreak)
{
    AddEntries("mix", 3);
    // A fixed seed makes whatever is drawn from std::rand the same in each run.
    std::srand(11);
    SND::Playlist* const list = MakeList<SND::Playlist>("mix", 3, true);
    list->SetShuffle(true);
    emitter->SetBuffer(list);
    emitter->Play();
    // Play has already started the first entry, and RunUntilChanges records only entries that
    // start in a tick, so this one is put in by hand. With 5 changes that makes 6 names, two full
    // cycles of three.
    std::vector<std::string> played{CurrentName(*list)};
    ASSERT_TRUE(emitter->IsPlaying());
    EXPECT_TRUE(RunUntilChanges(*list, 5, played)) << "a tick without an entry playing";
    ASSERT_EQ(played.size(), 6u);
    // Three played names can equal this set of three only if none repeats, so each comparison
    // shows that a cycle plays every entry exactly once, whatever the order.
    const std::set<std::string> all{"mix&&0", "mix&&1", "mix&&2"};
    EXPECT_EQ(std::set<std::string>(played.begin(), played.begin() + 3), all);
    EXPECT_EQ(std::set<std::string>(played.begin() + 3, played.end()), all);

    // Each start reshuffles: over a few starts the order changes.
    std::set<std::vector<std::string>> orders;
    // Three entries have 6 possible orders, so two resets may well agree. If the orders are
    // equally likely, eight alike turn up once in 6^7 = 279936 runs.
    for (int i = 0; i < 8; ++i) {
        list->ResetOrder();
        EXPECT_EQ(list->GetIndex(), 0u);
        orders.insert(list->GetEntries());
    }
    EXPECT_GT(orders.size(), 1u);
    emitter->SetBuffer(nullptr);
}

TEST_F(PlaylistTest, ListInOrderStopsAfterItsLastEntry)
{
    AddEntries("once", 3);
    SND::Playlist* const list = MakeList<SND::Playlist>("once", 3, false);
    emitter->SetBuffer(list);
    emitter->Play();
    std::vector<std::string> played{CurrentName(*list)};
    // The first entry plus 2 changes gives the three names. The result is not used, as this test
    // is about the order and the end.
    RunUntilChanges(*list, 2, played);
    EXPECT_EQ(played, (std::vector<std::string>{"once&&0", "once&&1", "once&&2"}));
    // The last entry is still playing when RunUntilChanges returns. Ticks go on until the list
    // lets go of it, again for a minute at most.
    for (int i = 0; i < 3000 && list->GetCurrent(); ++i) {
        Wait(20);
        Tick();
    }
    EXPECT_EQ(list->GetCurrent(), nullptr);
    EXPECT_FALSE(emitter->IsPlaying());

    // Stepping by hand: nothing past either end.
    emitter->SetBuffer(list);
    // SetBuffer alone selects the first entry, with no Play needed, and it also brings back a list
    // that had run to its end.
    EXPECT_EQ(CurrentName(*list), "once&&0");
    list->StepPrevious(*emitter);
    EXPECT_EQ(list->GetCurrent(), nullptr);
    // Stepping off the front left no current entry, so the list is set again to start at entry 0.
    // Two steps then reach entry 2, and a third leaves the list.
    emitter->SetBuffer(list);
    list->StepNext(*emitter);
    list->StepNext(*emitter);
    EXPECT_EQ(CurrentName(*list), "once&&2");
    list->StepNext(*emitter);
    EXPECT_EQ(list->GetCurrent(), nullptr);
    emitter->SetBuffer(nullptr);
}

TEST_F(PlaylistTest, RandomSoundPlaysOneEntryPerStartAndStaysAtItsEnd)
{
    AddEntries("hit", 3);
    SND::RandomSound* const list = MakeList<SND::RandomSound>("hit", 3, false);
    EXPECT_FALSE(list->AdvancesAtEnd());
    std::set<std::string> drawn;
    // Each SetBuffer draws anew without any Play. The twelve draws together have to hit all three
    // entries.
    for (int start = 0; start < 12; ++start) {
        emitter->SetBuffer(list);
        ASSERT_NE(list->GetCurrent(), nullptr);
        drawn.insert(CurrentName(*list));
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"hit&&0", "hit&&1", "hit&&2"}));

    emitter->Play();
    const SND::AbstractSound* const playing = list->GetCurrent();
    // A list that does not advance at its end has nothing for the stream manager to do, so Play
    // does not hand it over.
    EXPECT_FALSE(manager->GetStreamManager().IsStreamed(list, emitter));
    // 15 rounds of 20 ms are 300 ms, well past the 0.1 s of the entry, so it has surely ended. The
    // emitter then stands still while the list keeps pointing at the entry it played.
    for (int i = 0; i < 15; ++i) {
        Wait(20);
        Tick();
    }
    EXPECT_FALSE(emitter->IsPlaying());
    EXPECT_EQ(list->GetCurrent(), playing);
    emitter->SetBuffer(nullptr);
}

// Traces the index through 1, 0, 2, 0, 1. Stepping back from 0 wraps to the last position of the
// same order, while stepping on from 0 begins a new cycle at 1.
TEST_F(PlaylistTest, ShuffleSoundStepsBackAcrossTheStartOfItsCycle)
{
    AddEntries("walk", 3);
    std::srand(5);
    SND::ShuffleSound* const list = MakeList<SND::ShuffleSound>("walk", 3, true);
    emitter->SetBuffer(list);
    // The first start reshuffles and takes position 1.
    EXPECT_EQ(list->GetIndex(), 1u);
    // Copied after SetBuffer, because that start reshuffles. The names are compared only for the
    // backward steps, which must keep this order; after the last step forward just the index is
    // checked, since the order may be new.
    const std::vector<std::string> order = list->GetEntries();
    list->StepPrevious(*emitter);
    EXPECT_EQ(list->GetIndex(), 0u);
    EXPECT_EQ(CurrentName(*list), order[0]);
    list->StepPrevious(*emitter);
    EXPECT_EQ(list->GetIndex(), 2u);
    EXPECT_EQ(CurrentName(*list), order[2]);
    // Forward: position 0 ends the cycle, the next start reshuffles.
    list->StepNext(*emitter);
    EXPECT_EQ(list->GetIndex(), 0u);
    list->StepNext(*emitter);
    EXPECT_EQ(list->GetIndex(), 1u);
    emitter->SetBuffer(nullptr);
}

TEST_F(PlaylistTest, SequenceSoundPlaysTheNextEntryAtEachRequest)
{
    for (const char* name : {"a", "b", "c"})
        AddEntry(name);
    // Made with no counted entries, because SetEntries gives names that do not follow the
    // "<list>&&<i>" pattern.
    SND::SequenceSound* const list = MakeList<SND::SequenceSound>("seq", 0, false);
    list->SetEntries({"a", "b", "c"});
    std::vector<std::string> played;
    // Four requests on three entries show the wrap back to "a", which happens although the list is
    // not looping. Each SetBuffer moves on by one entry, even while the one before is still
    // playing.
    for (int request = 0; request < 4; ++request) {
        emitter->SetBuffer(list);
        emitter->Play();
        played.push_back(CurrentName(*list));
        EXPECT_TRUE(emitter->IsPlaying());
    }
    EXPECT_EQ(played, (std::vector<std::string>{"a", "b", "c", "a"}));
    // Its end never moves on by itself.
    list->StepNext(*emitter);
    EXPECT_EQ(list->GetCurrent(), nullptr);
    emitter->SetBuffer(nullptr);
}

TEST_F(PlaylistTest, OccasionalSoundPlaysOnSomeRequestsOnly)
{
    AddEntries("rare", 3);
    // With minimum and maximum equal the period is fixed, so the whole sequence can be written
    // down. A period of 2 plays requests 0, 2, 4 and 6, and a silent request uses up no entry:
    // request 2 plays "rare&&1", and request 6 wraps to "rare&&0".
    const struct
    {
        unsigned minimum;
        unsigned maximum;
        std::vector<std::string> heard;
    } rows[] = {
        {2, 2, {"rare&&0", "", "rare&&1", "", "rare&&2", "", "rare&&0"}},
        {1, 1, {"rare&&0", "rare&&1", "rare&&2", "rare&&0", "rare&&1", "rare&&2", "rare&&0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.minimum);
        // A new list for each row, so that the first request plays and no count is carried over
        // from the row before.
        SND::OccasionalSound* const list = MakeList<SND::OccasionalSound>("rare", 3, false);
        list->SetPeriods(row.minimum, row.maximum);
        std::vector<std::string> heard;
        for (std::size_t request = 0; request < row.heard.size(); ++request) {
            emitter->SetBuffer(list);
            emitter->Play();
            heard.push_back(CurrentName(*list));
            // On a silent request the emitter must not go on with the entry from the request
            // before.
            EXPECT_EQ(emitter->IsPlaying(), !heard.back().empty());
        }
        EXPECT_EQ(heard, row.heard);
        emitter->SetBuffer(nullptr);
    }
}

TEST_F(PlaylistTest, OccasionalGapsStayWithinThePeriods)
{
    AddEntries("gap", 1);
    SND::OccasionalSound* const list = MakeList<SND::OccasionalSound>("gap", 1, false);
    list->SetPeriods(2, 4);
    std::vector<int> gaps;
    // -1 means nothing has been heard yet: the wait before the first play is not a gap between two
    // plays.
    int last = -1;
    for (int request = 0; request < 300; ++request) {
        emitter->SetBuffer(list);
        emitter->Play();
        if (list->GetCurrent()) {
            if (last >= 0)
                gaps.push_back(request - last);
            last = request;
        }
    }
    // With gaps of at most 4, 300 requests give about 75 plays, so 50 leaves room. Enough gaps are
    // needed for the next check, which wants 2, 3 and 4 all to occur and nothing else.
    ASSERT_GT(gaps.size(), 50u);
    std::set<int> seen(gaps.begin(), gaps.end());
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
    emitter->SetBuffer(nullptr);
}

TEST_F(PlaylistTest, ListsWithoutEntriesPlayNothing)
{
    // Looping is on here and shuffling is added below, so that neither wrapping round nor
    // reordering may rely on there being an entry.
    std::vector<SND::Playlist*> lists{
        MakeList<SND::Playlist>("none", 0, true),     MakeList<SND::RandomSound>("none", 0, true),
        MakeList<SND::ShuffleSound>("none", 0, true), MakeList<SND::SequenceSound>("none", 0, true),
        MakeList<SND::OccasionalSound>("none", 0, true)};
    // The cast holds only while the OccasionalSound is the last element. A period of 1 makes each
    // request due to play, so the silence comes from the missing entries and not from the period.
    static_cast<SND::OccasionalSound*>(lists.back())->SetPeriods(1, 1);
    for (SND::Playlist* list : lists) {
        list->SetShuffle(true);
        EXPECT_TRUE(list->IsEmpty());
        for (int request = 0; request < 3; ++request) {
            emitter->SetBuffer(list);
            emitter->Play();
            Tick();
            list->StepNext(*emitter);
            list->StepPrevious(*emitter);
            emitter->Stop();
            EXPECT_EQ(list->GetCurrent(), nullptr);
            EXPECT_FALSE(emitter->IsPlaying());
        }
        EXPECT_EQ(list->GetLength(), 0.0f);
        EXPECT_EQ(list->GetNumChannels(), 1u);
        emitter->SetBuffer(nullptr);
    }
}

TEST_F(PlaylistTest, PauseHoldsTheListOnItsEntry)
{
    AddEntries("held", 2);
    SND::Playlist* const list = MakeList<SND::Playlist>("held", 2, true);
    emitter->SetBuffer(list);
    emitter->Play();
    Tick();
    // The tick has put the playing list under the stream manager, which gives the check after the
    // pause something to compare with.
    EXPECT_TRUE(manager->GetStreamManager().IsStreamed(list, emitter));
    emitter->Pause();
    // 200 ms is twice the length of an entry: were the pause not respected, the list would have
    // moved on to "held&&1".
    for (int i = 0; i < 10; ++i) {
        Wait(20);
        Tick();
    }
    EXPECT_FALSE(manager->GetStreamManager().IsStreamed(list, emitter));
    EXPECT_EQ(CurrentName(*list), "held&&0");
    EXPECT_TRUE(emitter->IsPaused());
    emitter->SetBuffer(nullptr);
}

} // namespace
