/*
 * Checks a model against a small crate definition built in memory, so no files or loading thread
 * take part. The fixture owns the definition and deletes it after the test body, while the test
 * deletes its models first so that they can give their references back. Rendering goes to a null
 * display, and results are read from bone matrices, recorded debug output, signals and the
 * captured log. Many failures are reported just by a log message, which is why the log is cleared
 * between steps that count or exclude messages.
 */
#include "library/dev/src/mdl/Model.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/cln/GeometricObject.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/PostureClip.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/Shading.h"
#include "library/dev/src/mdl/Skeleton.h"
#include "library/dev/src/mdl/tests/support/ModelFixture.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

SYS::Symbol Sym(const char* text)
{
    return SYS::Symbol::FromCString(text);
}

// A texture of that name, made when missing.
DPY::AbstractTexture* Texture(const std::string& name)
{
    DPY::TextureHandler& handler = DPY::CurrentRenderer()->GetTextureHandler();
    // Looked up first, so asking twice for a name gives the same texture and tests can compare
    // pointers.
    if (!handler.FindTexture(name))
        handler.AddTexture(name, new DPY::NullTexture(name));
    return handler.FindTexture(name);
}

class ModelTest : public ::testing::Test
{
protected:
    // The crate definition, built in memory, on a fresh model.
    MDL::Model* CrateModel()
    {
        // Call this once per test: the fixture keeps a single pointer, and a second call would
        // lose the first definition. Further models share it through SetModelDef.
        definition = TST::BuildCrate(archive);
        MDL::Model* const model = new MDL::Model(Sym("crate"));
        EXPECT_TRUE(model->SetModelDef(definition));
        return model;
    }
    void TearDown() override
    {
        // Tests that build no crate leave this null, and deleting null does nothing.
        delete definition;
    }

    const TST::NullDisplay display;
    TST::LogCapture log;
    // Handed to BuildCrate and still alive when TearDown deletes the definition, because members
    // are destroyed after TearDown.
    MDL::DataArchive archive;
    MDL::ModelDef* definition = nullptr;
};

// Gives the model's materials the textures named, one each.
void BindTextures(MDL::Model& model, const std::vector<std::pair<const char*, const char*>>& materials)
{
    for (const auto& entry : materials) {
        MDL::Material& material = model.GetShading().GetOrAddMaterial(Sym(entry.first));
        // Every material gets constants of its own, so binding a sampler on one does not show on
        // another.
        material.SetShaderConstants(new DPY::ShaderConstants);
        // Sampler 0 is the one that the search by texture name reads. A null name leaves it empty,
        // to stand for a material without texture.
        material.GetShaderConstants()->SetSampler(0, entry.second ? Texture(entry.second) : nullptr);
    }
}

} // namespace

TEST_F(ModelTest, FindMaterialMatchesTheMiddleOfATextureName)
{
    MDL::Model* const model = CrateModel();
    // The crate's own materials are removed so that only the three below can match.
    model->GetShading().GetMaterials().clear();
    BindTextures(*model, {{"bare", nullptr}, {"front", "_ab_cd_front"}, {"side", "tex_ab_cd_1"}});
    // The shared part is _ab_cd_. The texture of side has text in front of it and is found, while
    // the one of front begins with it and is not taken.
    const MDL::Material* const found = model->FindMaterial(Sym("x_ab_cd_y"));
    EXPECT_EQ(found, &model->GetShading().GetMaterials().at(Sym("side")));
    // A material whose sampler is empty is reported and passed over.
    EXPECT_TRUE(log.Contains("No texture found in material bare", "ERROR", "Quarrow.MDL"));

    log.Clear();
    // One underscore is too few for a name with a middle part, so the search gives up with a
    // message and returns null.
    EXPECT_EQ(model->FindMaterial(Sym("a_b")), nullptr);
    EXPECT_EQ(log.Count("Incorrect name for texture 'a_b' it must be have 3 '_' inside. Consequently, no material "
                        "could be found",
                        "INFO", "Quarrow.MDL"),
              1);
    // This name has its three underscores, so it is searched for properly, and finding nothing is
    // worth no more than a debug message.
    EXPECT_EQ(model->FindMaterial(Sym("x_zz_qq_y")), nullptr);
    EXPECT_TRUE(log.Contains("No material found matching texture 'x_zz_qq_y'", "DEBUG"));

    // Setting a texture by name binds the texture of that name where it matches.
    Texture("tex_ab_cd_2");
    // The new name has the same middle as tex_ab_cd_1, so it matches side and replaces the texture
    // there.
    EXPECT_TRUE(model->SetTextureByTextureName(Sym("tex_ab_cd_2")));
    EXPECT_EQ(model->GetShading().GetMaterials().at(Sym("side")).GetShaderConstants()->GetSampler(0)->GetName(),
              "tex_ab_cd_2");
    EXPECT_FALSE(model->SetTextureByTextureName(Sym("nothing")));
    delete model;
}

TEST_F(ModelTest, DefinitionSetsUpGeometryShadingAndHotPoints)
{
    MDL::Model* const model = CrateModel();
    EXPECT_EQ(definition->GetReferenceCount(), 1);
    ASSERT_NE(model->GetGeometry(), nullptr);
    EXPECT_EQ(model->GetGeometry(), definition->GetGeometry(Sym("main")));
    EXPECT_TRUE(model->HasBone(Sym("lid")));
    EXPECT_NE(model->GetShading().GetMaterial(Sym("wood")), nullptr);
    // Hot points hang from the bone they name.
    SPM::TNode* const top = model->GetNode(Sym("top"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetParent(), model->GetNode(Sym("lid")));
    EXPECT_EQ(model->GetNode(Sym("ROOT")), &model->GetRootNode());
    EXPECT_EQ(model->GetNode(Sym("nowhere")), nullptr);
    // A geometry already set is refused and the extra reference given back.
    const MDL::Geometry* const before = model->GetGeometry();
    model->SetGeometry(Sym("main"));
    EXPECT_EQ(model->GetGeometry(), before);
    // The same definition again takes no second reference; another one
    // takes over the reference and the geometry.
    EXPECT_TRUE(model->SetModelDef(definition));
    EXPECT_EQ(definition->GetReferenceCount(), 1);
    // Declared before the second crate is built and destroyed after it is deleted at the end of
    // the test.
    MDL::DataArchive otherArchive;
    MDL::ModelDef* const other = TST::BuildCrate(otherArchive);
    EXPECT_TRUE(model->SetModelDef(other));
    // At zero references the definition still exists; the model gives back its reference but does
    // not delete it. The fixture does that here, and the test does it for the other crate.
    EXPECT_EQ(definition->GetReferenceCount(), 0);
    EXPECT_EQ(other->GetReferenceCount(), 1);
    // The geometry changes although one was already set: the refusal seen above applies to
    // SetGeometry, not to a change of definition.
    EXPECT_EQ(model->GetGeometry(), other->GetGeometry(Sym("main")));
    delete model;
    EXPECT_EQ(other->GetReferenceCount(), 0);
    delete other;
}

TEST_F(ModelTest, NullDefinitionTellsTheNotifier)
{
    struct Notifier : MDL::ModelDefLoadedNotifier
    {
        explicit Notifier(int& calls) : calls(calls) {}
        // The counter goes up in the destructor, so it counts notifiers destroyed rather than
        // calls received.
        ~Notifier() override { ++calls; }
        bool OnModelDefLoaded(MDL::Model* model) override
        {
            EXPECT_EQ(model, nullptr);
            return false;
        }
        int& calls;
    };
    // Declared before the model, so it outlives a notifier the model might still hold when it is
    // destroyed.
    int deletions = 0;
    MDL::Model model(Sym("x"));
    model.SetLoadedNotifier(new Notifier(deletions));
    // The result is the false returned by the notifier, which is destroyed within the same call.
    // With no notifier left, the second call below returns true.
    EXPECT_FALSE(model.SetModelDef(nullptr));
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(model.SetModelDef(nullptr));
}

TEST_F(ModelTest, AGroupWithoutVertexBufferStopsTheDraw)
{
    MDL::Model* const model = CrateModel();
    MDL::Geometry* const geometry = definition->GetGeometries().at(Sym("main"));
    MDL::SGGeometry* const lid = geometry->GetSubGeometries()[0].second;
    // The geometry belongs to the shared definition, so the real buffers are remembered and put
    // back before the test ends.
    MDL::RawMeshPtrData* const buffers = lid->buffers;
    MDL::RawMeshPtrData empty;
    lid->buffers = &empty;
    model->Render();
    EXPECT_EQ(log.Count("Invalid VertexBuffer on body : crateGeometry ", "ERROR", "Quarrow.MDL"), 1);
    // Restored before the local empty struct goes out of scope and before the definition is
    // deleted. The second draw then shows that the message came from the missing buffer alone.
    lid->buffers = buffers;
    log.Clear();
    model->Render();
    EXPECT_EQ(log.Count("Invalid VertexBuffer on body : crateGeometry ", "ERROR", "Quarrow.MDL"), 0);
    delete model;
}

TEST_F(ModelTest, SkinnedDrawUsesTheHostSkeletonBonesOfTheSameName)
{
    MDL::Model* const host = CrateModel();
    MDL::Model* const guest = new MDL::Model(Sym("crate"));
    // Host and guest use the same definition, so their skeletons have the same bone names and bone
    // 1 is the lid in both.
    ASSERT_TRUE(guest->SetModelDef(definition));
    host->AttachModel(guest);
    EXPECT_TRUE(host->IsAttached(guest));
    // Once attached, the guest draws with the host's bone of the same name in place of its own.
    EXPECT_EQ(guest->GetBody().GetRenderBone(1), host->GetBone(Sym("lid")));
    host->GetBone(Sym("lid"))->SetLocalMatrix(SPM::Mtx4x3(SPM::V3d(0.0f, 5.0f, 0.0f)));
    // The local matrix was changed directly, so the bone is invalidated before anything reads its
    // world matrix.
    host->GetBone(Sym("lid"))->Invalidate();
    guest->Render();
    ASSERT_EQ(guest->GetBody().GetBoneMatrices().size(), 2u);
    // The expected value joins the guest's own object-to-bone matrix with the host's lid in the
    // world. The guest's lid was not moved, so using it would miss the 5 units along y.
    EXPECT_EQ(guest->GetBody().GetBoneMatrices()[1].pos.y,
              (guest->GetBody().GetSkeleton()->GetBone(1).GetObjectToBoneMatrix() *
               host->GetBone(Sym("lid"))->GetWorldMatrix())
                  .pos.y);
    // Deleting an attached model takes it off its host.
    delete guest;
    EXPECT_FALSE(host->IsAttached(guest));
    delete host;
}

TEST_F(ModelTest, ShadingAssignCopiesIntoSameNamesAndKeepsTheRest)
{
    MDL::Shading target;
    target.GetOrAddMaterial(Sym("extra"));
    target.GetOrAddMaterial(Sym("wood"));
    MDL::Shading source;
    // The target has a wood material without constants, so after Assign any constants found there
    // must have come from the source.
    source.GetOrAddMaterial(Sym("wood")).SetShaderConstants(new DPY::ShaderConstants);
    target.Assign(source);
    // Assigning a shading to itself must leave it as it is; the checks below run after both calls.
    target.Assign(target);
    // Still two: extra has no counterpart in the source and is kept, and wood is filled in rather
    // than added again.
    ASSERT_EQ(target.GetMaterials().size(), 2u);
    const DPY::ShaderConstants* const copied = target.GetMaterials().at(Sym("wood")).GetShaderConstants();
    ASSERT_NE(copied, nullptr);
    // Different pointers show that the constants are copied, so a later change to one shading does
    // not reach the other.
    EXPECT_NE(copied, source.GetMaterials().at(Sym("wood")).GetShaderConstants());
    // A group without material of its name draws with the first.
    EXPECT_EQ(target.GetMaterial(Sym("none")), &target.GetMaterials().begin()->second);
}

TEST_F(ModelTest, VertexColoursMustFitAGeometryWithoutDiffuse)
{
    MDL::Model* const model = CrateModel();
    // The crate's format 0x112 has no diffuse colour: a buffer of its four
    // vertices fits, nothing else does.
    DPY::AbstractVertexBuffer* const four =
        definition->GetGeometry(Sym("main"))->GetSubGeometries()[0].second->buffers->GetMesh()->GetVertexBuffer();
    EXPECT_FALSE(model->SetVertexColors(nullptr));
    EXPECT_TRUE(model->SetVertexColors(four));
    EXPECT_EQ(model->GetBody().GetVertexColors(), four);
    // The body has 8 vertices in all and 4 in its first group. A buffer of four was accepted, so
    // the total is not what it has to match.
    EXPECT_EQ(model->GetBody().GetVertexCount(), 8u);
    EXPECT_EQ(model->GetBody().GetFirstGroupVertexCount(), 4u);
    delete model;
}

// Launching events

TEST_F(ModelTest, EffectsNeedAnExistingHotPoint)
{
    MDL::Model* const model = CrateModel();
    std::vector<std::pair<std::string, SPM::TNode*>> played;
    std::vector<SPM::Mtx4x3> placements;
    // Events are copied into local vectors, effect and node in one and the matrix in the other,
    // with the same index for the same event.
    model->GetPlayEffectSignal().connect([&](const std::string& effect, SPM::TNode* node, const SPM::Mtx4x3& m) {
        played.emplace_back(effect, node);
        placements.push_back(m);
    });
    model->PlayEffect("dust", Sym("nowhere"), SPM::Mtx4x3::Identity());
    EXPECT_EQ(log.Count("Effect dust won't be played because hotpoint nowhere does not exist", "ERROR",
                        "Quarrow.MDL"),
              1);
    model->StopEffect("dust", Sym("nowhere"));
    EXPECT_TRUE(log.Contains("Effect dust won't be stoped because hotpoint nowhere does not exist", "ERROR"));
    EXPECT_TRUE(played.empty());

    model->PlayEffect("dust", Sym("ROOT"), SPM::Mtx4x3::Identity());
    ASSERT_EQ(played.size(), 1u);
    // An effect on a hot point is sent with the node it belongs to. The one played in the world
    // further down carries a null node, and its matrix alone says where it goes.
    EXPECT_EQ(played[0].second, &model->GetRootNode());

    // In the world without orientation: the hot point's position only.
    model->SetMatrix(SPM::Mtx4x3(SPM::V3d(0, 0, 1), 90.0f) * SPM::Mtx4x3(SPM::V3d(1.0f, 2.0f, 3.0f)));
    model->PlayEffectInWorld("smoke", Sym("ROOT"), false);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].second, nullptr);
    // A turn about z would move this axis away from (1, 0, 0), so finding it unchanged proves that
    // the orientation was dropped. The at axis lies along z and would look the same either way.
    EXPECT_EQ(placements[1].right, SPM::V3d(1, 0, 0));
    EXPECT_EQ(placements[1].at, SPM::V3d(0, 0, 1));
    EXPECT_EQ(placements[1].pos, SPM::V3d(1.0f, 2.0f, 3.0f));

    // Disabled, nothing is fired or logged, even for a missing hot point.
    log.Clear();
    // Being disabled is checked ahead of the hot point, otherwise the missing name would be logged
    // again.
    model->SetEnabled(false);
    model->PlayEffect("dust", Sym("nowhere"), SPM::Mtx4x3::Identity());
    model->PlaySound("bang");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(played.size(), 2u);
    delete model;
}

TEST_F(ModelTest, SoundsAndCustomEventsGoOutAsSignals)
{
    // Signals need no definition, so a bare model is enough.
    MDL::Model model(Sym("x"));
    std::vector<std::string> heard;
    model.GetPlaySoundSignal().connect(
        [&](const std::string& sound, const std::string& group) { heard.push_back(sound + "/" + group); });
    model.GetCustomSignal().connect([&](const std::string& event) { heard.push_back(event); });
    model.PlaySound("bang");
    model.PlayCustom("goal");
    // The call names no group, so the handler receives MDL::AnimEventEmitter as the default. A
    // custom event carries its text alone.
    EXPECT_EQ(heard, (std::vector<std::string>{"bang/MDL::AnimEventEmitter", "goal"}));
    EXPECT_TRUE(log.Contains("EventLauncher play sound bang ", "DEBUG", "Quarrow.MDL.AnimEvent"));
    EXPECT_TRUE(log.Contains("EventLauncher play custom goal ", "DEBUG", "Quarrow.MDL.AnimEvent"));
}

// Animation on a model

TEST_F(ModelTest, DefaultClipPosesTheBonesAsTimeMoves)
{
    // Built here rather than through CrateModel, because the clip and the default name must be in
    // the definition before a model takes it.
    definition = TST::BuildCrate(archive);
    MDL::PostureClipDef* const opening = new MDL::PostureClipDef;
    MDL::PostureClipDef::Track track;
    track.AddKey(SPM::Key<MDL::AnimKey>(MDL::AnimKey{SPM::V3d(0, 2, 0), SPM::Quat::Identity()}, 0.0f));
    track.AddKey(SPM::Key<MDL::AnimKey>(MDL::AnimKey{SPM::V3d(0, 4, 0), SPM::Quat::Identity()}, 1.0f));
    // Called after the last key is in and before the track is handed over.
    track.ComputeInvDeltaTimes();
    opening->AddTrack(Sym("lid"), track);
    opening->SetDuration(1.0f);
    MDL::PostureClip* const open = new MDL::PostureClip;
    open->SetKey(Sym("open"));
    open->SetDefinition(opening);
    definition->GetClips()[Sym("open")] = open;
    definition->SetDefaultClip(Sym("open"));

    MDL::Model* const model = new MDL::Model(Sym("crate"));
    ASSERT_TRUE(model->SetModelDef(definition));
    // Nothing started the clip by hand: taking the definition started its default one.
    EXPECT_EQ(model->GetCurrentAnimationName(), "open");
    EXPECT_EQ(model->GetCurrentClipDuration(), 1.0f);
    model->AddTime(0.5f);
    // The keys put y at 2 for time 0 and at 4 for time 1, so halfway between them it is 3.
    EXPECT_EQ(model->GetBone(Sym("lid"))->GetLocalMatrix().pos, SPM::V3d(0, 3, 0));
    model->SetBoneScale(Sym("lid"), 2.0f);
    EXPECT_EQ(model->GetBoneScale(Sym("lid")), 2.0f);
    // A step of zero poses the bones again without moving time. The scale of 2 now applies, and y
    // goes from 3 to 6.
    model->AddTime(0.0f);
    EXPECT_EQ(model->GetBone(Sym("lid"))->GetLocalMatrix().pos, SPM::V3d(0, 6, 0));
    // An unknown bone gives 0, not the neutral scale of 1.
    EXPECT_EQ(model->GetBoneScale(Sym("none")), 0.0f);
    EXPECT_FALSE(model->HasAnimationEnded(0.5f));
    // The clip lasts 1.0, and reaching exactly that time already counts as ended.
    EXPECT_TRUE(model->HasAnimationEnded(1.0f));

    // A mixer gets the clips it is given; an unknown one is reported.
    std::map<SYS::Symbol, SYS::Symbol> none;
    // An empty map is accepted even though no mixer has been created yet.
    model->AddClipsInMixer(none);
    model->CreateMixer(false);
    // The key is the name used inside the mixer and the value is the clip's name in the
    // definition. So track plays open, while other asks for a clip that does not exist and is left
    // out.
    model->AddClipsInMixer({{Sym("track"), Sym("open")}, {Sym("other"), Sym("missing")}});
    EXPECT_TRUE(model->GetMixer()->HasAnimation(Sym("track")));
    EXPECT_FALSE(model->GetMixer()->HasAnimation(Sym("other")));
    EXPECT_TRUE(log.Contains("Unable to find clip missing in definition", "ERROR", "Quarrow.MDL"));
    model->ResetAnimation(false);
    // After the reset there is no current clip, and the duration falls back to 0.
    EXPECT_EQ(model->GetCurrentClipDuration(), 0.0f);
    delete model;
}

TEST_F(ModelTest, DebugDrawingWritesNamesAndCounts)
{
    MDL::Model* const model = CrateModel();
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::GetInstance();
    // The renderer is a shared instance that keeps what was drawn, so each step starts by clearing
    // it.
    batch->ClearRecorded();
    batch->SetDebugFlag(16, true);
    batch->SetDebugFlag(15, true);
    model->DrawDebug();
    ASSERT_EQ(batch->GetTexts().size(), 1u);
    // The figures cover the whole crate: 8 vertices, of which the first group has 4, and 4
    // primitives.
    EXPECT_EQ(batch->GetTexts()[0].text, "Model name: crate\nVertex count: 8\nPrimitives count: 4");
    EXPECT_FALSE(batch->GetQueuedVertices().empty());

    // Hot points get axes and, with flag 20, their names.
    batch->ClearRecorded();
    batch->ResetDebugFlags();
    batch->SetDebugFlag(19, true);
    batch->SetDebugFlag(20, true);
    model->DrawDebug();
    // One text, because the flags of the previous step were reset and the crate has a single hot
    // point to name.
    ASSERT_EQ(batch->GetTexts().size(), 1u);
    EXPECT_EQ(batch->GetTexts()[0].text, "top");
    EXPECT_FALSE(batch->GetQueuedVertices().empty());

    batch->ClearRecorded();
    batch->ResetDebugFlags();
    batch->SetDebugFlag(17, true);
    batch->SetScreenMode(true);
    IPT::MouseDevice& mouse = IPT::DeviceManager::GetInstance()->GetDefaultMouse();
    mouse.SetPos(120, 80);
    model->DrawDebug();
    ASSERT_EQ(batch->GetTexts().size(), 1u);
    EXPECT_EQ(batch->GetTexts()[0].text, "crate");
    // Compared with what the mouse reports rather than with 120 and 80, so the check follows the
    // position the device really holds.
    EXPECT_EQ(batch->GetTexts()[0].position.x, float(mouse.GetX()));
    EXPECT_EQ(batch->GetTexts()[0].position.y, float(mouse.GetY()));
    batch->SetScreenMode(false);
    batch->ResetDebugFlags();
    batch->ClearRecorded();
    // Both instances are shared by the process, so they are released to keep this test's flags and
    // mouse position from the next one.
    DPY::BatchRenderer::ReleaseInstance();
    IPT::DeviceManager::DestroyInstance();
    delete model;
}

TEST_F(ModelTest, LightMapsAndConstantsReachEveryMaterial)
{
    MDL::Model* const model = CrateModel();
    model->GetShading().GetMaterials().clear();
    BindTextures(*model, {{"one", "diffuse_a_b_c"}, {"two", "diffuse_d_e_f"}});
    DPY::AbstractTexture* const lightMap = Texture("lightmap");
    model->SetLightMap(lightMap);
    // Material one started with another texture, so finding diffuse_d_e_f in both shows that every
    // material was changed.
    model->SetTextureOnAllMaterials(Sym("diffuse_d_e_f"));
    for (const auto& entry : model->GetShading().GetMaterials()) {
        // The light map sits in sampler 6 and the ordinary texture in sampler 0, so neither call
        // overwrites the other.
        EXPECT_EQ(entry.second.GetShaderConstants()->GetSampler(6), lightMap);
        EXPECT_EQ(entry.second.GetShaderConstants()->GetSampler(0)->GetName(), "diffuse_d_e_f");
    }
    const int32_t id = DPY::DPY_ShaderConstantDictionary::GetInstance()->GetId("vLightMapOffset");
    DPY::DPY_ShaderConstantDictionary::ReleaseInstance();
    model->SetLightMapOffset(SPM::V2d(1, 2), SPM::V2d(3, 4));
    // A negative id means that the dictionary does not know the constant, and then there is no
    // value to look up.
    if (id >= 0) {
        const DPY::ShaderValue* const value =
            model->GetShading().GetMaterials().begin()->second.GetShaderConstants()->GetConstant(uint32_t(id));
        ASSERT_NE(value, nullptr);
        // The two offsets are packed into one value in the order 1, 2, 3, 4, so the last component
        // is 4.
        EXPECT_EQ((*value)[3], 4.0f);
    }
    std::vector<std::string> files;
    model->GetShading().GetTextureFiles(files);
    EXPECT_EQ(files.size(), 2u);
    delete model;
}

// A moved model's world volume follows it every frame, and bringing it up to
// date takes nothing from the heap: many models move each frame.
TEST_F(ModelTest, AMovedModelsWorldVolumeFollowsItWithoutHeapBlocks)
{
    MDL::Model* const model = CrateModel();
    SPM::Mtx4x3 placed = SPM::Mtx4x3::Identity();
    model->SetMatrix(placed);
    // Asked for once before counting starts, so that anything set up on first use is not charged
    // to the moves below.
    ASSERT_TRUE(model->GetWorldBoundingVolume());
    // The counter covers this thread alone, so work on other threads does not disturb the
    // difference.
    const std::uint64_t before = SYS::GarbageCollector::CountBytesTakenOnThisThread();
    for (int i = 1; i <= 100; ++i) {
        placed.pos = SPM::V3d(float(i), 0, 0);
        model->SetMatrix(placed);
        model->GetWorldBoundingVolume();
    }
    EXPECT_EQ(SYS::GarbageCollector::CountBytesTakenOnThisThread() - before, 0u);
    const CLN::Volume_ABC* const volume = model->GetWorldBoundingVolume();
    ASSERT_TRUE(volume);
    // The last move put the model at x = 100, and the centre has followed it there. No move
    // touched y, so 0.5 is the height of the crate's own centre.
    EXPECT_FLOAT_EQ(volume->GetCenter().x, 100.0f);
    EXPECT_FLOAT_EQ(volume->GetCenter().y, 0.5f);
    delete model;
}
