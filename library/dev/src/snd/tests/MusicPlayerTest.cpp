// The music player over a folder of real Ogg and MP3 files on the null
// output, with the stream thread's passes and the frame's Update by hand.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/MusicPlayer.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/SoundFiles.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"

namespace {

// Cuts a path down to its last component, so "/tmp/x/one.ogg" gives "one.ogg" and listings can be
// compared without the name of the temporary folder.
std::string Leaf(const std::string& path)
{
    return boost::filesystem::path(path).filename().string();
}

// Each test gets a fresh manager, Lua state and folder, and drives playback from its own thread:
// SetUp switches the stream manager's own running off, so a song advances through RunPass and
// Update as called here. C++ calls and Lua code act on the same player, and the Lua global
// newSongs counts its announcements. A test writes its songs first and then calls SetDirectory,
// which lists the folder and loads the first one.
class MusicPlayerTest : public ::testing::Test
{
protected:
    // The songs are encoded once for the suite and kept as bytes, since the tests write them to
    // disk many times under different names. One channel at 22050 Hz for 0.3 seconds keeps the
    // tests that wait for the end of a song short.
    static void SetUpTestSuite()
    {
        XML::Initialize();
        shortOgg = SND::Testing::OggFile(1, 22050, 0.3);
        shortMp3 = SND::Testing::Mp3File(1, 22050, 0.3);
    }
    void SetUp() override
    {
        manager = SND::SoundManager::GetInstance();
        SND::Testing::OpenNullDevice(*manager);
        ASSERT_TRUE(manager->HasContext());
        // This has to come before any song is played: a check made between two passes would
        // otherwise depend on the timing of another thread.
        manager->GetStreamManager().SetRunning(false);
        state = LUA::CreateGlobalState();
        manager->RegisterLuaMethods(state);
        // The fixture keeps a bare pointer and does not delete the emitter. One test fetches an
        // emitter again from Lua under the same name "Music".
        emitter = manager->GetEmitter("Music", false);
        ASSERT_NE(emitter, nullptr);
        // The emitter must be set before a folder is chosen, because a player without one lists
        // the files but loads no song.
        player().SetEmitter(emitter);
        // The counter is in place before the first SetDirectory, whose loading of the first song
        // already counts as one announcement.
        Run("newSongs = 0 SND.MusicPlayer:SetNewSongCallback(function() newSongs = newSongs + 1 end)");
    }
    void TearDown() override
    {
        // The manager shuts down while the Lua state still exists, because its player has been
        // given a Lua callback. The instance is released last, as the shutdown still needs it. One
        // test shuts the manager down itself, so this call must also work a second time.
        manager->Shutdown();
        LUA::DestroyGlobalState();
        SND::SoundManager::ReleaseInstance();
    }

    SND::MusicPlayer& player() { return manager->GetMusicPlayer(); }
    // Runs Lua code inside pcall. DoString's own result covers code that does not compile, while a
    // runtime error ends up in the globals ok and message, which each call overwrites. Names
    // assigned in the code without "local" become globals, which is how Global can read results
    // afterwards. The code is placed before " end)" on one line, so it must not finish with a Lua
    // line comment.
    void Run(const std::string& code)
    {
        const std::string guarded = "ok, message = pcall(function() " + code + " end)";
        ASSERT_EQ(state->DoString(guarded.c_str()), 0);
        ASSERT_TRUE(Global("ok").GetBoolean()) << code << ": " << Global("message").ToString();
    }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobals()[name]; }
    int NewSongs() { return Global("newSongs").GetInteger(); }

    // Short songs in the folder.
    void Songs(const std::vector<std::string>& names)
    {
        // The extension picks the bytes: "b.mp3" gets the MP3 data, and every other name gets Ogg
        // data. The comparison is exact, so ".MP3" would count as Ogg here.
        for (const std::string& name : names)
            dir.WriteFile(name, boost::filesystem::path(name).extension() == ".mp3" ? shortMp3 : shortOgg);
    }
    // The current position is an index into the play order, and the order holds indices into the
    // file list. With order {2, 0, 1} and position 0 this gives the name of files[2]. The list
    // must not be empty.
    std::string CurrentLeaf() { return Leaf(player().GetFiles()[std::size_t(player().GetOrder()[std::size_t(player().GetCurrentPosition())])]); }
    // Passes of the stream thread and frames, 20 ms apart, until `done` holds
    // (by default a generous minute at most).
    bool RunUntil(const std::function<bool()>& done, int passes = 3000)
    {
        // The condition is tested before each wait, so one that already holds returns at once
        // without a pass.
        for (int i = 0; i < passes; ++i) {
            if (done())
                return true;
            // Real time has to go by for the output to play what has been queued; passes in a
            // tight loop would use up their count long before a song ends.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The pass comes before Update, so the player looks at the emitter after the streams
            // have moved on.
            manager->GetStreamManager().RunPass();
            player().Update();
        }
        // The last pass may be the one that fulfils the condition, which the loop itself would no
        // longer notice.
        return done();
    }

    static std::string shortOgg;
    static std::string shortMp3;
    SND::SoundManager* manager = nullptr;
    LuaPlus::LuaState* state = nullptr;
    SND::Emitter* emitter = nullptr;
    TST::TempDir dir;
};

std::string MusicPlayerTest::shortOgg;
std::string MusicPlayerTest::shortMp3;

TEST_F(MusicPlayerTest, FolderListsItsPlayableFilesOnly)
{
    Songs({"one.ogg", "two.mp3"});
    dir.WriteFile("notes.txt", "not music");
    // Three near misses follow: a playable extension that is not the last one, a song in a
    // subfolder, and a folder with a song's name. None of them may be listed.
    dir.WriteFile("cover.Ogg.jpg", "jpeg");
    dir.WriteFile("inner/three.ogg", shortOgg);
    dir.MakeDir("folder.ogg");
    player().SetDirectory(dir.Path());
    std::vector<std::string> leaves;
    for (const std::string& file : player().GetFiles())
        leaves.push_back(Leaf(file));
    // The names are sorted before the comparison, so the test does not depend on the order in
    // which the folder is read.
    std::sort(leaves.begin(), leaves.end());
    EXPECT_EQ(leaves, (std::vector<std::string>{"one.ogg", "two.mp3"}));
    EXPECT_EQ(player().GetOrder(), (std::vector<int>{0, 1}));
    EXPECT_EQ(player().GetCount(), 2u);
    // The first song is loaded, not played, and announced.
    ASSERT_NE(player().GetCurrentSound(), nullptr);
    EXPECT_EQ(emitter->GetSound(), player().GetCurrentSound());
    EXPECT_EQ(player().GetCurrentSound()->GetName(), SND::MusicPlayer::kBufferName);
    EXPECT_FALSE(emitter->IsPlaying());
    EXPECT_EQ(NewSongs(), 1);

    TST::LogCapture capture;
    // A missing folder clears the old list and takes the song off the emitter, instead of leaving
    // the previous folder in use.
    player().SetDirectory(dir.Join("absent"));
    EXPECT_TRUE(player().IsEmpty());
    EXPECT_EQ(player().GetCurrentSound(), nullptr);
    EXPECT_EQ(emitter->GetSound(), nullptr);
    const std::vector<TST::LogEntry> entries = capture.Entries();
    // Only the beginning of the message is compared; rfind with position 0 matches at the start or
    // not at all.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const TST::LogEntry& entry) {
        return entry.level == "ERROR" && entry.message.rfind("Music Player error: ", 0) == 0;
    }));
}

TEST_F(MusicPlayerTest, OddEntriesAreListedOrSkippedWithoutHarm)
{
    // A UTF-8 name, a Latin-1 one, a dangling link and a link to a song.
    Songs({"caf\xc3\xa9.ogg", "ol\xe9.ogg", "good.mp3"});
    // The target does not exist, so this entry has a playable name but nothing behind it.
    boost::filesystem::create_symlink(dir.Join("nowhere.ogg"), dir.Join("ghost.ogg"));
    boost::filesystem::create_symlink(dir.Join("good.mp3"), dir.Join("alias.mp3"));
    player().SetDirectory(dir.Path());
    // Three songs and two links make five: the dangling link is counted too, so being listed does
    // not mean that a file can be loaded.
    EXPECT_EQ(player().GetCount(), 5u);
    // Every position either loads its song or fails quietly, leaving the emitter without a song.
    std::set<std::string> loaded;
    for (int i = 0; i < int(player().GetCount()); ++i) {
        if (player().SetSound(i)) {
            loaded.insert(CurrentLeaf());
            EXPECT_FALSE(player().GetSongInfos().title.empty());
        } else {
            EXPECT_EQ(player().GetCurrentSound(), nullptr);
            EXPECT_EQ(emitter->GetSound(), nullptr);
        }
    }
    EXPECT_TRUE(loaded.count("caf\xc3\xa9.ogg"));
    EXPECT_TRUE(loaded.count("good.mp3"));
    EXPECT_TRUE(loaded.count("alias.mp3"));
    // The Latin-1 name is in neither kind of check, so it may load or fail; the dangling link must
    // fail.
    EXPECT_FALSE(loaded.count("ghost.ogg"));
}

TEST_F(MusicPlayerTest, DefaultDirectoryIsTheGamesFolderUnderTheUsersMusic)
{
    const TST::TempDir home;
    // The home and both XDG folders point into a temporary folder, so the test neither depends on
    // the real user's settings nor creates anything there.
    const TST::ScopedEnv homeEnv("HOME", home.Path().c_str());
    const TST::ScopedEnv dataEnv("XDG_DATA_HOME", home.Join("data").c_str());
    const TST::ScopedEnv configEnv("XDG_CONFIG_HOME", home.Join("config").c_str());
    const std::string folder = SND::MusicPlayer::GetDefaultDirectory();
    ASSERT_FALSE(folder.empty());
    // The home starts out empty, so a folder below it can exist only if the call created it.
    EXPECT_TRUE(boost::filesystem::is_directory(folder));
    EXPECT_EQ(folder.rfind(home.Path(), 0), 0u) << folder;
    Run("plain = SND.MusicPlayer:GetDefaultDirectory() utf8 = SND.MusicPlayer:GetDefaultDirectoryUTF8()");
    EXPECT_EQ(Global("plain").ToString(), folder);
    EXPECT_EQ(Global("utf8").ToString(), folder);
}

TEST_F(MusicPlayerTest, NextAndPreviousWrapAroundWithoutPlaying)
{
    Songs({"a.ogg", "b.ogg", "c.mp3"});
    player().SetDirectory(dir.Path());
    const std::vector<std::string> files = player().GetFiles();
    // From position 0 of three songs, one step back wraps to 2, and the next step forward wraps
    // from 2 to 0.
    player().Previous();
    EXPECT_EQ(player().GetCurrentPosition(), 2);
    EXPECT_EQ(player().GetCurrentSound()->GetFileName(), Leaf(files[2]));
    player().Next();
    EXPECT_EQ(player().GetCurrentPosition(), 0);
    EXPECT_EQ(player().GetCurrentSound()->GetFileName(), Leaf(files[0]));
    EXPECT_FALSE(emitter->IsPlaying());
    // The three announcements come from SetDirectory, Previous and Next; loading a song announces
    // it even when nothing plays.
    EXPECT_EQ(NewSongs(), 3);

    // The emitter lets go of a playing song before the next one replaces it.
    player().Play();
    manager->GetStreamManager().RunPass();
    SND::AbstractSound* const playing = player().GetCurrentSound();
    // The song must really be streamed at this point, or the same query after Next would be false
    // without proving anything.
    ASSERT_TRUE(manager->GetStreamManager().IsStreamed(playing, emitter));
    player().Next();
    // From here on the old pointer serves only as an address to compare, since its sound has been
    // replaced and must not be dereferenced.
    EXPECT_FALSE(manager->GetStreamManager().IsStreamed(playing, emitter));
    EXPECT_NE(emitter->GetSound(), playing);
    manager->GetStreamManager().RunPass();

    // One file: both reload it.
    TST::TempDir single;
    single.WriteFile("only.ogg", shortOgg);
    player().SetDirectory(single.Path());
    // With a single file the position stays 0 whatever happens, so a changed address is what shows
    // that the song was loaded again.
    const SND::AbstractSound* const first = player().GetCurrentSound();
    player().Next();
    EXPECT_EQ(player().GetCurrentPosition(), 0);
    EXPECT_NE(player().GetCurrentSound(), first);
    const SND::AbstractSound* const second = player().GetCurrentSound();
    player().Previous();
    EXPECT_NE(player().GetCurrentSound(), second);
    EXPECT_EQ(emitter->GetSound(), player().GetCurrentSound());
}

TEST_F(MusicPlayerTest, EndOfTheLastSongFollowsTheRepeatMode)
{
    Songs({"a.ogg", "b.ogg"});
    enum Mode { kNone, kAll, kOne };
    for (const Mode mode : {kNone, kAll, kOne}) {
        SCOPED_TRACE(mode);
        player().SetDirectory(dir.Path());
        if (mode == kAll)
            player().SetRepeatingAll();
        else if (mode == kOne)
            player().SetRepeatingOne();
        else
            player().SetRepeatingNone();
        // Of two songs this selects position 1, the last one, where the repeat modes differ.
        player().Next();
        const std::string last = CurrentLeaf();
        const SND::AbstractSound* const lastSound = player().GetCurrentSound();
        player().Play();
        ASSERT_TRUE(emitter->IsPlaying());
        // The count is taken after Next has made its own announcement, so the next increase can
        // only come from the end of the song.
        const int before = NewSongs();
        ASSERT_TRUE(RunUntil([&] { return NewSongs() > before; })) << "the song never ended";
        EXPECT_EQ(NewSongs(), before + 1);
        switch (mode) {
        case kNone:
            // Without repeat the end is still announced once, but the player stays on the same
            // sound object, now silent.
            EXPECT_EQ(player().GetCurrentPosition(), 1);
            EXPECT_EQ(player().GetCurrentSound(), lastSound);
            EXPECT_FALSE(emitter->IsPlaying());
            EXPECT_EQ(player().GetSongInfos().title, boost::filesystem::path(last).stem().string());
            // Nothing more comes in four seconds of passes, longer than a song.
            RunUntil([] { return false; }, 200);
            EXPECT_EQ(NewSongs(), before + 1);
            break;
        case kAll:
            // Repeating all wraps from position 1 to 0 and keeps playing.
            EXPECT_EQ(player().GetCurrentPosition(), 0);
            EXPECT_TRUE(emitter->IsPlaying());
            break;
        case kOne:
            // Repeating one keeps the position but replaces the sound object, so pointers to the
            // old one are stale after each round.
            EXPECT_EQ(player().GetCurrentPosition(), 1);
            EXPECT_EQ(CurrentLeaf(), last);
            EXPECT_NE(player().GetCurrentSound(), lastSound) << "loaded anew";
            EXPECT_TRUE(emitter->IsPlaying());
            break;
        }
        // Two of the modes leave a song playing, which is stopped before the next round sets the
        // folder again.
        player().Stop();
    }
}

TEST_F(MusicPlayerTest, ShuffleKeepsTheCurrentSongFirstAndOrderResumesAfterIt)
{
    Songs({"1.ogg", "2.ogg", "3.ogg", "4.ogg", "5.ogg"});
    player().SetDirectory(dir.Path());
    player().Next();
    player().Next();
    ASSERT_EQ(player().GetCurrentPosition(), 2);
    const SND::AbstractSound* const playing = player().GetCurrentSound();
    std::srand(3);
    player().SetShuffleMode(true);
    EXPECT_TRUE(player().IsInShuffleMode());
    EXPECT_EQ(player().GetCurrentPosition(), 0);
    // The current song is file 2, so 2 moves to the front of the order and the position drops from
    // 2 to 0, while the loaded sound stays as it is.
    EXPECT_EQ(player().GetOrder()[0], 2);
    // Sorting a copy shows that the order is a permutation: no file is lost and none comes twice.
    std::vector<int> sorted = player().GetOrder();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(player().GetCurrentSound(), playing) << "reordering loads nothing";

    // Shuffling again from song 3 with other seeds moves the others around.
    std::vector<std::vector<int>> orders{player().GetOrder()};
    for (unsigned seed : {4u, 5u, 6u}) {
        // Leaving shuffle mode puts the position back to 2, so each new shuffle starts from the
        // same state.
        player().SetShuffleMode(false);
        std::srand(seed);
        player().SetShuffleMode(true);
        EXPECT_EQ(player().GetOrder()[0], 2);
        orders.push_back(player().GetOrder());
    }
    // std::unique drops only neighbouring duplicates, hence the sort. The four other songs have 24
    // arrangements and two seeds may agree by chance, so two distinct orders among the four are
    // enough.
    std::sort(orders.begin(), orders.end());
    EXPECT_GT(std::unique(orders.begin(), orders.end()) - orders.begin(), 1);

    player().SetShuffleMode(false);
    EXPECT_EQ(player().GetOrder(), (std::vector<int>{0, 1, 2, 3, 4}));
    // In listing order the position equals the file index again, so playback resumes with file 3
    // after file 2.
    EXPECT_EQ(player().GetCurrentPosition(), 2);
    player().Next();
    EXPECT_EQ(player().GetCurrentPosition(), 3);
    EXPECT_EQ(player().GetCurrentSound()->GetFileName(), Leaf(player().GetFiles()[3]));
}

TEST_F(MusicPlayerTest, FadeTimesApplyFromTheNextSong)
{
    Songs({"a.ogg", "b.ogg"});
    player().SetDirectory(dir.Path());
    player().SetFadeTime(2.0f, 3.0f);
    // Fade times are given to a sound when it is loaded. The current one was loaded before the
    // call and keeps its zeros.
    EXPECT_FLOAT_EQ(player().GetCurrentSound()->GetFadeInTime(), 0.0f);
    EXPECT_FLOAT_EQ(player().GetCurrentSound()->GetFadeOutTime(), 0.0f);
    player().Next();
    EXPECT_FLOAT_EQ(player().GetCurrentSound()->GetFadeInTime(), 2.0f);
    EXPECT_FLOAT_EQ(player().GetCurrentSound()->GetFadeOutTime(), 3.0f);
}

TEST_F(MusicPlayerTest, DirectoryUpdatesCountPlayableFilesOnly)
{
    Songs({"a.ogg", "b.mp3"});
    player().SetDirectory(dir.Path());
    EXPECT_FALSE(player().HasDirectoryBeenUpdated(dir.Path()));
    dir.WriteFile("readme.txt", "words");
    EXPECT_FALSE(player().HasDirectoryBeenUpdated(dir.Path()));
    dir.WriteFile("c.ogg", shortOgg);
    EXPECT_TRUE(player().HasDirectoryBeenUpdated(dir.Path()));
    player().SetDirectory(dir.Path());
    EXPECT_FALSE(player().HasDirectoryBeenUpdated(dir.Path()));
    boost::filesystem::remove(dir.Join("c.ogg"));
    EXPECT_TRUE(player().HasDirectoryBeenUpdated(dir.Path()));
    player().SetDirectory(dir.Path());
    // A rename leaves the count at two, so this change is found only if the names are compared as
    // well.
    boost::filesystem::rename(dir.Join("a.ogg"), dir.Join("z.ogg"));
    EXPECT_TRUE(player().HasDirectoryBeenUpdated(dir.Path()));
    player().SetDirectory(dir.Path());
    EXPECT_FALSE(player().HasDirectoryBeenUpdated(dir.Path()));
    TST::LogCapture capture;
    // A folder that is gone counts as updated, yet the question alone does not touch the current
    // list, which still has two files.
    EXPECT_TRUE(player().HasDirectoryBeenUpdated(dir.Join("gone")));
    EXPECT_EQ(player().GetCount(), 2u);
    Run("updated = SND.MusicPlayer:HasDirectoryBeenUpdated('" + dir.Path() + "')");
    EXPECT_FALSE(Global("updated").GetBoolean());
}

TEST_F(MusicPlayerTest, SongInfosNameAnUntaggedFileAfterItsStemAndGiveItsListingIndex)
{
    Songs({"first song.mp3", "second.mp3", "third.ogg"});
    player().SetDirectory(dir.Path());
    std::srand(9);
    Run("SND.MusicPlayer:SetShuffleMode(true)");
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const std::vector<std::string>& files = player().GetFiles();
        const std::string current = CurrentLeaf();
        // Looks up where the current song stands in the file list, which in shuffle mode can
        // differ from its position in the play order.
        const int listed = int(std::find_if(files.begin(), files.end(),
                                            [&](const std::string& file) { return Leaf(file) == current; }) -
                               files.begin());
        Run("infos = SND.MusicPlayer:GetSongInfos()");
        LuaPlus::LuaObject infos = Global("infos");
        ASSERT_TRUE(infos.IsTable());
        // The id counts from 1 as Lua lists do and follows the listing: file index 2 played at
        // position 0 has id 3.
        EXPECT_EQ(infos["id"].GetInteger(), listed + 1);
        EXPECT_EQ(infos["title"].ToString(), boost::filesystem::path(current).stem().string());
        EXPECT_TRUE(infos["artist"].IsNil());
        // The tolerance is wide because MP3 data comes in whole frames with padding, so a decoded
        // length need not be exactly 0.3 seconds.
        EXPECT_NEAR(infos["length"].GetNumber(), 0.3, 0.1);
        EXPECT_EQ(infos["channels"].GetInteger(), 1);
        Run("SND.MusicPlayer:Next()");
    }
    player().SetDirectory(dir.Join("nothing"));
    Run("infos = SND.MusicPlayer:GetSongInfos()");
    // Without a song Lua receives nil, not an empty table, so scripts must test for it before
    // indexing.
    EXPECT_TRUE(Global("infos").IsNil());
}

TEST_F(MusicPlayerTest, StateQueriesFollowTheEmitter)
{
    // Three seconds leave the song running through the checks, with room for the one-second fade
    // set below. The fade is set before SetDirectory because it applies to songs loaded
    // afterwards.
    dir.WriteFile("long.ogg", SND::Testing::OggFile(1, 22050, 3.0));
    player().SetFadeTime(0.0f, 1.0f);
    EXPECT_FALSE(player().IsInStop()) << "a source that never played is not stopped";
    player().SetDirectory(dir.Path());
    EXPECT_FALSE(player().IsInPlay());
    player().Play();
    manager->GetStreamManager().RunPass();
    EXPECT_TRUE(player().IsInPlay());
    player().SetVolume(0.25f);
    EXPECT_FLOAT_EQ(player().GetVolume(), 0.25f);
    player().Stop();
    // During the fade-out the two answers differ: the emitter still makes sound, while the player
    // already reports that it is not in play.
    EXPECT_TRUE(emitter->IsPlaying());
    EXPECT_FALSE(player().IsInPlay()) << "fading out";
    ASSERT_TRUE(RunUntil([&] { return !emitter->IsPlaying(); }));
    EXPECT_TRUE(player().IsInStop());
    EXPECT_FALSE(player().IsNextPending()) << "a stop is no end of song";

    player().Play();
    manager->GetStreamManager().RunPass();
    player().Pause();
    EXPECT_FALSE(player().IsInPlay());
    // Leaving play shows at once, but the paused state is waited for, as it may arrive only after
    // further passes.
    ASSERT_TRUE(RunUntil([&] { return player().IsInPause(); }));

    Run("playing = SND.MusicPlayer:IsInPlay() paused = SND.MusicPlayer:IsInPause()");
    EXPECT_FALSE(Global("playing").GetBoolean());
    EXPECT_TRUE(Global("paused").GetBoolean());
}

TEST_F(MusicPlayerTest, FailuresAreLoggedAndPlaybackGoesOn)
{
    Songs({"a.ogg", "b.ogg"});
    {
        TST::LogCapture capture;
        player().SetEmitter(nullptr);
        player().SetDirectory(dir.Path());
        EXPECT_TRUE(capture.Contains("Music Player error: no sound emitter defined", "ERROR"));
        EXPECT_EQ(player().GetCurrentSound(), nullptr);
        // The list is filled even though no song could be loaded, so a count above zero does not
        // guarantee a current sound.
        EXPECT_EQ(player().GetCount(), 2u);
        EXPECT_FALSE(player().IsInPlay());
        EXPECT_FLOAT_EQ(player().GetVolume(), 0.0f);
    }
    Run("SND.MusicPlayer:SetEmitter(SND:GetEmitter('Music'))");
    ASSERT_NE(player().GetEmitter(), nullptr);
    Run("SND.MusicPlayer:SetNewSongCallback(function() error('no luck') end)");
    TST::LogCapture capture;
    player().Next();
    // The callback's error is caught and logged, and the new song is loaded all the same.
    ASSERT_NE(player().GetCurrentSound(), nullptr);
    const std::vector<TST::LogEntry> entries = capture.Entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const TST::LogEntry& entry) {
        // Lua puts the place of the error before its text, so the start of the message and the
        // script's words are checked separately.
        return entry.level == "ERROR" && entry.message.rfind("Music Player: On New song error - ", 0) == 0 &&
               entry.message.find("no luck") != std::string::npos;
    }));
    // A callback that is no function is ignored.
    Run("SND.MusicPlayer:SetNewSongCallback(42)");
    player().Next();
    // Arguments of another type are the usual Lua argument error.
    ASSERT_EQ(state->DoString("ok, message = pcall(function() SND.MusicPlayer:SetVolume({}) end)"), 0);
    // This call bypasses Run, which would treat the expected error as a test failure.
    EXPECT_FALSE(Global("ok").GetBoolean());
    EXPECT_NE(Global("message").ToString().find("bad argument"), std::string::npos) << Global("message").ToString();
    // An emitter argument that is no emitter table leaves the player without one.
    Run("SND.MusicPlayer:SetEmitter('Music')");
    EXPECT_EQ(player().GetEmitter(), nullptr);
}

TEST_F(MusicPlayerTest, ShutdownLetsGoOfTheSongAndTheScripts)
{
    Songs({"a.ogg"});
    player().SetDirectory(dir.Path());
    player().Play();
    // The shutdown comes while the song is playing, so it has to release a sound in use.
    manager->Shutdown();
    EXPECT_EQ(player().GetCurrentSound(), nullptr);
    EXPECT_TRUE(player().IsEmpty());
    const std::string guarded = "ok = pcall(function() SND.MusicPlayer:Next() end)";
    // The Lua state outlives the manager's shutdown. A script that still calls the player must get
    // an ordinary Lua error, which pcall turns into ok being false.
    ASSERT_EQ(state->DoString(guarded.c_str()), 0);
    EXPECT_FALSE(Global("ok").GetBoolean());
}

} // namespace
