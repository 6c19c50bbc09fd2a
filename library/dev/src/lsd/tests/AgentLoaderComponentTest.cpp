// Body parts of non-player agents: loaded when drawn, unloaded after 30 s
// undrawn, overridden by scripts, over a doll the test writes.
#include "library/dev/src/lsd/AgentLoaderComponent.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/cosplay/Doll.h"
#include "library/dev/src/cosplay/DollManager.h"
#include "library/dev/src/cosplay/Slots.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/lsd/ModelDef.h"
#include "library/dev/src/lsd/ModelDoll.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/ModelFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace {

using SYS::Symbol;

// Three slot elements but two usable ones: the middle one has no key, so reading skips it and
// "tall" never reaches the doll this way. The colour is hexadecimal with alpha first.
const char* const kEntry = "<agent><slots>"
                           "<slot key=\"hat\"><model>cap</model><texture>red</texture>"
                           "<renderColor>80FF0000</renderColor></slot>"
                           "<slot><model>tall</model></slot>"
                           "<slot key=\"shoes\"/>"
                           "</slots></agent>";

// Each test gets an agent "npc" whose doll is built from files in a temporary folder. Tests drive
// the loader by hand: Read fills its slot list, OnRendered stands for a draw and Compute for a
// frame of a given length, while SlotModel shows what the doll really wears.
class AgentLoaderComponentTest : public ::testing::Test
{
protected:
    // The files must exist before the doll is created, and the render engine must be published in
    // the global services before the agent gets its model and component.
    void SetUp() override
    {
        DPY::NullRenderer* const renderer = new DPY::NullRenderer;
        DPY::Core::GetInstance()->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        root.MakeDir("bin");
        for (const char* name : {"body", "cap", "tall", "boots"})
            ASSERT_TRUE(LSDTest::WriteEmptyModelFile(root.Join(std::string("bin/") + name + ".mdx"), name));
        // The hat slot starts without a model and the shoes slot names boots, so the tests can
        // watch one slot being filled and the other being emptied.
        root.WriteFile("npc.doll", "<doll root=\"body\"><slot key=\"hat\" renderGroup=\"Opaque\"/>"
                                   "<slot key=\"shoes\" model=\"boots\" renderGroup=\"Opaque\"/></doll>");
        models = MDL::ModelManager::Initialize(true);
        models->SetSearchPath(SYS::Uri(root.Path()));
        CosPlay::DollManager::GetInstance()->AddSearchPath(root.Path());
        VFX::EffectDefinitionHandler::GetInstance();
        engine = std::make_unique<Renderer::RenderEngine>();
        engine->ResetRenderLists();
        LSD::GetElementEngineServices().renderEngine = engine.get();

        agent.reset(world.Make("npc"));
        // The fixture keeps plain pointers to the doll and the loader and never deletes them;
        // after the agent is reset in TearDown neither may be used.
        doll = dynamic_cast<LSD::ModelDoll*>(definition.CreateModel());
        ASSERT_TRUE(doll);
        agent->SetModel(doll);
        loader = new LSD::AgentLoaderComponent;
        agent->AddComponent(loader);
    }
    // Teardown goes from users to services: the agent with its doll goes first, while the engine
    // and the managers still exist.
    void TearDown() override
    {
        agent.reset();
        // The global services hold a plain pointer to the engine, so they are cleared before the
        // engine is destroyed.
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
        engine.reset();
        // One release may not be enough to end the instance when others have acquired it too, so
        // this repeats until none is left for the next test.
        while (VFX::EffectDefinitionHandler::PeekInstance())
            VFX::EffectDefinitionHandler::ReleaseInstance();
        CosPlay::DollManager::ReleaseInstance();
        models->ProcessAllModelsToLoad();
        MDL::ModelManager::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    // A failed assertion in here leaves only this helper, not the calling test. The document lives
    // until the end of the call, so the loader must keep copies of what it needs.
    void Read(const std::string& entry)
    {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(entry.data(), entry.size()));
        ASSERT_TRUE(document);
        loader->ReadFromXml(*document->GetRoot());
    }
    // Asks the doll, not the loader's slot list, so it tells whether a change was really applied.
    // An empty slot gives "none", which is no model name in this fixture.
    std::string SlotModel(const char* slot)
    {
        const MDL::Model* const model = doll->GetCosPlayDoll()->GetSlotModel(Symbol::FromCString(slot));
        return model ? model->GetName().ToString() : "none";
    }
    // The frame length is put into the world's computations first, because Compute takes no
    // argument and reads the elapsed milliseconds from there.
    void Compute(uint32_t ms)
    {
        world.computations.delta = ms;
        loader->Compute();
    }

    // Members are destroyed in reverse order, so the parameters outlive the definition that points
    // to them, and the world outlives the agent it made.
    const TST::TempDir root;
    LSD::Parameters parameters;
    LSD::ModelDollDef definition{"npc.doll", &parameters};
    MDL::ModelManager* models = nullptr;
    std::unique_ptr<Renderer::RenderEngine> engine;
    LSDTest::ElementWorld world;
    std::unique_ptr<LSDTest::TestElement> agent;
    LSD::ModelDoll* doll = nullptr;
    LSD::AgentLoaderComponent* loader = nullptr;
};

TEST_F(AgentLoaderComponentTest, SlotsAreReadInOrderAndReplacedOnTheSecondRead)
{
    Read(kEntry);
    ASSERT_EQ(loader->GetSlots().size(), 2u);
    // These references point into the loader's list, which the next Read replaces, so they are
    // used only before it.
    const LSD::AgentLoaderComponent::Slot& hat = loader->GetSlots()[0];
    EXPECT_EQ(hat.name.ToString(), "hat");
    EXPECT_EQ(hat.model.ToString(), "cap");
    EXPECT_EQ(hat.shading.ToString(), "red");
    EXPECT_EQ(hat.renderColor, 0x80FF0000u);
    // Key only: nothing else set.
    const LSD::AgentLoaderComponent::Slot& shoes = loader->GetSlots()[1];
    EXPECT_EQ(shoes.name.ToString(), "shoes");
    EXPECT_EQ(shoes.model, Symbol());
    EXPECT_EQ(shoes.shading, Symbol());
    EXPECT_EQ(shoes.renderColor, 0u);

    Read("<agent><slots><slot key=\"cape\"/></slots></agent>");
    ASSERT_EQ(loader->GetSlots().size(), 1u);
    EXPECT_EQ(loader->GetSlots()[0].name.ToString(), "cape");
    // An entry without a slots element still empties the list: the size goes from 2 to 1 to 0 over
    // the three reads.
    Read("<agent/>");
    EXPECT_TRUE(loader->GetSlots().empty());
}

TEST_F(AgentLoaderComponentTest, DrawingLoadsAndThirtySecondsUndrawnUnloads)
{
    Read(kEntry);
    // Boots are put on by hand so that the load below has something to remove from the key-only
    // shoes slot.
    doll->ChangeSlotModel(Symbol::FromCString("shoes"), Symbol::FromCString("boots"));
    ASSERT_EQ(SlotModel("shoes"), "boots");
    // Never drawn: computing changes nothing.
    Compute(40000);
    EXPECT_FALSE(loader->IsLoaded());
    EXPECT_EQ(SlotModel("hat"), "none");

    TST::LogCapture log;
    loader->OnRendered(nullptr);
    EXPECT_TRUE(log.Contains("Loading BodyParts on agent npc ", "DEBUG")) << log.Dump();
    EXPECT_TRUE(loader->IsLoaded());
    EXPECT_EQ(SlotModel("hat"), "cap");
    // A slot with its key only clears the doll's model.
    EXPECT_EQ(SlotModel("shoes"), "none");
    // 0x80FF0000 is split into alpha 80, red FF, green 00 and blue 00, while the slot's colour has
    // red first and alpha last. Red becomes 255/255 = 1 and alpha 128/255, about 0.502.
    const CosPlay::AbstractSlot::Color color =
        doll->GetCosPlayDoll()->PrivateGetSlot(Symbol::FromCString("hat"))->GetRenderColor();
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[1], 0.0f);
    EXPECT_FLOAT_EQ(color[2], 0.0f);
    EXPECT_NEAR(color[3], 128.0f / 255.0f, 1e-6);

    // The undrawn time adds up over frames: 20000 + 10000 = 30000 ms, which is exactly the limit
    // and still keeps the parts.
    Compute(20000);
    Compute(10000);
    EXPECT_EQ(loader->GetNotDrawnTime(), 30000u);
    EXPECT_TRUE(loader->IsLoaded());
    // A draw starts the count again.
    loader->OnRendered(nullptr);
    EXPECT_EQ(loader->GetNotDrawnTime(), 0u);
    // The limit has to be exceeded, not just reached: 30000 ms after the last draw the parts stay,
    // and one more millisecond takes them off.
    Compute(30000);
    EXPECT_TRUE(loader->IsLoaded());
    Compute(1);
    EXPECT_FALSE(loader->IsLoaded());
    EXPECT_TRUE(log.Contains("Unloading BodyParts on agent npc ", "DEBUG"));
    EXPECT_EQ(SlotModel("hat"), "none");

    // Drawn again: back on; a reset takes them off.
    loader->OnRendered(nullptr);
    EXPECT_EQ(SlotModel("hat"), "cap");
    // Reset does not wait for the undrawn time to run out; the hat is gone right after the call.
    loader->Reset();
    EXPECT_FALSE(loader->IsLoaded());
    EXPECT_EQ(SlotModel("hat"), "none");
}

// An override does two things: it changes the doll now, even before the first draw, and it
// rewrites the loader's slot entry. Without the second, the load on drawing would put "cap" back.
TEST_F(AgentLoaderComponentTest, OverridesApplyAtOnceAndLastThroughLoading)
{
    Read(kEntry);
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    {
        // The inner block ends the Lua table's life before the state is destroyed below.
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("loader");
        LuaPlus::BindObject(table, loader);
        loader->RegisterLuaMethods(table);
        TST::LogCapture log;
        ASSERT_EQ(state->DoString("loader:OverrideModel('hat', 'tall')"), 0);
        EXPECT_EQ(SlotModel("hat"), "tall");
        EXPECT_FALSE(log.Contains("Trying to override model"));
        loader->OnRendered(nullptr);
        EXPECT_EQ(SlotModel("hat"), "tall");
        // Overriding the model leaves the other fields of the slot as they were read.
        EXPECT_EQ(loader->GetSlots()[0].shading.ToString(), "red");

        // Unknown slots are added after a warning, and applied.
        ASSERT_EQ(state->DoString("loader:OverrideShading('cape', 'blue')"), 0);
        // Two separate warnings: the loader's list has no cape, and the doll has no model there to
        // shade.
        EXPECT_TRUE(log.Contains("Trying to override shading on slot cape but it does not exist", "WARN"));
        EXPECT_TRUE(log.Contains("Trying to change the shading to blue of an empty slot (cape)", "WARN"));
        ASSERT_EQ(state->DoString("loader:OverrideModel('shoes2', 'boots')"), 0);
        EXPECT_TRUE(log.Contains("Trying to override model on slot shoes2 but it does not exist", "WARN"));
        // Two slots from the entry plus cape and shoes2 make four. New ones go to the end in call
        // order, with only the overridden field set.
        ASSERT_EQ(loader->GetSlots().size(), 4u);
        EXPECT_EQ(loader->GetSlots()[2].name.ToString(), "cape");
        EXPECT_EQ(loader->GetSlots()[2].shading.ToString(), "blue");
        EXPECT_EQ(loader->GetSlots()[2].model, Symbol());
        EXPECT_EQ(loader->GetSlots()[3].model.ToString(), "boots");
        EXPECT_EQ(loader->GetSlots()[3].shading, Symbol());
        // A wrong argument is a Lua error, not a crash.
        EXPECT_NE(state->DoString("loader:OverrideModel('hat')"), 0);
    }
    LuaPlus::LuaState::Destroy(state);
    // Metatables cached for the destroyed state must not be carried over to a state made by a
    // later test.
    LUA::ResetMetatableCaches();
}

// The loaded flag follows draws and unloads even when there is no doll to dress, so being loaded
// does not prove that a part was put on.
TEST_F(AgentLoaderComponentTest, AnAgentWithoutDollIgnoresItsSlots)
{
    std::unique_ptr<LSDTest::TestElement> plain(world.Make("plain"));
    auto* const bare = new LSD::AgentLoaderComponent;
    plain->AddComponent(bare);
    bare->OverrideModel(Symbol::FromCString("hat"), Symbol::FromCString("cap"));
    bare->OnRendered(nullptr);
    EXPECT_TRUE(bare->IsLoaded());
    bare->UnloadBodyPartsNow();
    EXPECT_FALSE(bare->IsLoaded());
}

} // namespace
