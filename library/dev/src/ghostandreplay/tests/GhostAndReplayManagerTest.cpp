/*
 * Checks the manager that holds one recording ghost and one replay ghost, and the files it reads
 * and writes for them. Messages enter the recording slot, the ghost moves or loads into the replay
 * slot, and a start date then fixes the offset at which its messages are released. Several tests
 * fill both slots at once to show which one an operation touches. The file tests run inside the
 * fixture's home folder, and many checks read the captured log because it is the visible trace of
 * a step.
 */
#include <regex>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/ghostandreplay/tests/support/GhostForge.h"
#include "library/dev/src/ghostandreplay/tests/support/ManagerFixture.h"
#include "library/dev/src/net/MessageDescriptions.h"

namespace {

using GhostAndReplay::GhostAndReplayManager;

// A body without a buffer is read from an empty literal, since a string must not be built from a
// null pointer.
std::string Text(const NET::Data& data)
{
    return std::string(data.GetBytes() ? data.GetBytes() : "", data.GetSize());
}

class GhostAndReplayManagerTest : public GHOSTTEST::ManagerFixture
{
protected:
    // A replay ghost started at 1000 with messages at the given times (code 65).
    void ReplayGhostAt(std::initializer_list<std::uint64_t> times)
    {
        // The order matters: the start and the commands are kept only while a ghost is recording,
        // and the switch takes that ghost out of the recording slot. The result has no offset yet,
        // so a test must give a start before any message comes out.
        manager->RecordNewGhost();
        manager->SetStartInfos(0, 1000);
        for (const std::uint64_t time : times)
            manager->RecordCommand(time, 65, NET::Data(1, "a"));
        ASSERT_TRUE(manager->SwitchFromRecordToReplay());
    }
    // Asking for messages also moves the replay position past them, so two calls with the same
    // time can give different counts.
    std::size_t Released(std::uint64_t now) { return manager->GetMessagesToReplay(now).size(); }
};

TEST_F(GhostAndReplayManagerTest, SwitchingNeedsARecordingGhostAndMovesItToReplay)
{
    // With nothing recorded the switch fails and leaves both slots as they were.
    EXPECT_FALSE(manager->SwitchFromRecordToReplay());
    EXPECT_FALSE(manager->IsReplaying());
    EXPECT_EQ(manager->GetPlayingGhost(), nullptr);

    manager->RecordNewGhost();
    EXPECT_TRUE(manager->IsRecording());
    ASSERT_TRUE(manager->SwitchFromRecordToReplay());
    EXPECT_FALSE(manager->IsRecording());
    EXPECT_TRUE(manager->IsReplaying());
    EXPECT_EQ(manager->GetRecordingGhost(), nullptr);
    EXPECT_NE(manager->GetPlayingGhost(), nullptr);
    // The ghost has left the recording slot: nothing to save.
    EXPECT_FALSE(manager->WriteCurrentGhostToFile(manager->MakeFileName()));
}

TEST_F(GhostAndReplayManagerTest, RecordingKeepsMessagesStartDataOnlyWhileRecording)
{
    manager->SetGameName("Sledra");
    // No ghost exists yet, so this command is dropped; the count of one message further down
    // depends on that.
    manager->RecordCommand(1, 65, NET::Data(1, "x"));
    manager->InitGhostContext("name", "me", "today", "Track", "Race", "info");
    ASSERT_NE(manager->GetRecordingGhost(), nullptr);
    // The reference stays usable because a second context reuses the same ghost, which the address
    // comparison below confirms.
    const GhostAndReplay::Ghost& ghost = *manager->GetRecordingGhost();
    EXPECT_EQ(ghost.header.sport, "Sledra");
    EXPECT_EQ(ghost.header.gameMap, "Track");
    EXPECT_EQ(manager->GetGameMapFromGhost(), "Track");
    EXPECT_EQ(manager->GetGameTypeFromGhost(), "Race");

    const NET::Data startLoad(3, "slm");
    manager->SetStartLoadMessage(230, startLoad);
    manager->SetStartInfos(7, 5000);
    manager->RecordCommand(5010, 65, NET::Data(2, "hi"));
    manager->SetPerformanceInMs(4321);
    manager->SetGhostName("renamed");
    // A second context while recording keeps the ghost and its messages.
    manager->InitGhostContext("again", "me", "today", "Track2", "Race", "info");
    EXPECT_EQ(manager->GetRecordingGhost(), &ghost);
    // Stopping leaves the ghost in its slot but closes it to new data: the command at 6000 and the
    // start date 9999 are both ignored.
    manager->StopRecording();
    manager->RecordCommand(6000, 65, NET::Data(1, "z"));
    manager->SetStartInfos(7, 9999);

    ASSERT_EQ(ghost.messages.size(), 1u);
    EXPECT_EQ(ghost.messages[0].first, 5010u);
    EXPECT_EQ(Text(ghost.messages[0].second.second), "hi");
    EXPECT_EQ(ghost.startDate, 5000u);
    // GetBytes returns a pointer, so this compares addresses: the ghost shares the buffer it was
    // given and holds no copy of the bytes.
    EXPECT_EQ(ghost.startLoadMessage.GetBytes(), startLoad.GetBytes());
    EXPECT_EQ(ghost.header.performanceInMs, 4321u);
    // The second context came after SetGhostName, so "again" replaces "renamed", while the
    // performance set earlier survives.
    EXPECT_EQ(ghost.header.ghostName, "again");
    EXPECT_EQ(ghost.header.gameMap, "Track2");
    // Start-load data goes back only from a replay ghost.
    EXPECT_EQ(manager->GetStartLoadMessage().GetSize(), 0u);
    // The switch hands over the same buffer, and from here the start-load message can be fetched.
    ASSERT_TRUE(manager->SwitchFromRecordToReplay());
    EXPECT_EQ(manager->GetStartLoadMessage().GetBytes(), startLoad.GetBytes());
}

TEST_F(GhostAndReplayManagerTest, NothingIsReleasedBeforeAStartEvenAtTimeZero)
{
    ReplayGhostAt({0, 1000});
    // Even the largest possible time releases nothing, so what holds the messages back is the
    // absent start and not the clock.
    EXPECT_EQ(Released(0), 0u);
    EXPECT_EQ(Released(UINT64_MAX), 0u);
    // An offset of exactly 0 is a start like any other.
    manager->SynchronizeStartInfos(1000);
    // The ghost began at 1000 and the new start is 1000, giving offset 0. An offset of 0 therefore
    // cannot stand for "not started", and IsSynchronized has to tell the two apart.
    EXPECT_EQ(manager->GetTimeOffset(), 0);
    EXPECT_TRUE(manager->IsSynchronized());
    EXPECT_EQ(Released(0), 1u);
    EXPECT_EQ(Released(1000), 1u);
}

TEST_F(GhostAndReplayManagerTest, AMessageIsReleasedWhenItsShiftedTimeIsNow)
{
    ReplayGhostAt({1000, 1500, 1501});
    // The offset is the new start minus the recorded one, 11000 - 1000 = 10000. The messages thus
    // fall due at 11000, 11500 and 11501, and the calls below probe one unit before the first and
    // exactly on each.
    manager->SynchronizeStartInfos(11000);
    EXPECT_EQ(manager->GetTimeOffset(), 10000);
    EXPECT_EQ(Released(10999), 0u);
    EXPECT_EQ(Released(11000), 1u);
    EXPECT_EQ(Released(11500), 1u);
    // The message at 11500 has been given out already, and the next is still one unit away.
    EXPECT_EQ(Released(11500), 0u);
    EXPECT_EQ(Released(11501), 1u);
    EXPECT_EQ(Released(99999), 0u);
    // A second start moves the offset without rewinding; SetNewStartDate rewinds.
    manager->SynchronizeStartInfos(0);
    EXPECT_EQ(Released(UINT64_MAX / 2), 0u);
    // The rewind makes the three messages due again at 20000, 20500 and 20501, so asking at 20500
    // gives the first two.
    manager->SetNewStartDate(20000);
    EXPECT_EQ(manager->GetTimeOffset(), 19000);
    EXPECT_EQ(Released(20500), 2u);
}

TEST_F(GhostAndReplayManagerTest, OnlyMatchMessagesAreReinjected)
{
    manager->RecordNewGhost();
    // Ten codes go in and seven come out: 69, 89 and 230 are recorded but held back at replay.
    // Each body is its own code as one byte, which lets the loop below see that code and body stay
    // paired.
    const std::uint8_t codes[] = {69, 21, 24, 25, 33, 65, 89, 208, 219, 230};
    for (const std::uint8_t code : codes)
        manager->RecordCommand(10, code, NET::Data(1, reinterpret_cast<const char*>(&code)));
    ASSERT_TRUE(manager->SwitchFromRecordToReplay());
    // No start was recorded, so the ghost's start date is 0 and the offset is 0 too; every message
    // falls due at its own time, 10.
    manager->SetNewStartDate(0);
    const auto released = manager->GetMessagesToReplay(10);
    std::vector<std::uint8_t> releasedCodes;
    for (const auto& message : released) {
        releasedCodes.push_back(message.first);
        EXPECT_EQ(static_cast<std::uint8_t>(message.second.GetBytes()[0]), message.first);
    }
    // Messages with equal times keep the order in which they were recorded.
    EXPECT_EQ(releasedCodes, (std::vector<std::uint8_t>{21, 24, 25, 33, 65, 208, 219}));
    // The log writes codes in hexadecimal: 0x45 is 69, which was held back, and 0xdb is 219, which
    // was released.
    EXPECT_TRUE(log.Contains("Unreinjected message 0x45", "DEBUG"));
    EXPECT_TRUE(log.Contains("Found ( 10 - 0xdb )", "DEBUG"));
}

TEST_F(GhostAndReplayManagerTest, GhostAvatarsGetStableIdsAndNoMoreThanFifteen)
{
    // Ids count up from 4294967281, which is 2^32 - 15, so fifteen fit below the 32-bit limit.
    // Registering avatar 70 twice gives the same id and adds no entry.
    EXPECT_EQ(manager->RegisterGhostAvatar(70), 4294967281u);
    EXPECT_EQ(manager->RegisterGhostAvatar(70), 4294967281u);
    EXPECT_EQ(manager->GetGhostAvatars().size(), 1u);
    EXPECT_EQ(manager->RegisterGhostAvatar(5), 4294967282u);
    EXPECT_TRUE(log.Contains("Avatar 70 is now knwon as 4294967281", "INFO"));
    std::uint32_t found = 0;
    // Looking up does not register: the unknown avatar 6 is not found and takes none of the
    // fifteen places.
    EXPECT_TRUE(manager->FindGhostAvatar(5, found));
    EXPECT_EQ(found, 4294967282u);
    EXPECT_FALSE(manager->FindGhostAvatar(6, found));
    // Avatars 100 to 112 are thirteen more, which together with 70 and 5 fill all fifteen places.
    for (std::uint32_t avatar = 100; avatar < 113; ++avatar)
        EXPECT_NE(manager->RegisterGhostAvatar(avatar), 0u);
    // Avatar 100 was the third one registered, hence 4294967281 + 2; a known avatar still gets its
    // id when the table is full.
    EXPECT_EQ(manager->RegisterGhostAvatar(100), 4294967283u);
    // The sixteenth would wrap to 0, a live player's id.
    EXPECT_EQ(manager->RegisterGhostAvatar(200), 0u);
    EXPECT_TRUE(log.Contains("No ghost avatar id left for avatar 200", "ERROR"));
    EXPECT_EQ(manager->GetGhostAvatars().size(), 15u);
}

TEST_F(GhostAndReplayManagerTest, ClearKeepingTheReplayStillForgetsAvatarsAndOffset)
{
    ReplayGhostAt({1000});
    // The helper left a ghost in the replay slot, and this call fills the recording slot, so the
    // partial clear has both to choose from.
    manager->RecordNewGhost();
    manager->RegisterGhostAvatar(3);
    manager->SetNewStartDate(5000);
    manager->Clear(true);
    EXPECT_NE(manager->GetPlayingGhost(), nullptr);
    EXPECT_TRUE(manager->IsReplaying());
    EXPECT_EQ(manager->GetRecordingGhost(), nullptr);
    EXPECT_FALSE(manager->IsRecording());
    EXPECT_TRUE(manager->GetGhostAvatars().empty());
    EXPECT_EQ(manager->GetTimeOffset(), 0);
    // The kept replay ghost has lost its start, so it needs a new one before it releases messages
    // again.
    EXPECT_FALSE(manager->IsSynchronized());
    EXPECT_TRUE(log.Contains("Cleaning _currentRecordingGhost...", "INFO"));
    // This has to be checked before the full clear below, which writes that very line.
    EXPECT_FALSE(log.Contains("Cleaning _currentPlayingGhost..."));

    manager->Clear(false);
    EXPECT_EQ(manager->GetPlayingGhost(), nullptr);
    EXPECT_FALSE(manager->IsReplaying());
    EXPECT_TRUE(log.Contains("Cleaning _currentPlayingGhost...", "INFO"));
}

TEST_F(GhostAndReplayManagerTest, FileNamesCarryTheTimeGameAndMapInsideTheGameFolder)
{
    manager->SetGameName("Sledra");
    const std::string noGhost = manager->MakeFileName();
    const std::string folder = manager->GetReplaysDirectory() + "Sledra/";
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with".
    EXPECT_EQ(manager->GetBaseDirectory().rfind(home.Path(), 0), 0u) << manager->GetBaseDirectory();
    // The game's folder is on disk once a file name has been made, so a save can open the name
    // directly.
    EXPECT_TRUE(boost::filesystem::is_directory(folder));
    // Without a ghost the map part is empty, and the name ends in "_Sledra_.replay" after a stamp
    // of eight digits, a T and six digits.
    EXPECT_TRUE(std::regex_match(noGhost, std::regex(folder + "[0-9]{8}T[0-9]{6}_Sledra_\\.replay"))) << noGhost;
    EXPECT_TRUE(log.Contains("MakeFileName got " + noGhost, "INFO"));
    EXPECT_TRUE(log.Contains("Creating game directory " + folder, "INFO"));

    struct Row
    {
        const char* game;
        const char* map;
        const char* folder;
        const char* ending;
    };
    // Slashes, backslashes, control characters and leading dots are dropped from the game and map
    // names. So "../../x" becomes "x", and the game "../Sl/edra" lands in the ordinary Sledra
    // folder. Each row has its own map, so names made within one second do not collide here.
    const Row rows[] = {
        {"Sledra", "Track01", "Sledra/", "_Sledra_Track01.replay"},
        {"Sledra", "../../x", "Sledra/", "_Sledra_x.replay"},
        {"Sledra", "a/b\\c\x01\x7f", "Sledra/", "_Sledra_abc.replay"},
        {"../Sl/edra", "....m", "Sledra/", "_Sledra_m.replay"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.map);
        manager->SetGameName(row.game);
        manager->InitGhostContext("n", "a", "d", row.map, "t", "i");
        const std::string name = manager->MakeFileName();
        const std::string expectedFolder = manager->GetReplaysDirectory() + row.folder;
        EXPECT_EQ(name.rfind(expectedFolder, 0), 0u) << name;
        // No further slash may follow the folder, or a map name could lead into another directory.
        EXPECT_EQ(name.find('/', expectedFolder.size()), std::string::npos) << name;
        EXPECT_EQ(name.substr(name.size() - std::string(row.ending).size()), row.ending);
    }
    // The replay ghost's map comes first.
    manager->SetGameName("Sledra");
    // One ghost is moved to replay and another is then recorded with a different map, so the name
    // shows which slot is asked first.
    manager->InitGhostContext("n", "a", "d", "Replayed", "t", "i");
    ASSERT_TRUE(manager->SwitchFromRecordToReplay());
    manager->InitGhostContext("n", "a", "d", "Recorded", "t", "i");
    EXPECT_NE(manager->MakeFileName().find("_Sledra_Replayed.replay"), std::string::npos);
}

TEST_F(GhostAndReplayManagerTest, AWrittenGhostLoadsBackForReplay)
{
    manager->SetGameName("Sledra");
    manager->InitGhostContext("n", "a", "d", "Track01", "t", "i");
    manager->SetStartInfos(1, 777);
    manager->RecordCommand(800, 65, NET::Data(3, "abc"));
    const std::string file = manager->MakeFileName();
    ASSERT_TRUE(manager->WriteCurrentGhostToFile(file));
    EXPECT_TRUE(log.Contains("Ghost saved in " + file, "INFO"));
    // Both slots are emptied, so everything checked from here on comes from the file.
    manager->Clear(false);

    ASSERT_TRUE(manager->LoadGhostFromFile(file));
    EXPECT_TRUE(manager->IsReplaying());
    EXPECT_FALSE(manager->IsRecording());
    const GhostAndReplay::Ghost* const ghost = manager->GetPlayingGhost();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->startDate, 777u);
    ASSERT_EQ(ghost->messages.size(), 1u);
    EXPECT_EQ(Text(ghost->messages[0].second.second), "abc");

    GhostAndReplay::GhostHeader header;
    // The header goes into the caller's own object, so a list of files can be shown without
    // replaying them.
    ASSERT_TRUE(manager->ReadGhostHeaderFromFile(file, header));
    EXPECT_EQ(header.gameMap, "Track01");
    EXPECT_EQ(header.sport, "Sledra");
}

TEST_F(GhostAndReplayManagerTest, TwoGhostsSavedInOneSecondKeepTwoFiles)
{
    manager->SetGameName("Sledra");
    manager->InitGhostContext("n", "a", "d", "Track01", "t", "i");
    // Names asked for within one second, written or not yet: each is new.
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        manager->RecordNewGhost();
        manager->InitGhostContext("n", "a", "d", "Track01", "t", "i");
        // The start dates 100, 101 and 102 mark the ghosts, so a loaded file shows which one it
        // holds.
        manager->SetStartInfos(1, 100 + i);
        names.push_back(manager->MakeFileName());
        ASSERT_FALSE(names.back().empty());
        // The third ghost needs only a name; the loading loop below covers just the two files
        // written here.
        if (i < 2) {
            ASSERT_TRUE(manager->WriteCurrentGhostToFile(names.back()));
        }
    }
    // The clock may pass a second between two names; then the stems differ.
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
    EXPECT_NE(names[0], names[2]);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        manager->Clear(false);
        ASSERT_TRUE(manager->LoadGhostFromFile(names[i]));
        // If the second save had reused the first file, loading the first name would give 101
        // where 100 is expected.
        EXPECT_EQ(manager->GetPlayingGhost()->startDate, 100u + i);
    }
}

TEST_F(GhostAndReplayManagerTest, FailedLoadsLeaveNoReplayGhost)
{
    // The folders must exist first, because the test writes the damaged file itself and does not
    // go through the manager.
    ASSERT_TRUE(manager->InitDirectories());
    manager->RecordNewGhost();
    const std::string damaged = manager->GetReplaysDirectory() + "damaged.replay";
    {
        const GhostAndReplay::Ghost ghost = GHOSTTEST::SampleGhost();
        // The stream is a temporary, so it closes at the end of this statement and the bytes are
        // in the file before the load below.
        std::ofstream(damaged, std::ios::binary) << GHOSTTEST::ForgeGhostFile<2>(ghost, 2, "Nope");
    }
    const std::string missing = manager->GetReplaysDirectory() + "missing.replay";
    // The damaged file has to come last: each pass clears the log, and the signature message
    // checked after the loop comes from that file.
    for (const std::string& file : {std::string(), missing, damaged}) {
        SCOPED_TRACE(file);
        log.Clear();
        // Replaying is forced on before each load, so the false seen afterwards is the work of the
        // failed load.
        manager->SetReplaying(true);
        EXPECT_FALSE(manager->LoadGhostFromFile(file));
        EXPECT_EQ(manager->GetPlayingGhost(), nullptr);
        EXPECT_FALSE(manager->IsReplaying());
        // A failed load empties the replay slot but leaves the recording going.
        EXPECT_TRUE(manager->IsRecording());
        EXPECT_TRUE(log.Contains("Ghost load error : " + file, "ERROR"));
    }
    EXPECT_TRUE(log.Contains("Ghost load error : invalid signature", "ERROR"));
    GhostAndReplay::GhostHeader header;
    // The header is stored ahead of the signature that was spoiled, so it can still be read.
    EXPECT_TRUE(manager->ReadGhostHeaderFromFile(damaged, header));
    EXPECT_FALSE(manager->ReadGhostHeaderFromFile(missing, header));
    EXPECT_TRUE(log.Contains("Ghost header load error : " + missing, "ERROR"));
}

TEST_F(GhostAndReplayManagerTest, GhostsAreSavedOnlyInsideTheReplaysFolder)
{
    manager->SetGameName("Sledra");
    manager->RecordNewGhost();
    ASSERT_TRUE(manager->InitDirectories());
    const std::string replays = manager->GetReplaysDirectory();
    // The paths cover a place above the replays folder, two climbs out through "..", one of them
    // by way of a game folder, a relative name, and the folder itself, which names no file.
    const std::string outside[] = {home.Join("x.replay"), replays + "../x.replay", replays + "Sledra/../../x.replay",
                                   "relative.replay", replays};
    for (const std::string& file : outside) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(manager->WriteCurrentGhostToFile(file));
        EXPECT_TRUE(log.Contains("Ghost file save error : " + file, "ERROR"));
    }
    // A refused save must not leave an empty file behind either; both ".." spellings would land in
    // the base folder, one level above the replays folder.
    EXPECT_FALSE(boost::filesystem::exists(home.Join("x.replay")));
    EXPECT_FALSE(boost::filesystem::exists(manager->GetBaseDirectory() + "x.replay"));
    EXPECT_TRUE(manager->WriteCurrentGhostToFile(replays + "own.replay"));
    // A folder that does not exist cannot be opened.
    EXPECT_FALSE(manager->WriteCurrentGhostToFile(replays + "none/x.replay"));
}

TEST_F(GhostAndReplayManagerTest, WithoutADocumentsFolderNothingIsCreated)
{
    // The documents folder's place is taken by a file.
    home.WriteFile("data/Brisk/Documents", "not a folder");
    // With a ghost in the recording slot, the refused save below cannot be put down to having
    // nothing to save.
    manager->RecordNewGhost();
    EXPECT_FALSE(manager->InitDirectories());
    EXPECT_EQ(manager->GetBaseDirectory(), "");
    EXPECT_EQ(manager->MakeFileName(), "");
    // Folder names joined to an empty documents path would begin at the root of the disk, so a
    // path there must not pass as lying inside the replays folder.
    EXPECT_FALSE(manager->WriteCurrentGhostToFile("/LumenfieldPark/Replays/x.replay"));
    EXPECT_FALSE(manager->LoadGhostFromFile("x.replay"));
    GhostAndReplay::GhostHeader header;
    EXPECT_FALSE(manager->ReadGhostHeaderFromFile("x.replay", header));
    EXPECT_TRUE(log.Contains("No documents folder: ghost files are unavailable", "ERROR"));
    EXPECT_FALSE(boost::filesystem::exists("/LumenfieldPark"));
}

TEST_F(GhostAndReplayManagerTest, OperationsLogOnEntry)
{
    // The description is looked up and not spelled out, so a change of wording in the table does
    // not break this test.
    const std::string action = NET::MessageDescriptions::GetInstance().Describe(65);
    // With no ghost recording, the context creates one itself; this is where the expected
    // RecordNewGhost() line comes from.
    manager->InitGhostContext("g", "a", "d", "m", "t", "i");
    manager->SetStartLoadMessage('A', NET::Data(3, "\x01\xab\x10"));
    manager->RecordCommand(12, 65, NET::Data(2, "xy"));
    manager->SetStartInfos(4, 5);
    manager->SetPerformanceInMs(99);
    manager->SetGhostName("n");
    manager->Clear(true);
    // No file "f" exists and nothing is replaying, yet this call and the two after it still log
    // their arguments, because they do so on entry.
    manager->LoadGhostFromFile("f");
    manager->RegisterGhostAvatar(8);
    manager->SetNewStartDate(6);
    struct Row
    {
        std::string message;
        const char* level;
    };
    // Code 65 is printed as the character A, bodies as hexadecimal bytes, and the flag given to
    // Clear as 1.
    const Row rows[] = {
        {"InitGhostContext( ghostName: g, author: a, recordDate: d, gameMap: m, gameType: t, additionalInfos: i )",
         "INFO"},
        {"RecordNewGhost()", "INFO"},
        {"SetStartLoadMessage( A, 01 ab 10  ) size 3", "DEBUG"},
        {"RecordCommand( 12, A <" + action + ">) size 2", "DEBUG"},
        {"SetStartInfos( 4, 5 )", "DEBUG"},
        {"SetPerformanceInMs( 99 )", "INFO"},
        {"SetGhostName( n )", "INFO"},
        {"Clear( 1 )", "INFO"},
        {"LoadGhostFromFile( f )", "INFO"},
        {"RegisterGhostAvatar( 8 )", "INFO"},
        {"SetNewStartDate( 6 )", "DEBUG"},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(log.Contains(row.message, row.level, "Quarrow.GhostAndReplay")) << row.message << log.Dump();
}

TEST_F(GhostAndReplayManagerTest, TheDumpListsTheGhostAndItsMessages)
{
    // With both slots empty the dump does not even write its title.
    manager->DumpGhostContent();
    EXPECT_FALSE(log.Contains("***** GHOST CONTENT *****"));
    manager->InitGhostContext("g", "a", "d", "m", "t", "i");
    manager->SetStartLoadMessage(230, NET::Data(2, "\x0f\xf0"));
    manager->SetStartInfos(1, 42);
    manager->RecordCommand(50, 65, NET::Data(1, "\x7f"));
    // The set-up calls log too, so the log is cleared to make the first and last entries those of
    // the dump. The ghost is still recording, which shows that the dump does not need a replay
    // ghost.
    log.Clear();
    manager->DumpGhostContent();
    const std::vector<TST::LogEntry> entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().message, "***** GHOST CONTENT *****");
    EXPECT_EQ(entries.back().message, "***** End of messages *****");
    const std::string action = NET::MessageDescriptions::GetInstance().Describe(65);
    for (const std::string& line : {std::string("Version 2"), std::string("<Startload> size: 2 buffer: 0f f0 "),
                                    std::string("<StartDate> 42"), std::string("gameMap: m"),
                                    std::string("performanceInMs: 0"),
                                    "[50] A <" + action + "> size: 1 buffer: 7f "})
        EXPECT_TRUE(log.Contains(line, "DEBUG")) << line << log.Dump();
}

} // namespace
