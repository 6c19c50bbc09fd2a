/*
 * Checks how whole effects are found by name, built from their files, edited and saved again. The
 * handler looks a name up in its search paths and keeps the definitions it could read;
 * EffectDefinition reads the counts in the Effect section and then the numbered section of each
 * component, such as Flow0. Components are told apart by distinct life spans or quad counts, which
 * LifeSpans lists in order. The handler is a counted singleton shared by the tests, so TearDown
 * has to release it completely before the core goes.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/vfx/tests/support/VfaTestFiles.h"
#include "library/dev/src/sys/OptionHandle.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/vfx/EffectDefinition.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

namespace {


// A component section of `prefix` numbered `index` whose life span (a
// flow-trail, which has none: its quad count) tells it apart.
std::string Section(const std::string& prefix, int index, unsigned lifeSpan)
{
    const char* const key = prefix == "FlowTrail" ? "NbrQuads" : "lifeSpan";
    std::string text = "[" + prefix + std::to_string(index) + "]\n" + key + " = " + std::to_string(lifeSpan) + "\n";
    // A trail without its colour subsection would fail to read and take the whole effect with it.
    if (prefix == "Trail")
        text += "[" + prefix + std::to_string(index) + "/ColorDef]\nstartColor = 1 2 3 4\n";
    return text;
}

class EffectDefinitionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = DPY::Core::GetInstance();
        // The renderer has to be in place before the handler is created, because the handler's
        // shared shading effect is made through it.
        core->SetRenderer(new DPY::CountingRenderer);
        core->SetUseCheckerForMissingTextures(false);
        handler = VFX::EffectDefinitionHandler::GetInstance();
    }
    void TearDown() override
    {
        // The number of open references differs between tests, and one test releases the last
        // itself, so this loops until no instance is left. PeekInstance is used because
        // GetInstance would create one or add a reference.
        while (VFX::EffectDefinitionHandler::PeekInstance())
            VFX::EffectDefinitionHandler::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    std::string WriteEffect(const std::string& relative, const std::string& text)
    {
        return files.dir.WriteFile(relative, text);
    }

    std::vector<unsigned> LifeSpans(const VFX::EffectDefinition& definition) const
    {
        std::vector<unsigned> spans;
        for (int i = 0; i < definition.GetComponentCount(); ++i) {
            const VFX::ComponentDef_ABC* const component = definition.GetComponent(i);
            const auto* const flowTrail = dynamic_cast<const VFX::FlowTrailDefinition*>(component);
            spans.push_back(flowTrail ? flowTrail->GetQuadCount() : component->GetLifeSpan());
        }
        return spans;
    }

    VFXTest::VfaFiles files;
    TST::LogCapture log;
    DPY::Core* core = nullptr;
    VFX::EffectDefinitionHandler* handler = nullptr;
};

} // namespace

TEST_F(EffectDefinitionTest, DirectoriesAddedLaterAreSearchedFirst)
{
    const std::string first = files.dir.MakeDir("First");
    const std::string second = files.dir.MakeDir("Second");
    WriteEffect("First/Src/Spark.vfa", "[Effect]\nnumFlows = 1\n" + Section("Flow", 0, 1));
    WriteEffect("Second/Src/Spark.vfa", "[Effect]\nnumFlows = 1\n" + Section("Flow", 0, 2));
    handler->AddEffectSearchPath(first);
    handler->AddEffectSearchPath(second);
    // A directory that does not exist and an empty path are both ignored, hence the size of 2.
    handler->AddEffectSearchPath(files.dir.Join("Missing"));
    handler->AddEffectSearchPath("");
    ASSERT_EQ(handler->GetEffectSearchPaths().size(), 2u);
    const VFX::EffectDefinition* const spark = handler->GetDefinition("Spark");
    ASSERT_NE(spark, nullptr);
    // Both directories hold a Spark; life span 2 marks the one from the directory added last.
    // Files are looked for in the Src folder below a search path.
    EXPECT_EQ(LifeSpans(*spark), std::vector<unsigned>{2});

    // Adding a known directory again moves it to the front instead of listing it twice.
    handler->AddEffectSearchPath(first);
    ASSERT_EQ(handler->GetEffectSearchPaths().size(), 2u);
    EXPECT_EQ(handler->GetEffectSearchPaths()[0].ToString(), first);

    // The same three calls leave the map paths in the opposite order from the effect paths:
    // second, then first.
    handler->AddEffectMapSearchPath(first);
    handler->AddEffectMapSearchPath(second);
    handler->AddEffectMapSearchPath(first);
    ASSERT_EQ(handler->GetEffectMapSearchPaths().size(), 2u);
    EXPECT_EQ(handler->GetEffectMapSearchPaths()[0].ToString(), second);
    EXPECT_EQ(handler->GetEffectMapSearchPaths()[1].ToString(), first);
}

TEST_F(EffectDefinitionTest, NamesAreCachedAsGivenAndFailuresRetried)
{
    const std::string effects = files.dir.MakeDir("Effects");
    handler->AddEffectSearchPath(effects);
    WriteEffect("Effects/Src/Glow.vfa", "[Version]\nmajor = 1\nminor = 2\n");
    WriteEffect("Effects/Src/Ring.VFA", "");

    VFX::EffectDefinition* const glow = handler->GetDefinition("Glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->GetName(), "Glow");
    // The minor number sits in the upper four bits and the major in the lower, so version 1.2 is
    // 0x21.
    EXPECT_EQ(glow->GetVersion(), 0x21);
    EXPECT_EQ(glow->GetComponentCount(), 0);
    EXPECT_EQ(handler->GetDefinition("Glow"), glow);
    // The cache key is the name as passed in, so "Glow" and "Glow.vfa" give two separate
    // definitions of one file.
    VFX::EffectDefinition* const withExtension = handler->GetDefinition("Glow.vfa");
    ASSERT_NE(withExtension, nullptr);
    EXPECT_NE(withExtension, glow);
    EXPECT_NE(handler->GetDefinition("Ring.VFA"), nullptr);
    EXPECT_EQ(handler->GetDefinition(""), nullptr);

    EXPECT_EQ(handler->GetDefinition("Later"), nullptr);
    // The message names the path built from the bare file name, not one below the Effects
    // directory.
    const std::string tried = SYS::MakePath("Later.vfa");
    EXPECT_TRUE(log.Contains("Could not find effect file " + tried, "ERROR", "Quarrow.VFX"));
    WriteEffect("Effects/Src/Later.vfa", "[Effect]\n");
    // The earlier failure was not cached, so the name is found once its file exists.
    EXPECT_NE(handler->GetDefinition("Later"), nullptr);

    std::vector<std::string> names{"kept"};
    handler->GetDefinitionNames(names);
    // Names are appended after what the vector already holds. They come sorted, not in the order
    // of loading, as Ring.VFA was read before Later.
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "Glow", "Glow.vfa", "Later", "Ring.VFA"}));
}

TEST_F(EffectDefinitionTest, AMissingComponentSectionFailsTheWholeEffect)
{
    const std::string effects = files.dir.MakeDir("Effects");
    handler->AddEffectSearchPath(effects);
    struct Case
    {
        const char* name;
        std::string text;
        std::string message;
    };
    // The number in the message is the index within the kind: TwoFlows has Flow0, so flow 1 is the
    // one reported. BadTrail does have its section but lacks the colour subsection.
    const Case cases[] = {
        {"TwoFlows", "[Effect]\nnumFlows = 2\n" + Section("Flow", 0, 1), "Could not read flow component 1"},
        {"BadTrail", "[Effect]\nnumTrails = 1\n[Trail0]\n", "Could not read trail component 0"},
        {"NoFlowTrail", "[Effect]\nnumFlowtrails = 1\n", "Could not read flowtrail component 0"},
        {"NoBillboard", "[Effect]\nnumBillboards = 1\n", "Could not read billboard component 0"},
    };
    for (const Case& test : cases) {
        WriteEffect(std::string("Effects/Src/") + test.name + ".vfa", test.text);
        EXPECT_EQ(handler->GetDefinition(test.name), nullptr) << test.name;
        EXPECT_TRUE(log.Contains(test.message, "ERROR")) << test.name;
    }
    std::vector<std::string> names;
    handler->GetDefinitionNames(names);
    EXPECT_TRUE(names.empty());

    // Read directly, the components before the failing one stay.
    VFX::EffectDefinition partial;
    EXPECT_FALSE(partial.ConstructFromFile(files.dir.Join("Effects/Src/TwoFlows.vfa")));
    EXPECT_EQ(partial.GetComponentCount(), 1);
}

TEST_F(EffectDefinitionTest, ComponentsStandInKindOrder)
{
    // Neither the order of the counts nor that of the sections matters. Components are read as
    // flows, trails, flow-trails, billboards, and by index within a kind, so Trail0 comes before
    // Trail1 here.
    const std::string path = WriteEffect(
        "mixed.vfa", "[Effect]\nnumBillboards = 1\nnumTrails = 2\nnumFlows = 1\nnumFlowtrails = 1\n" +
                         Section("Billboard", 0, 50) + Section("Trail", 1, 31) + Section("Trail", 0, 30) +
                         Section("FlowTrail", 0, 40) + Section("Flow", 0, 10));
    VFX::EffectDefinition mixed;
    ASSERT_TRUE(mixed.ConstructFromFile(path));
    EXPECT_EQ(LifeSpans(mixed), (std::vector<unsigned>{10, 30, 31, 40, 50}));
    EXPECT_EQ(mixed.GetComponent(0)->GetType(), VFX::Flow);
    EXPECT_EQ(mixed.GetComponent(4)->GetType(), VFX::Billboard);
    EXPECT_EQ(mixed.GetComponent(5), nullptr);
    EXPECT_EQ(mixed.GetComponent(-1), nullptr);
}

TEST_F(EffectDefinitionTest, AMaskedSaveNumbersEachKindWithoutGaps)
{
    VFX::EffectDefinition definition;
    definition.AddTrail()->SetLifeSpan(1);
    definition.AddFlow()->SetLifeSpan(2);
    definition.AddTrail()->SetLifeSpan(3);
    definition.AddBillboard()->SetLifeSpan(4);
    definition.AddFlow()->SetLifeSpan(5);
    definition.AddFlowTrail()->SetQuadCount(6);
    const std::string path = files.dir.Join("saved.vfa");
    // The mask follows the order of adding, not the kind order of the file. It drops the trail
    // with 1 and the flow with 5; the trail with 3, second of its kind, is then written as Trail0.
    // Reading back gives 2, 3, 6, 4 in kind order.
    ASSERT_TRUE(definition.SaveToFile(path, {false, true, true, true, false, true}));

    const std::string text = files.dir.ReadFile("saved.vfa");
    EXPECT_NE(text.find("numFlows = 1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("numTrails = 1\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Trail0]"), std::string::npos);
    EXPECT_EQ(text.find("[Trail1]"), std::string::npos);
    EXPECT_EQ(text.find("[Flow1]"), std::string::npos);
    EXPECT_NE(text.find("minor = 1\r\n"), std::string::npos);

    VFX::EffectDefinition back;
    ASSERT_TRUE(back.ConstructFromFile(path));
    EXPECT_EQ(LifeSpans(back), (std::vector<unsigned>{2, 3, 6, 4}));
    EXPECT_EQ(back.GetVersion(), 0x10);

    // The full file reads back to the same components, in kind order.
    ASSERT_TRUE(definition.SaveToFile(path, std::vector<bool>(6, true)));
    VFX::EffectDefinition all;
    ASSERT_TRUE(all.ConstructFromFile(path));
    EXPECT_EQ(LifeSpans(all), (std::vector<unsigned>{2, 5, 1, 3, 6, 4}));
}

TEST_F(EffectDefinitionTest, AShortMaskThrowsAndTheOptionHandlerComesBack)
{
    SYS_OptionHandler* const before = SYS::GetOptionHandler();
    VFX::EffectDefinition definition;
    definition.AddFlow();
    definition.AddTrail();
    // One mask entry for two components throws instead of treating the rest as unselected. The
    // option handler replaced during the save must be restored on this path too, and the flow that
    // was selected must not reach the file.
    EXPECT_THROW(definition.SaveToFile(files.dir.Join("short.vfa"), {true}), std::out_of_range);
    EXPECT_EQ(SYS::GetOptionHandler(), before);
    EXPECT_EQ(files.dir.ReadFile("short.vfa").find("[Flow0]"), std::string::npos);

    // Reading an effect file does not follow [Include], which the merged
    // configuration handler would.
    WriteEffect("included.vfa", "[Effect]\nnumFlows = 1\n" + Section("Flow", 0, 9));
    const std::string path = WriteEffect("including.vfa", "[Include]\nfile = included.vfa\n");
    VFX::EffectDefinition including;
    ASSERT_TRUE(including.ConstructFromFile(path));
    EXPECT_EQ(including.GetComponentCount(), 0);
    EXPECT_EQ(SYS::GetOptionHandler(), before);
}

TEST_F(EffectDefinitionTest, EditingOwnsAndCopiesComponents)
{
    VFX::EffectDefinition definition;
    VFX::FlowDefinition* const flow = definition.AddFlow();
    flow->GetSizeDefinition().AddValueToTimeSlide(0.5f, SPM::V2d(1, 1), VFX::Linear);
    VFX::FlowDefinition* const copy = definition.AddFlowCopy(*flow);
    EXPECT_EQ(copy->GetSizeDefinition().GetKeyCount(), 2u);
    // The definition takes ownership of the billboard and returns its index, 2 after the flow and
    // its copy.
    EXPECT_EQ(definition.AddComponent(new VFX::BillboardDefinition), 2);
    EXPECT_TRUE(definition.HasComponent(copy));
    definition.RemoveComponent(copy);
    EXPECT_FALSE(definition.HasComponent(copy));
    definition.RemoveComponent(copy); // gone already: nothing
    // An index out of range is ignored, like a component that is no longer there, so flow and
    // billboard remain.
    definition.RemoveComponentAt(7);
    EXPECT_EQ(definition.GetComponentCount(), 2);
    definition.RemoveComponentAt(0);
    EXPECT_EQ(definition.GetComponent(0)->GetType(), VFX::Billboard);
}

TEST_F(EffectDefinitionTest, OneSharedFixedFunctionShadingEffectLivesWithTheHandler)
{
    ASSERT_NE(VFX::EffectDefinitionHandler::GetSharedShadingEffect(), nullptr);
    EXPECT_EQ(static_cast<DPY::CountingRenderer*>(core->GetRenderer())->GetLastEffectKind(), 2u);
    DPY::AbstractShadingEffect* const shared = VFX::EffectDefinitionHandler::GetSharedShadingEffect();
    // Takes a second reference besides the one from SetUp. The first release therefore leaves the
    // handler alive; the second destroys it and the shared effect, and `handler` in the fixture
    // must not be used after that.
    VFX::EffectDefinitionHandler::GetInstance();
    EXPECT_EQ(VFX::EffectDefinitionHandler::GetSharedShadingEffect(), shared);
    VFX::EffectDefinitionHandler::ReleaseInstance();
    EXPECT_NE(VFX::EffectDefinitionHandler::PeekInstance(), nullptr);
    VFX::EffectDefinitionHandler::ReleaseInstance();
    EXPECT_EQ(VFX::EffectDefinitionHandler::PeekInstance(), nullptr);
    EXPECT_EQ(VFX::EffectDefinitionHandler::GetSharedShadingEffect(), nullptr);
}
