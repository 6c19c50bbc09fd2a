// The clip classes in model and animation archives.
#include "library/dev/src/mdl/ArchiveItem.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/mdl/AnimEvent.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/PostureClip.h"
#include "library/dev/src/mdl/tests/support/ModelFixture.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

SYS::Symbol Sym(const char* text)
{
    return SYS::Symbol::FromCString(text);
}

// Returns the pointer with its concrete type, so an item can be created, named and stored in one
// expression.
template <class T>
T* Named(T* item, const char* name)
{
    item->SetKey(Sym(name));
    return item;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which the later searches then report.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "dancer": two posture clips sharing one definition (one with events) and
// a composite playing the first.
void WriteDancer(const std::string& path, bool xml)
{
    MDL::DataArchive archive;
    MDL::PostureClipDef* const definition = Named(new MDL::PostureClipDef, "stepDef");
    MDL::PostureClipDef::Track track;
    // Both keys hold the same pose, so the track has a length of 0.5 s without any movement.
    track.AddKey(SPM::Key<MDL::AnimKey>(MDL::AnimKey{SPM::V3d(1, 2, 3), SPM::Quat::Identity()}, 0.0f));
    track.AddKey(SPM::Key<MDL::AnimKey>(MDL::AnimKey{SPM::V3d(1, 2, 3), SPM::Quat::Identity()}, 0.5f));
    definition->AddTrack(Sym("hip"), track);
    definition->SetDuration(0.5f);
    definition->SetTimeToSwitch(250);
    definition->SetIsLoop(true);
    // This clip gets no event player while "jump" does, so a saved archive contains both values of
    // the event player flag.
    MDL::PostureClip* const walk = Named(new MDL::PostureClip, "walk");
    walk->SetDefinition(definition);
    MDL::PostureClip* const jump = Named(new MDL::PostureClip, "jump");
    jump->SetDefinition(definition);
    MDL::AnimEventPlayer events;
    // The events are added out of time order on purpose: 0.25, 0.1, 0.4. The reading test expects
    // them back as 0.1, 0.25, 0.4.
    events.AddPlayEffectEvent(0.25f, "dust", "foot", false, true);
    events.AddPlaySoundEvent(0.1f, "hop");
    events.AddCustomEvent(0.4f, "land");
    jump->SetEventPlayer(&events);
    MDL::CompositeClip* const combo = Named(new MDL::CompositeClip, "combo");
    combo->AddPostureChild(walk);
    MDL::ModelDef* const model = Named(new MDL::ModelDef, "dancer");
    // Each clip is registered under its own key, which is the name the tests later look it up by.
    for (MDL::AbstractClip* const clip : std::initializer_list<MDL::AbstractClip*>{walk, jump, combo})
        model->GetClips()[clip->GetKey()] = clip;
    // Users are inserted before what they use: the composite precedes its child, and the clips
    // precede their definition. Reading the archive therefore has to cope with names that appear
    // before their items.
    for (MDL::ArchiveItem* const item : std::initializer_list<MDL::ArchiveItem*>{model, combo, jump, walk, definition})
        archive.Insert(item);
    // A failed assertion returns from this function only, so the calling test carries on and fails
    // at its next check.
    ASSERT_TRUE(archive.SaveArchive(path, xml, !xml));
    // The event player lives on this function's stack, while deleting the model also frees the
    // event players of its clips. It has to be detached before the delete.
    jump->SetEventPlayer(nullptr);
    combo->DropReferences();
    delete model;
}

class ClipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default file system is shared by the whole process, so the previous one is kept here
        // and put back in TearDown, which also runs after a failed assertion.
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        // The loaders get the root as their search directory, and the archive is found in its
        // "bin" folder.
        root.MakeDir("bin");
    }
    void TearDown() override { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault); }

    const TST::NullDisplay display;
    const TST::TempDir root;
    TST::LogCapture log;
    SYS_FileSystem* previousDefault = nullptr;
};

} // namespace

TEST_F(ClipArchiveTest, ClipsReadBackWithTheirDefinitionsChildrenAndEvents)
{
    // The second round overwrites the first round's file, so each pass loads only the format it
    // has just written.
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "xml" : "BINZ");
        WriteDancer(root.Join("bin/dancer.mdx"), xml);
        if (xml) {
            const std::string text = ReadAll(root.Join("bin/dancer.mdx"));
            // The current composite version no longer writes this field. The next test covers
            // reading an older version that still has it.
            EXPECT_EQ(text.find("PivotDisplacementClipIndex"), std::string::npos);
            EXPECT_NE(text.find("<HasEventPlayer>0</HasEventPlayer>"), std::string::npos);
            EXPECT_NE(text.find("<HasEventPlayer>1</HasEventPlayer>"), std::string::npos);
            for (const char* key : {"\"PostureClipDef\"", "\"PostureClip\"", "\"CompositeClip\""})
                EXPECT_NE(text.find(key), std::string::npos) << key;
        }
        // Taken after WriteDancer has deleted its own items, so the comparison at the end of the
        // round measures only what the loader created.
        const std::size_t itemsBefore = MDL::ArchiveItem::GetLiveCount();
        MDL::DataArchiveLoader loader;
        loader.AddSearchDirectory(SYS::Uri(root.Path()));
        MDL::ModelDef* const model = loader.LoadModel(Sym("dancer"));
        ASSERT_NE(model, nullptr) << log.Dump();
        // The cast gives null both for a missing clip and for one of the wrong class, so the
        // single assertion below covers both cases.
        const auto* const walk = dynamic_cast<const MDL::PostureClip*>(model->GetClip(Sym("walk")));
        const auto* const jump = dynamic_cast<const MDL::PostureClip*>(model->GetClip(Sym("jump")));
        const auto* const combo = dynamic_cast<const MDL::CompositeClip*>(model->GetClip(Sym("combo")));
        ASSERT_TRUE(walk && jump && combo);
        ASSERT_NE(walk->GetDefinition(), nullptr);
        // Compares pointers: the shared definition is loaded once and used by both clips, not
        // duplicated for each.
        EXPECT_EQ(walk->GetDefinition(), jump->GetDefinition());
        EXPECT_EQ(walk->GetDefinition()->GetTracks().size(), 1u);
        EXPECT_EQ(walk->GetTimeToSwitch(), 250u);
        EXPECT_TRUE(walk->IsLoop());
        EXPECT_FALSE(walk->StopsAtEnd());
        EXPECT_EQ(walk->GetEventPlayer(), nullptr);
        ASSERT_NE(jump->GetEventPlayer(), nullptr);
        ASSERT_EQ(jump->GetEventPlayer()->GetEvents().size(), 3u);
        // The text form gives times in milliseconds, so 0.1 s prints as 100, and flags as 0 or 1:
        // the false and true passed to the effect event become "0:1".
        EXPECT_EQ(jump->GetEventPlayer()->GetEvents()[0]->ToString(), "Sound:100:hop");
        EXPECT_EQ(jump->GetEventPlayer()->GetEvents()[1]->ToString(), "Effect:250:dust:foot:0:1");
        EXPECT_EQ(jump->GetEventPlayer()->GetEvents()[2]->ToString(), "Custom:400:land");
        ASSERT_EQ(combo->GetChildren().size(), 1u);
        // The child is the very clip the model holds, so it must not be freed a second time
        // through the composite.
        EXPECT_EQ(combo->GetChildren()[0], walk);
        EXPECT_TRUE(combo->IsPostureClip());
        // The definition frees every clip, clip definition and event player once.
        delete model;
        EXPECT_EQ(MDL::ArchiveItem::GetLiveCount(), itemsBefore);
    }
}

TEST_F(ClipArchiveTest, OlderCompositeVersionSkipsItsPivotIndexAndUnresolvedNamesStayEmpty)
{
    WriteDancer(root.Join("dancer.xml"), true);
    std::string text = ReadAll(root.Join("dancer.xml"));
    const std::size_t composite = text.find("class_name=\"CompositeClip\"");
    ASSERT_NE(composite, std::string::npos);
    // The search starts at the composite's class name so that the version of another item is not
    // changed by mistake.
    const std::size_t version = text.find("version=\"1\"", composite);
    ASSERT_NE(version, std::string::npos);
    // The 11 characters replaced are exactly version="1". The new text has the same length, so
    // nothing after it moves.
    text.replace(version, 11, "version=\"0\"");
    const std::size_t index = text.find("</PostureClipIndex>");
    ASSERT_NE(index, std::string::npos);
    // The closing tag is 19 characters long, so the old field lands directly behind it, where a
    // version 0 composite is expected to have it.
    text.insert(index + 19, "<PivotDisplacementClipIndex>3</PivotDisplacementClipIndex>");
    // The composite also names a clip that exists nowhere.
    const std::size_t children = text.find("<NbrChildren>1</NbrChildren>");
    ASSERT_NE(children, std::string::npos);
    // Replaces the 28 characters of the count element. The unknown name goes in front of the
    // existing child, so it takes slot 0 and "walk" moves to slot 1.
    text.replace(children, 28, "<NbrChildren>2</NbrChildren><SubTrack>nowhere</SubTrack>");
    root.WriteFile("bin/dancer.mdx", text);

    MDL::DataArchiveLoader loader;
    loader.AddSearchDirectory(SYS::Uri(root.Path()));
    MDL::ModelDef* const model = loader.LoadModel(Sym("dancer"));
    // An unresolved child is logged as an error but does not make the load fail.
    ASSERT_NE(model, nullptr) << log.Dump();
    const auto* const combo = dynamic_cast<const MDL::CompositeClip*>(model->GetClip(Sym("combo")));
    ASSERT_NE(combo, nullptr);
    // The unresolved name keeps its slot as null, so the indexes of the other children stay valid.
    // Code that walks the children has to expect null.
    ASSERT_EQ(combo->GetChildren().size(), 2u);
    EXPECT_EQ(combo->GetChildren()[0], nullptr);
    EXPECT_NE(combo->GetChildren()[1], nullptr);
    EXPECT_TRUE(log.Contains("No valid path found for Animation nowhere", "ERROR", "Quarrow.MDL.Loading"));
    // The posture index 0 now names the empty slot: the composite has no posture child.
    EXPECT_FALSE(combo->IsPostureClip());
    delete model;
}
