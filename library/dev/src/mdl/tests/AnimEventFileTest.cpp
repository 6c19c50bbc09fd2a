// Event files beside animations: their archive kinds and broken files.
#include "library/dev/src/mdl/AnimEventLoader.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/mdl/AnimEvent.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Saves one small set of events in each archive form, reads it back and compares it field by
// field, then gives the loader absent, cut and foreign files. The fixture supplies a temporary
// directory and the same three events to each test, and makes the disk the process-wide default
// file system while the test runs. Where a load answers null, captured log entries tell a quiet
// refusal from a reported one.
int CountErrorsStartingWith(const TST::LogCapture& log, const std::string& start)
{
    int n = 0;
    // An empty start matches each error entry, which is how a test asks for no errors at all. A
    // message shorter than start does not match.
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.level == "ERROR" && entry.message.compare(0, start.size(), start) == 0)
            ++n;
    return n;
}

class AnimEventFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default is shared by the whole process, so it is remembered before being replaced
        // and TearDown can put it back.
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        // Quarters are exact in binary floating point, so the times can later be compared with
        // EXPECT_EQ.
        events.AddPlayEffectEvent(0.25f, "dust", "foot", true, false);
        events.AddPlaySoundEvent(0.5f, "hop");
        events.AddCustomEvent(0.75f, "land");
    }
    void TearDown() override { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault); }

    static void ExpectSameEvents(const MDL::AnimEventPlayer& read)
    {
        // Checked first because the indexing below relies on it. A failed ASSERT leaves this
        // helper but not the test that called it.
        ASSERT_EQ(read.GetEvents().size(), 3u);
        const auto* const effect = dynamic_cast<const MDL::PlayEffectEvent*>(read.GetEvents()[0]);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetTime(), 0.25f);
        EXPECT_EQ(effect->effectName, "dust");
        EXPECT_EQ(effect->hotPointName, "foot");
        EXPECT_TRUE(effect->attachToHotPoint);
        EXPECT_FALSE(effect->inWorldSpace);
        const auto* const sound = dynamic_cast<const MDL::PlaySoundEvent*>(read.GetEvents()[1]);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->GetTime(), 0.5f);
        EXPECT_EQ(sound->soundName, "hop");
        const auto* const custom = dynamic_cast<const MDL::CustomEvent*>(read.GetEvents()[2]);
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(custom->GetTime(), 0.75f);
        EXPECT_EQ(custom->GetCustomKey().ToString(), "land");
    }

    SYS_FileSystem* previousDefault = nullptr;
    const TST::TempDir root;
    MDL::AnimEventPlayer events;
};

} // namespace

TEST_F(AnimEventFileTest, RoundTripsAsXmlAndCompressedBinary)
{
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "xml" : "binz");
        // Each form has its own file, so the second pass cannot succeed on what the first one
        // left.
        const MDL::AnimEventLoader loader(root.Join(xml ? "walk_x.ane" : "walk_z.ane"));
        ASSERT_TRUE(loader.Save(events, xml));
        const std::string bytes = root.ReadFile(xml ? "walk_x.ane" : "walk_z.ane");
        if (xml) {
            EXPECT_EQ(bytes.compare(0, 5, "<?xml"), 0);
            EXPECT_NE(bytes.find("<EventPlayer"), std::string::npos);
        } else {
            EXPECT_EQ(bytes.compare(0, 4, "BINZ"), 0);
        }
        const std::unique_ptr<MDL::AnimEventPlayer> read(loader.Load());
        ASSERT_NE(read, nullptr);
        ExpectSameEvents(*read);
    }
}

TEST_F(AnimEventFileTest, UncompressedBinaryLoadsWithAndWithoutPrefix)
{
    const std::string plain = root.Join("plain.ane");
    // The last argument turns compression off. The tag is then put in front by hand, so both files
    // hold the same data after it.
    ASSERT_TRUE(MDL::AnimEventLoader(plain).Save(events, false, false));
    root.WriteFile("prefixed.ane", "BINU" + root.ReadFile("plain.ane"));
    for (const char* name : {"plain.ane", "prefixed.ane"}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<MDL::AnimEventPlayer> read(MDL::AnimEventLoader(root.Join(name)).Load());
        ASSERT_NE(read, nullptr);
        ExpectSameEvents(*read);
    }
    // No file is no error.
    TST::LogCapture log;
    // The capture begins after the loads above, so the count covers this load alone.
    EXPECT_EQ(MDL::AnimEventLoader(root.Join("none.ane")).Load(), nullptr);
    EXPECT_EQ(CountErrorsStartingWith(log, ""), 0);
}

TEST_F(AnimEventFileTest, BrokenFilesLoadNothing)
{
    const MDL::AnimEventLoader loader(root.Join("cut.ane"));
    ASSERT_TRUE(loader.Save(events, false));
    const std::string whole = root.ReadFile("cut.ane");
    // The first half keeps the "BINZ" tag, so the file is still taken for a compressed archive and
    // fails further in.
    root.WriteFile("cut.ane", whole.substr(0, whole.size() / 2));
    {
        TST::LogCapture log;
        EXPECT_EQ(loader.Load(), nullptr);
        EXPECT_EQ(CountErrorsStartingWith(log, "Loading archive: "), 1);
    }
    // Well-formed XML that holds no event player also answers null.
    root.WriteFile("cut.ane", "<?xml version=\"1.0\"?><Datas></Datas>");
    EXPECT_EQ(loader.Load(), nullptr);

    // An empty player, and a kind no player can play, are read as nothing.
    MDL::AnimEventPlayer empty;
    ASSERT_TRUE(loader.Save(empty, true));
    const std::unique_ptr<MDL::AnimEventPlayer> none(loader.Load());
    // An empty player is still a player: callers can tell "no events" from "nothing loaded".
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->GetEvents().empty());
}
