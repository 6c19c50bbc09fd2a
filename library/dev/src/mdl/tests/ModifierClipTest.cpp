// Trigger clips, UV-shift clips and their archive forms; event files found
// beside animations.
#include "library/dev/src/mdl/ModifierClips.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/mdl/AnimEvent.h"
#include "library/dev/src/mdl/AnimEventLoader.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/Shading.h"
#include "library/dev/src/mdl/tests/support/ModelFixture.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

SYS::Symbol Sym(const std::string& text)
{
    // Symbols made from equal text compare equal, which is what lets the tests build a fresh
    // symbol for every lookup and expectation.
    return SYS::Symbol::FromString(text);
}

// Counts its firings.
class CountingElt : public MDL::TriggerElt
{
public:
    // The delay goes into the base class, while the counter stays with the test and is only
    // pointed to. A clone receives the same pointer, so firings of an element and of its clones
    // add up in one place, and the counter has to outlive them all.
    explicit CountingElt(float delay, int* fired) : fired(fired) { SetDelay(delay); }
    MDL::TriggerElt* Clone() const override { return new CountingElt(GetDelay(), fired); }
    void Trigger() override { ++*fired; }
    void Stop() override {}
    void SetModel(MDL::Model*) override {}

    int* fired;
};

// One step of playback. The time is set first because Apply works on the time the clip holds at
// that moment, comparing it with the time it applied last.
void MoveAndApply(MDL::TriggerClip& clip, float time)
{
    clip.SetTime(time);
    clip.Apply();
}

} // namespace

TEST(TriggerClipTest, ElementsFireOnceAsTheTimePassesThem)
{
    int fired = 0;
    MDL::TriggerClip clip;
    // The element is handed over as a raw pointer and the test never deletes it, so from here on
    // it is the clip's.
    clip.AddTrigger(new CountingElt(0.5f, &fired));
    clip.SetDuration(2.0f);
    // The step from 0.2 to 0.6 passes the delay of 0.5 and fires. Repeating 0.6 covers no new
    // time, and 1.5 starts from a point already beyond the delay, so the count stays at one.
    for (const float time : {0.2f, 0.6f, 0.6f, 1.5f})
        MoveAndApply(clip, time);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(clip.StopsAtEnd());

    // After a stop the applied time is the lowest float: delay 0 fires at once.
    int atStart = 0;
    clip.AddTrigger(new CountingElt(0.0f, &atStart));
    // Without this the last applied time would still be 1.5, and an element with delay 0 would
    // count as already passed.
    clip.Stop();
    MoveAndApply(clip, 0.0f);
    EXPECT_EQ(atStart, 1);
}

TEST(TriggerClipTest, LoopingClipFiresAcrossTheWrap)
{
    int early = 0, middle = 0, late = 0;
    MDL::TriggerClip clip;
    clip.SetIsLoop(true);
    clip.AddTrigger(new CountingElt(0.5f, &early));
    clip.AddTrigger(new CountingElt(1.0f, &middle));
    clip.AddTrigger(new CountingElt(1.95f, &late));
    clip.SetDuration(2.0f);
    EXPECT_FALSE(clip.StopsAtEnd());
    // Moving to 1.9 passes the delays 0.5 and 1.0, so the counters are cleared afterwards to
    // measure the next step alone.
    MoveAndApply(clip, 1.9f);
    early = middle = late = 0;
    // With a duration of 2.0 the time 2.6 stands for 0.6 in the next round. The step therefore
    // covers 1.9 to 2.0 and then 0 to 0.6, which takes in 1.95 and 0.5 but not 1.0.
    MoveAndApply(clip, 2.6f);
    EXPECT_EQ(early, 1);
    EXPECT_EQ(middle, 0);
    EXPECT_EQ(late, 1);

    // Clones fire their own copies.
    std::unique_ptr<MDL::AbstractClip> copy(clip.Clone());
    // The clone comes back as the abstract type. The cast relies on a trigger clip cloning into
    // another trigger clip, and the size shows that all three elements came along.
    ASSERT_EQ(static_cast<MDL::TriggerClip&>(*copy).GetTriggers().size(), 3u);
    EXPECT_EQ(copy->GetDuration(), 2.0f);
    EXPECT_TRUE(copy->IsLoop());
}

TEST(TriggerClipTest, EffectElementPlaysOnceUntilStopped)
{
    TST::LogCapture log;
    // Declared before the element that points to it, so the model is destroyed after the element.
    MDL::Model model(Sym("fx"));
    MDL::TriggerVisualEffectElt element;
    element.SetEffect(Sym("sparkle"));
    element.SetHookName(Sym("hand"));
    element.Trigger(); // no model: never plays
    EXPECT_FALSE(element.IsPlaying());
    element.SetModel(&model);
    // The first call marks the element as playing even though the model has no such hotpoint. The
    // second finds it playing and does nothing, which is why the error is counted exactly once.
    // Only Stop ends that state.
    element.Trigger();
    element.Trigger();
    EXPECT_TRUE(element.IsPlaying());
    EXPECT_EQ(log.Count("Effect sparkle won't be played because hotpoint hand does not exist", "ERROR"), 1);
    element.Stop();
    EXPECT_FALSE(element.IsPlaying());
}

TEST(UVShiftClipTest, WritesTheOffsetIntoItsMaterialOrTheFirst)
{
    MDL::Model model(Sym("water"));
    MDL::Material& first = model.GetShading().GetOrAddMaterial(Sym("surface"));
    // The offset is written into this object, so the material needs one before the clip is
    // applied.
    first.SetShaderConstants(new DPY::ShaderConstants);
    SPM::TrackLinear<SPM::V2d> track;
    MDL::UVShiftClip source;
    // The track is a local variable and is only lent to the clip, in contrast to SetOwnedTrack,
    // which the archive test uses with a track from new.
    source.SetTrack(&track);
    // The model has no material of this name, so the clip has to fall back to the first one,
    // "surface".
    source.SetAssociatedMaterial(Sym("absent"));
    source.AddKey(SPM::Key<SPM::V2d>(SPM::V2d(0.0f, 0.0f), 0.0f));
    source.AddKey(SPM::Key<SPM::V2d>(SPM::V2d(1.0f, 2.0f), 2.0f));
    // No duration was set: it follows the time of the last key added.
    EXPECT_EQ(source.GetDuration(), 2.0f);
    EXPECT_EQ(source.GetConstantId(), -1);

    // The source has no constant id yet and reports -1. Cloning is what gives the clip a usable
    // one, so the clone is played and not the source.
    std::unique_ptr<MDL::AbstractClip> clip(source.Clone());
    const uint32_t id = uint32_t(static_cast<MDL::UVShiftClip&>(*clip).GetConstantId());
    EXPECT_EQ(id, 254u);
    clip->SetModel(&model);
    // Time 1.0 lies halfway between the keys at 0 and 2, so the linear track gives half of (1, 2),
    // that is (0.5, 1). The two remaining components are expected to be zero.
    clip->SetTime(1.0f);
    clip->Apply();
    const DPY::ShaderValue* value = first.GetShaderConstants()->GetConstant(id);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, (DPY::ShaderValue{0.5f, 1.0f, 0.0f, 0.0f}));
    // Stopping writes a zero offset and does not leave the last one in the material. The constant
    // is looked up again because the earlier pointer need not survive the write.
    clip->Stop();
    value = first.GetShaderConstants()->GetConstant(id);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, (DPY::ShaderValue{0.0f, 0.0f, 0.0f, 0.0f}));
}

// Gives each test a temporary directory with a "bin" folder and a loader that searches its root.
// The default file system is global state, so the previous one is kept and put back for whatever
// runs next.
class ModifierClipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        // The loader is given the root and not this folder: asking it for "sparks" finds
        // bin/sparks.ani below the search directory.
        root.MakeDir("bin");
        loader.AddSearchDirectory(SYS::Uri(root.Path()));
    }
    void TearDown() override { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault); }

    // Members are destroyed in reverse order, so the loader goes before the log and the directory,
    // and the display goes last.
    const TST::NullDisplay display;
    const TST::TempDir root;
    TST::LogCapture log;
    SYS_FileSystem* previousDefault = nullptr;
    MDL::DataArchiveLoader loader;
};

TEST_F(ModifierClipArchiveTest, ClipsReadBackAndTheirEventFilesAreInstalled)
{
    // Both passes use the same file names, so the second overwrites the files of the first.
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "xml" : "BINZ");
        {
            MDL::DataArchive archive;
            auto* const sparks = new MDL::TriggerClip;
            sparks->SetKey(Sym("sparks"));
            auto* const element = new MDL::TriggerVisualEffectElt;
            element->SetDelay(0.75f);
            element->SetEffect(Sym("sparkle"));
            element->SetHookName(Sym("hand"));
            SPM::Mtx4x3 offset = SPM::Mtx4x3::Identity();
            offset.pos = SPM::V3d(1.0f, 2.0f, 3.0f);
            element->SetMatrix(offset);
            sparks->AddTrigger(element);
            sparks->SetDuration(1.5f);
            sparks->SetIsLoop(true);
            archive.Insert(sparks);
            auto* const scroll = new MDL::UVShiftClip;
            scroll->SetKey(Sym("scroll"));
            // A step track is chosen, not a linear one, so that the reading side can tell whether
            // the concrete track type was kept.
            scroll->SetOwnedTrack(new SPM::TrackStep<SPM::V2d>);
            scroll->AddKey(SPM::Key<SPM::V2d>(SPM::V2d(0.25f, 0.5f), 3.0f));
            scroll->SetAssociatedMaterial(Sym("surface"));
            scroll->SetIsLoop(true);
            archive.Insert(scroll);
            ASSERT_TRUE(archive.SaveArchive(root.Join("bin/sparks.ani"), xml, !xml));
            // The clips leave the archive before they are deleted, so it holds no dangling
            // pointers when it goes out of scope.
            archive.Remove(Sym("scroll"));
            archive.Remove(Sym("sparks"));
            delete sparks;
            delete scroll;
        }
        if (xml) {
            const std::string text = root.ReadFile("bin/sparks.ani");
            // These class names are part of the stored format, so renaming one would make existing
            // archives unreadable. The quotes restrict the match to the whole name.
            for (const char* key : {"\"TriggerClip\"", "\"TriggerVFX\"", "\"UVShiftClip\""})
                EXPECT_NE(text.find(key), std::string::npos) << key;
        }
        MDL::AnimEventPlayer events;
        events.AddCustomEvent(0.5f, "crackle");
        // Nothing but the shared base name and folder ties this event file to the animation. The
        // loader picks it up while loading sparks.ani.
        ASSERT_TRUE(MDL::AnimEventLoader(root.Join("bin/sparks.ane")).Save(events, xml));

        // A new loader in each pass starts without clips, so the binary pass cannot be answered by
        // what the xml pass read.
        MDL::DataArchiveLoader reader;
        reader.AddSearchDirectory(SYS::Uri(root.Path()));
        auto* const sparks = dynamic_cast<MDL::TriggerClip*>(reader.LoadAnimation(Sym("sparks")));
        ASSERT_NE(sparks, nullptr) << log.Dump();
        EXPECT_TRUE(sparks->IsLoop());
        EXPECT_FALSE(sparks->StopsAtEnd());
        EXPECT_EQ(sparks->GetDuration(), 1.5f);
        ASSERT_EQ(sparks->GetTriggers().size(), 1u);
        const auto* const element = dynamic_cast<const MDL::TriggerVisualEffectElt*>(sparks->GetTriggers()[0]);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetDelay(), 0.75f);
        EXPECT_EQ(element->GetEffect(), Sym("sparkle"));
        EXPECT_EQ(element->GetHookName(), Sym("hand"));
        EXPECT_EQ(element->GetMatrix().pos.y, 2.0f);
        ASSERT_NE(sparks->GetEventPlayer(), nullptr);
        ASSERT_EQ(sparks->GetEventPlayer()->GetEvents().size(), 1u);
        // The event was added at 0.5 seconds, and its text form gives the time in milliseconds,
        // hence 500.
        EXPECT_EQ(sparks->GetEventPlayer()->GetEvents()[0]->ToString(), "Custom:500:crackle");

        // Only "sparks" was requested, but its file holds both clips, so this one is already in
        // the loader's archive and Find is enough.
        auto* const scroll = dynamic_cast<MDL::UVShiftClip*>(reader.GetArchive().Find(Sym("scroll")));
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(scroll->GetTrack(), nullptr);
        EXPECT_NE(dynamic_cast<SPM::TrackStep<SPM::V2d>*>(scroll->GetTrack()), nullptr);
        EXPECT_EQ(scroll->GetDuration(), 3.0f);
        EXPECT_EQ(scroll->GetAssociatedMaterial(), Sym("surface"));
        EXPECT_TRUE(scroll->IsLoop());
        delete sparks;
        delete scroll;
    }
}

// A damaged event file must not cost the animation itself: the clip still loads, its event player
// stays null and the error names the file.
TEST_F(ModifierClipArchiveTest, BrokenEventFileLeavesTheClipWithoutEvents)
{
    {
        MDL::DataArchive archive;
        auto* const sparks = new MDL::TriggerClip;
        sparks->SetKey(Sym("sparks"));
        archive.Insert(sparks);
        ASSERT_TRUE(archive.SaveArchive(root.Join("bin/sparks.ani"), true, false));
        archive.Remove(Sym("sparks"));
        delete sparks;
    }
    root.WriteFile("bin/sparks.ane", "BINZ broken");
    auto* const sparks = dynamic_cast<MDL::TriggerClip*>(loader.LoadAnimation(Sym("sparks")));
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->GetEventPlayer(), nullptr);
    EXPECT_TRUE(log.Contains("Unable to load AnimEvent from path " + root.Join("bin/sparks.ane") + " (broken archive)",
                             "ERROR", "Quarrow.MDL"));
    delete sparks;
}
