/*
 * Checks how Renderer::Environment loads, saves, copies and blends its settings, and how
 * EnvironmentHolder moves from one environment to another. The display helper writes the XML
 * files, registers effect names and turns shader support on or off. Loading takes a path without
 * the .env ending, which the environment adds itself, and starts from the defaults, so whatever a
 * file leaves out falls back to them. The holder tests build on the same fixture: a level
 * environment is loaded first, and blends then change the current environment, either at once or
 * step by step through Update.
 */
#include "library/dev/src/renderer/Environment.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/renderer/EnvironmentHolder.h"
#include "library/dev/src/renderer/tests/support/RenderTestDisplay.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Every section, with values that differ from the defaults.
const char* const FullEnvironment =
    "<env>"
    "<fog><parameters><param name=\"Color\" value=\"FF0000\"/><param name=\"Enabled\" value=\"true\"/>"
    "<param name=\"NearDistance\" value=\"10\"/><param name=\"FarDistance\" value=\"500\"/>"
    "<param name=\"Density\" value=\"0.25\"/></parameters></fog>"
    "<light><directional><dir>0 -1 0</dir><parameters><param name=\"FrontColor\" value=\"00FF00\"/>"
    "<param name=\"BackColor\" value=\"0000FF\"/></parameters></directional>"
    "<ambient><parameters><param name=\"Color\" value=\"FFFFFF\"/></parameters></ambient></light>"
    "<agentDistance><parameters><param name=\"Distance\" value=\"700\"/></parameters></agentDistance>"
    "<highlight><parameters><param name=\"Color\" value=\"FF00FF\"/></parameters></highlight>"
    "<bloom><parameters><param name=\"FilterColor\" value=\"000000\"/><param name=\"Power\" value=\"2\"/>"
    "<param name=\"BlurPassCount\" value=\"4\"/></parameters></bloom>"
    "<shadow><parameters><param name=\"Color\" value=\"FFFFFF\"/><param name=\"Enabled\" value=\"true\"/>"
    "<param name=\"Distance\" value=\"50\"/><param name=\"LinkedToCameraUp\" value=\"true\"/></parameters></shadow>"
    "<weather><parameters><param name=\"Density\" value=\"0.5\"/><param name=\"Speed\" value=\"1\"/>"
    "<param name=\"Alpha\" value=\"0.75\"/><param name=\"Wind\" value=\"3\"/><param name=\"Width\" value=\"4\"/>"
    "<param name=\"Height\" value=\"5\"/><param name=\"Texture\" value=\"Rain\"/></parameters></weather>"
    "<shaders><shader name=\"Water\"><parameters><param name=\"waveScale\" value=\"1 0.5\"/>"
    "</parameters></shader></shaders>"
    "</env>";

class EnvironmentTest : public ::testing::Test
{
protected:
    // Tests start with shaders on; those that need them off call SetShaders on this object. It
    // also owns the directory for the files, so paths from it are good for one test only.
    RendererTest::RenderTestDisplay display{true};
};

// Leaves out the light direction, the agent distance and the highlight colour, because those three
// are read even without shaders. That lets the missing-file test and the no-shaders test share it.
// The expected values are written out as literals, so a changed default has to be changed here
// too.
void ExpectDefaultsBesidesLightAgentAndHighlight(const Renderer::Environment& e)
{
    const Renderer::Environment defaults;
    EXPECT_EQ(e.GetShadowDistance(), 3000u);
    EXPECT_EQ(e.GetWeatherTexture(), "Blob");
    EXPECT_FALSE(e.IsFogEnabled());
    EXPECT_EQ(e.GetFogColor(), 0xFFFFFFFFu);
    EXPECT_EQ(e.GetFogDensity(), 0.0f);
    EXPECT_EQ(e.GetFogNearDistance(), 1.0f);
    EXPECT_EQ(e.GetFogFarDistance(), 1000.0f);
    EXPECT_EQ(e.GetAmbientColor().red, 0.5f);
    EXPECT_EQ(e.GetLight().GetColour().green, 1.0f);
    EXPECT_EQ(e.GetLight().GetBackColour().blue, 0.0f);
    EXPECT_EQ(e.GetShadowColor().red, 0.0f);
    EXPECT_EQ(e.GetShadowColor().alpha, 1.0f);
    EXPECT_FALSE(e.IsShadowEnabled());
    EXPECT_FALSE(e.IsLinkedToCameraUp());
    EXPECT_TRUE(e.GetLight().CastsShadow());
    EXPECT_EQ(e.GetBloomFilterColor().red, 0.4f);
    EXPECT_EQ(e.GetBloomPower(), 1.0f);
    EXPECT_EQ(e.GetBloomBlurPassCount(), 1u);
    EXPECT_EQ(e.GetWeatherDensity(), 0.0f);
    EXPECT_EQ(e.GetWeatherSpeed(), 0.2f);
    EXPECT_EQ(e.GetWeatherWidth(), 0.1f);
    EXPECT_EQ(e.GetWeatherHeight(), 0.1f);
    EXPECT_EQ(e.GetWeatherAlpha(), 0.0f);
    EXPECT_EQ(e.GetWeatherWind(), 0.01f);
    EXPECT_TRUE(e.GetShaderParameters().empty());
}

TEST_F(EnvironmentTest, AMissingFileKeepsEveryDefaultAndSaysSo)
{
    Renderer::Environment environment;
    // Set to something other than the default first, so the failed load has to put "Blob" back.
    // Without this line the test would also pass if a missing file left the object untouched.
    environment.SetWeatherTexture("Snow");
    TST::LogCapture log;
    const std::string path = display.dir.Join("Levels/Nowhere");
    EXPECT_FALSE(environment.LoadFromXML(path));
    EXPECT_TRUE(log.Contains("Environment file " + path + ".env not found, using default one", "INFO",
                             "Quarrow.Renderer"));
    ExpectDefaultsBesidesLightAgentAndHighlight(environment);
    // These three are the values the helper skips; after a failed load they must be at their
    // defaults as well.
    EXPECT_EQ(environment.GetHighlightColor(), 0xFFFFFFFFu);
    EXPECT_EQ(environment.GetAgentDistance(), 0u);
    EXPECT_EQ(environment.GetLightDirection(), SPM::V3d(1, -1, -1));
    // The name is taken over only from a file that was loaded, so here it stays empty.
    EXPECT_EQ(environment.GetName(), "");
}

TEST_F(EnvironmentTest, AFullFileWithShadersSetsEveryField)
{
    // The effect has to be known before the load, since a shader parameter for an unknown effect
    // is refused.
    display.AddEffect("Water");
    const std::string name = display.WriteEnvironment("Full", FullEnvironment);
    Renderer::Environment e;
    TST::LogCapture log;
    ASSERT_TRUE(e.LoadFromXML(name));
    EXPECT_TRUE(log.Contains("Loading environment file " + name + ".env ", "INFO"));
    EXPECT_EQ(e.GetName(), name);
    EXPECT_TRUE(e.IsFogEnabled());
    // Six hex digits give red, green and blue, and the alpha is filled in as FF: "FF0000" becomes
    // 0xFFFF0000.
    EXPECT_EQ(e.GetFogColor(), 0xFFFF0000u);
    EXPECT_EQ(e.GetFogNearDistance(), 10.0f);
    EXPECT_EQ(e.GetFogFarDistance(), 500.0f);
    EXPECT_EQ(e.GetFogDensity(), 0.25f);
    EXPECT_EQ(e.GetLightDirection(), SPM::V3d(0, -1, 0));
    EXPECT_EQ(e.GetLight().GetColour().green, 1.0f);
    EXPECT_EQ(e.GetLight().GetColour().red, 0.0f);
    EXPECT_EQ(e.GetLight().GetBackColour().blue, 1.0f);
    EXPECT_FLOAT_EQ(e.GetAmbientColor().red, 1.0f);
    EXPECT_EQ(e.GetAgentDistance(), 700u);
    EXPECT_EQ(e.GetHighlightColor(), 0xFFFF00FFu);
    EXPECT_EQ(e.GetBloomFilterColor().red, 0.0f);
    EXPECT_EQ(e.GetBloomPower(), 2.0f);
    EXPECT_EQ(e.GetBloomBlurPassCount(), 4u);
    EXPECT_FLOAT_EQ(e.GetShadowColor().green, 1.0f);
    EXPECT_TRUE(e.IsShadowEnabled());
    EXPECT_EQ(e.GetShadowDistance(), 50u);
    EXPECT_TRUE(e.IsLinkedToCameraUp());
    // The file enables the shadow and links it to the camera, and the light then no longer casts
    // one. With the defaults it is the other way round: shadow disabled, light casting.
    EXPECT_FALSE(e.GetLight().CastsShadow());
    EXPECT_EQ(e.GetWeatherDensity(), 0.5f);
    EXPECT_EQ(e.GetWeatherSpeed(), 1.0f);
    EXPECT_EQ(e.GetWeatherAlpha(), 0.75f);
    EXPECT_EQ(e.GetWeatherWind(), 3.0f);
    EXPECT_EQ(e.GetWeatherWidth(), 4.0f);
    EXPECT_EQ(e.GetWeatherHeight(), 5.0f);
    EXPECT_EQ(e.GetWeatherTexture(), "Rain");
    ASSERT_EQ(e.GetShaderParameters().size(), 1u);
    EXPECT_EQ(e.GetShaderParameters().begin()->name, "waveScale");
}

TEST_F(EnvironmentTest, WithoutShadersOnlyTheLightDirectionAgentDistanceAndHighlightChange)
{
    display.SetShaders(false);
    display.AddEffect("Water");
    Renderer::Environment e;
    TST::LogCapture log;
    ASSERT_TRUE(e.LoadFromXML(display.WriteEnvironment("Full", FullEnvironment)));
    // The file holds other values for nearly all of these fields, so finding the defaults shows
    // that its fog, bloom, shadow, weather and colour sections were passed over.
    ExpectDefaultsBesidesLightAgentAndHighlight(e);
    EXPECT_EQ(e.GetLightDirection(), SPM::V3d(0, -1, 0));
    EXPECT_EQ(e.GetAgentDistance(), 700u);
    EXPECT_EQ(e.GetHighlightColor(), 0xFFFF00FFu);
    // The shaders section leaves no trace at all: no parameter, which the helper checked, and no
    // error in the log.
    EXPECT_FALSE(log.Contains("Invalid Effect name Water"));
}

TEST_F(EnvironmentTest, OnlyTheFirstParamOfTheHighlightAndAgentSectionsCounts)
{
    // Both sections put a param with a wrong name before the right one. The reader looks at the
    // first param only, so the highlight stays white and the distance stays 0 instead of becoming
    // 9. The root is called x here, and the load still succeeds: the root's name does not matter.
    const std::string name = display.WriteEnvironment(
        "First", "<x><highlight><parameters><param name=\"Colour\" value=\"FF0000\"/>"
                 "<param name=\"Color\" value=\"FF0000\"/></parameters></highlight>"
                 "<agentDistance><parameters><param name=\"Other\" value=\"1\"/>"
                 "<param name=\"Distance\" value=\"9\"/></parameters></agentDistance></x>");
    Renderer::Environment e;
    ASSERT_TRUE(e.LoadFromXML(name));
    EXPECT_EQ(e.GetHighlightColor(), 0xFFFFFFFFu);
    EXPECT_EQ(e.GetAgentDistance(), 0u);
}

TEST_F(EnvironmentTest, TheSkyColourIsReadWithOrWithoutShadersAndSavedOnlyWhenGiven)
{
    const std::string sky = display.WriteEnvironment(
        "Sky", "<e><sky><parameters><param name=\"Color\" value=\"120 170 230\"/></parameters></sky></e>");
    for (const bool shaders : {true, false}) {
        SCOPED_TRACE(shaders);
        display.SetShaders(shaders);
        Renderer::Environment e;
        ASSERT_TRUE(e.LoadFromXML(sky));
        EXPECT_TRUE(e.HasSkyColor());
        // Colours may also be three decimal numbers: 120, 170 and 230 are 78, AA and E6 in hex,
        // with the alpha set to FF.
        EXPECT_EQ(e.GetSkyColor(), 0xFF78AAE6u);
    }
    // The loop's last pass left shaders off, so everything from here on, saving included, runs
    // without them.
    Renderer::Environment none;
    ASSERT_TRUE(none.LoadFromXML(display.WriteEnvironment(
        "NoSky", "<e><sky><parameters><param name=\"Colour\" value=\"FF0000\"/></parameters></sky></e>")));
    // The param is spelt "Colour", which is not recognised, so the section counts as giving no sky
    // colour.
    EXPECT_FALSE(none.HasSkyColor());

    Renderer::Environment given;
    ASSERT_TRUE(given.LoadFromXML(sky));
    const std::string saved = display.dir.Join("SavedSky");
    given.SaveToXML(saved);
    Renderer::Environment back;
    ASSERT_TRUE(back.LoadFromXML(saved));
    EXPECT_EQ(back.GetSkyColor(), 0xFF78AAE6u);
    const std::string savedNone = display.dir.Join("SavedNoSky");
    none.SaveToXML(savedNone);
    // Gives the object a sky colour again before the next load, so that the load has to clear it.
    // It also shows that CopyFrom carries the sky colour over.
    back.CopyFrom(given);
    EXPECT_EQ(back.GetSkyColor(), 0xFF78AAE6u);
    ASSERT_TRUE(back.LoadFromXML(savedNone));
    EXPECT_FALSE(back.HasSkyColor());
}

TEST_F(EnvironmentTest, BadInputIsRefusedOrSkipped)
{
    Renderer::Environment e;
    // A number that does not convert keeps the default; the others are read.
    EXPECT_TRUE(e.LoadFromXML(display.WriteEnvironment(
        "BadNumber", "<env><bloom><parameters><param name=\"Power\" value=\"lots\"/>"
                     "<param name=\"BlurPassCount\" value=\"2\"/></parameters></bloom>"
                     "<light><directional><dir>1 2</dir></directional></light></env>")));
    // "lots" is not a number, so the power keeps its default of 1 while the blur pass count beside
    // it is still read as 2.
    EXPECT_EQ(e.GetBloomPower(), 1.0f);
    EXPECT_EQ(e.GetBloomBlurPassCount(), 2u);
    // The direction needs three numbers. With two, the whole vector stays at its default and is
    // not filled in part.
    EXPECT_EQ(e.GetLightDirection(), SPM::V3d(1, -1, -1));
    // An empty root, a truncated document.
    EXPECT_TRUE(e.LoadFromXML(display.WriteEnvironment("Empty", "<nothing/>")));
    // A document that does not parse makes the load fail, while a root without any known section
    // is a valid file full of defaults.
    EXPECT_FALSE(e.LoadFromXML(display.WriteEnvironment("Broken", "<env><fog><parameters><param name=")));
    EXPECT_EQ(e.GetShadowDistance(), 3000u);
}

TEST_F(EnvironmentTest, ShaderParameterValuesFollowTheScanCount)
{
    display.AddEffect("Water");
    // One input text with the kind, values and saved text expected from it. A null saved text
    // means that the text is not compared for that row.
    struct Row
    {
        const char* value;
        int32_t kind;
        float values[4];
        const char* saved;
    };
    // The kind is the count of numbers scanned from the text. One or two numbers are kept as they
    // are, so "1 0.5" gives 1 and 0.5. Three or four are taken as a colour and divided by 255, so
    // 128 becomes about 0.502, and with three the alpha is set to 1. In the saved text each number
    // is followed by a space, the last one too.
    const Row rows[] = {
        {"1 0.5", 2, {1.0f, 0.5f, 0.0f, 0.0f}, "1 0.5 "},
        {"255 128 0", 3, {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}, nullptr},
        {"0.25", 1, {0.25f, 0.0f, 0.0f, 0.0f}, "0.25 "},
        {"1 2 3 4", 4, {1.0f / 255.0f, 2.0f / 255.0f, 3.0f / 255.0f, 4.0f / 255.0f}, nullptr},
        // No number at all: the scan's end-of-input result, and no float written back.
        {"", -1, {1.0f, 1.0f, 1.0f, 1.0f}, ""},
        {"abc", 0, {0.0f, 0.0f, 0.0f, 0.0f}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        Renderer::Environment e;
        e.SetShaderParameter("Water", "p", row.value);
        ASSERT_EQ(e.GetShaderParameters().size(), 1u);
        const Renderer::EnvironmentParameter& p = *e.GetShaderParameters().begin();
        EXPECT_EQ(p.kind, row.kind);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(p.values[i], row.values[i], 1e-4f) << i;
        if (row.saved) {
            EXPECT_EQ(p.GetValueText(), row.saved);
        }
    }
}

TEST_F(EnvironmentTest, ShaderParametersOfOneEffectAndNameAreOneEntry)
{
    display.AddEffect("Water");
    Renderer::Environment e;
    e.SetShaderParameter("Water", "b", "1");
    e.SetShaderParameter("Water", "a", "2");
    // Effect and name together identify an entry, so this replaces the value 1 of the first "b"
    // and the size stays at 2.
    e.SetShaderParameter("Water", "b", "3");
    ASSERT_EQ(e.GetShaderParameters().size(), 2u);
    // Entries are ordered by name within an effect and not by the time they were set: "a" was
    // added second but comes first.
    EXPECT_EQ(e.GetShaderParameters().begin()->name, "a");
    EXPECT_EQ(e.GetShaderParameters().rbegin()->values[0], 3.0f);
    TST::LogCapture log;
    // This effect was never added to the display, so the call only logs an error and leaves the
    // set as it was.
    e.SetShaderParameter("Lava", "a", "1");
    EXPECT_TRUE(log.Contains("Invalid Effect name Lava", "ERROR", "Quarrow.Renderer"));
    EXPECT_EQ(e.GetShaderParameters().size(), 2u);
}

TEST_F(EnvironmentTest, ASavedFileReadsBackTheSameValues)
{
    display.AddEffect("Water");
    display.AddEffect("Sky");
    Renderer::Environment first;
    ASSERT_TRUE(first.LoadFromXML(display.WriteEnvironment("Full", FullEnvironment)));
    // A second effect with a two-number parameter makes the saved file carry parameters for more
    // than one shader.
    first.SetShaderParameter("Sky", "tint", "0.5 0.25");
    // The alpha is not FF here, so the round trip fails if saving drops it or loading fills in FF.
    first.SetFogColor(0x80402010u);
    // The comparison below is exact, so the saved text must keep enough digits to read back as the
    // same float.
    first.SetWeatherSpeed(0.123456f);
    TST::LogCapture log;
    const std::string saved = display.dir.Join("Saved");
    first.SaveToXML(saved);
    EXPECT_TRUE(log.Contains("Saving environment file " + saved + ".env ", "INFO"));
    Renderer::Environment second;
    ASSERT_TRUE(second.LoadFromXML(saved));
    EXPECT_EQ(second.IsFogEnabled(), first.IsFogEnabled());
    EXPECT_EQ(second.GetFogColor(), first.GetFogColor());
    EXPECT_EQ(second.GetFogNearDistance(), first.GetFogNearDistance());
    EXPECT_EQ(second.GetFogFarDistance(), first.GetFogFarDistance());
    EXPECT_EQ(second.GetFogDensity(), first.GetFogDensity());
    EXPECT_EQ(second.GetLightDirection(), first.GetLightDirection());
    EXPECT_FLOAT_EQ(second.GetLight().GetBackColour().blue, first.GetLight().GetBackColour().blue);
    EXPECT_EQ(second.GetAgentDistance(), first.GetAgentDistance());
    EXPECT_EQ(second.GetHighlightColor(), first.GetHighlightColor());
    EXPECT_EQ(second.GetBloomPower(), first.GetBloomPower());
    EXPECT_EQ(second.GetBloomBlurPassCount(), first.GetBloomBlurPassCount());
    EXPECT_EQ(second.IsShadowEnabled(), first.IsShadowEnabled());
    EXPECT_EQ(second.GetShadowDistance(), first.GetShadowDistance());
    EXPECT_EQ(second.IsLinkedToCameraUp(), first.IsLinkedToCameraUp());
    EXPECT_EQ(second.GetWeatherSpeed(), first.GetWeatherSpeed());
    EXPECT_EQ(second.GetWeatherHeight(), first.GetWeatherHeight());
    EXPECT_EQ(second.GetWeatherTexture(), first.GetWeatherTexture());
    ASSERT_EQ(second.GetShaderParameters().size(), 2u);
    for (const Renderer::EnvironmentParameter& p : second.GetShaderParameters()) {
        SCOPED_TRACE(p.name);
        // The lookup goes by effect and name and ignores the stored numbers, which is why kind and
        // values are compared separately below.
        const auto match = first.GetShaderParameters().find(p);
        ASSERT_NE(match, first.GetShaderParameters().end());
        EXPECT_EQ(p.kind, match->kind);
        EXPECT_EQ(p.values, match->values);
    }
}

TEST_F(EnvironmentTest, ACopyTakesEverythingButTheNameIntoItsOwnLight)
{
    display.AddEffect("Water");
    const std::string name = display.WriteEnvironment("Full", FullEnvironment);
    Renderer::Environment loaded;
    ASSERT_TRUE(loaded.LoadFromXML(name));
    Renderer::Environment copy;
    copy.CopyFrom(loaded);
    // The name says which file an object was loaded from, and the copy was not loaded from any.
    EXPECT_EQ(copy.GetName(), "");
    // Each environment has a light object of its own. A shared one would let the reload of the
    // source further down change the copy too.
    EXPECT_NE(&copy.GetLight(), &loaded.GetLight());
    EXPECT_EQ(copy.GetLightDirection(), loaded.GetLightDirection());
    EXPECT_EQ(copy.GetLight().GetDirection(), loaded.GetLight().GetDirection());
    EXPECT_EQ(copy.GetLight().GetColour().green, 1.0f);
    EXPECT_EQ(copy.GetLight().GetBackColour().blue, 1.0f);
    EXPECT_FALSE(copy.GetLight().CastsShadow());
    EXPECT_EQ(copy.GetWeatherTexture(), "Rain");
    EXPECT_EQ(copy.GetFogColor(), loaded.GetFogColor());
    EXPECT_EQ(copy.GetShaderParameters().size(), 1u);
    // A reload starts again from the defaults.
    ASSERT_TRUE(loaded.LoadFromXML(display.WriteEnvironment("Empty", "<e/>")));
    EXPECT_TRUE(loaded.GetShaderParameters().empty());
    EXPECT_EQ(loaded.GetWeatherTexture(), "Blob");
    EXPECT_TRUE(loaded.GetLight().CastsShadow());
}

// The engine's environments, applying counted.
class CountingHolder : public Renderer::EnvironmentHolder
{
public:
    // Counts instead of applying, so a test can tell how often the holder passes an environment
    // on.
    void ApplyEnvironment(Renderer::Environment&) override { ++applied; }
    int applied = 0;
};

// Starts each test with a level at agent distance 100 and a fog target at 1100. The gap of 1000
// makes each tenth of a blend worth 100.
class EnvironmentHolderTest : public EnvironmentTest
{
protected:
    void SetUp() override
    {
        level = display.WriteEnvironment("Level", "<e><agentDistance><parameters><param name=\"Distance\" "
                                                  "value=\"100\"/></parameters></agentDistance></e>");
        foggy = display.WriteEnvironment(
            "Foggy", "<e><fog><parameters><param name=\"Enabled\" value=\"true\"/></parameters></fog>"
                     "<agentDistance><parameters><param name=\"Distance\" value=\"1100\"/></parameters>"
                     "</agentDistance></e>");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // holder without its level.
        ASSERT_TRUE(holder.LoadLevelEnvironment(level));
    }

    CountingHolder holder;
    std::string level;
    std::string foggy;
};

TEST_F(EnvironmentHolderTest, ABlendOfZeroSwitchesAtOnce)
{
    // Loading the level in SetUp may already have applied something, so only the difference is
    // checked.
    const int before = holder.applied;
    ASSERT_TRUE(holder.BlendToEnvironment(foggy, 0));
    // With a duration of zero the new environment is applied exactly once inside the call; no
    // Update is needed.
    EXPECT_EQ(holder.applied, before + 1);
    EXPECT_FALSE(holder.IsBlending());
    EXPECT_EQ(holder.GetCurrentEnvironment().GetAgentDistance(), 1100u);
    EXPECT_TRUE(holder.GetCurrentEnvironment().IsFogEnabled());
}

TEST_F(EnvironmentHolderTest, ATimedBlendArrivesAtItsTenthStepAndSwitchesFogAtHalfTime)
{
    ASSERT_TRUE(holder.BlendToEnvironment(foggy, 1000));
    // The reference is held through the whole blend, so the holder has to go on changing this one
    // object and must not replace it.
    const Renderer::Environment& current = holder.GetCurrentEnvironment();
    for (int step = 1; step <= 9; ++step) {
        SCOPED_TRACE(step);
        holder.Update(100.0f);
        EXPECT_TRUE(holder.IsBlending());
        // Step 3 is at 0.3 of the way, so 100 + 1000 * 0.3 gives 400. The distance is a whole
        // number, and a tolerance of 1 allows for a fraction cut off in the conversion.
        EXPECT_NEAR(double(current.GetAgentDistance()), 100.0 + 100.0 * step, 1.0);
        // A flag has no middle value. It takes the target's side from one half onwards, and step
        // 5, at exactly 0.5, already counts.
        EXPECT_EQ(current.IsFogEnabled(), step >= 5);
    }
    holder.Update(100.0f);
    EXPECT_FALSE(holder.IsBlending());
    // The last step must land on the target exactly, with no tolerance, whatever rounding the
    // steps before it had.
    EXPECT_EQ(current.GetAgentDistance(), 1100u);
    EXPECT_TRUE(current.IsFogEnabled());
    // A blend brings over the target's settings but not its name, so the current environment still
    // goes by the level's name.
    EXPECT_EQ(current.GetName(), level);
}

TEST_F(EnvironmentHolderTest, RestoringAfterTwoBlendsReturnsToTheLevelFile)
{
    const std::string other = display.WriteEnvironment(
        "Other", "<e><agentDistance><parameters><param name=\"Distance\" value=\"5\"/></parameters></agentDistance></e>");
    ASSERT_TRUE(holder.BlendToEnvironment(foggy, 0));
    ASSERT_TRUE(holder.BlendToEnvironment(other, 0));
    EXPECT_EQ(holder.GetCurrentEnvironment().GetAgentDistance(), 5u);
    // The way back leads to the level's values, not to the environment that was current before the
    // last blend: the distance is 100 again and not 1100.
    ASSERT_TRUE(holder.RestoreCurrentEnvironment(0));
    EXPECT_EQ(holder.GetCurrentEnvironment().GetAgentDistance(), 100u);
    EXPECT_FALSE(holder.GetCurrentEnvironment().IsFogEnabled());
}

TEST_F(EnvironmentHolderTest, AMissingLevelFileGivesTheDefaultAndAMissingTargetChangesNothing)
{
    // The changed value tells the holder's own default environment from a newly built one, whose
    // shadow distance would be 3000.
    holder.GetDefaultEnvironment().SetShadowDistance(42);
    // The result is false, and yet the current environment has changed: it now holds the default's
    // values.
    EXPECT_FALSE(holder.LoadLevelEnvironment(display.dir.Join("Missing")));
    EXPECT_EQ(holder.GetCurrentEnvironment().GetShadowDistance(), 42u);
    const int before = holder.applied;
    // A blend behaves differently from a level load here: when its target is missing, nothing is
    // applied and the current values stay.
    EXPECT_FALSE(holder.BlendToEnvironment(display.dir.Join("Missing"), 0));
    EXPECT_EQ(holder.applied, before);
    EXPECT_EQ(holder.GetCurrentEnvironment().GetShadowDistance(), 42u);
}

TEST_F(EnvironmentHolderTest, BlendedShaderParametersAreThoseOfBothSides)
{
    display.AddEffect("Water");
    Renderer::Environment source;
    Renderer::Environment target;
    source.SetShaderParameter("Water", "both", "0 10");
    // The target has no parameter of this name, so there is nothing to blend with and the result
    // leaves it out.
    source.SetShaderParameter("Water", "sourceOnly", "1");
    source.SetShaderParameter("Water", "none", "");
    target.SetShaderParameter("Water", "both", "10 20");
    target.SetShaderParameter("Water", "none", "");
    Renderer::Environment mixed;
    mixed.Blend(source, target, 0.25f);
    ASSERT_EQ(mixed.GetShaderParameters().size(), 2u);
    const Renderer::EnvironmentParameter& both = *mixed.GetShaderParameters().begin();
    EXPECT_EQ(both.name, "both");
    // A quarter of the way from 0 to 10 is 2.5, and from 10 to 20 it is 12.5; each component is
    // blended by itself.
    EXPECT_FLOAT_EQ(both.values[0], 2.5f);
    EXPECT_FLOAT_EQ(both.values[1], 12.5f);
    EXPECT_EQ(mixed.GetShaderParameters().rbegin()->GetValueText(), "");
    // Blending into one of its own sides.
    source.Blend(source, target, 1.0f);
    // The object written to is also one of the inputs, so its old values must be read before they
    // are overwritten. At a factor of 1 the result is the target's 10.
    EXPECT_FLOAT_EQ(source.GetShaderParameters().begin()->values[0], 10.0f);
}

TEST_F(EnvironmentHolderTest, ASkyColourBlendsOnlyBetweenTwoSkiesAndOtherwiseSwitchesAtHalfTime)
{
    Renderer::Environment blue, red, plain, out;
    blue.SetSkyColor(0xFF0000FFu);
    red.SetSkyColor(0xFFFF0000u);
    out.Blend(blue, red, 0.5f);
    // Red and blue both end up halfway between 0 and 255, and 127.5 is rounded up to 128, which is
    // 80 in hex.
    EXPECT_EQ(out.GetSkyColor(), 0xFF800080u);
    out.Blend(blue, plain, 0.25f);
    // One side has no sky, so there is no mixing: below one half the source's colour is kept in
    // full.
    EXPECT_EQ(out.GetSkyColor(), 0xFF0000FFu);
    out.Blend(blue, plain, 0.5f);
    // At exactly one half the target's side applies, and the target has no sky. The colour that
    // out held from the blend before must be cleared too.
    EXPECT_FALSE(out.HasSkyColor());
}

TEST_F(EnvironmentHolderTest, BlendInterpolatesColoursAndTheLightDirection)
{
    Renderer::Environment a;
    Renderer::Environment b;
    a.SetHighlightColor(0xFF000000u);
    b.SetHighlightColor(0xFFFFFFFFu);
    a.SetLightDirection(SPM::V3d(0, 0, 0));
    b.SetLightDirection(SPM::V3d(2, 4, 6));
    a.SetShadowDistance(10);
    b.SetShadowDistance(20);
    Renderer::Environment mixed;
    mixed.Blend(a, b, 0.5f);
    EXPECT_EQ(mixed.GetHighlightColor(), 0xFF808080u);
    EXPECT_EQ(mixed.GetLightDirection(), SPM::V3d(1, 2, 3));
    // Whole-number distances are interpolated as well: halfway between 10 and 20 is 15.
    EXPECT_EQ(mixed.GetShadowDistance(), 15u);
    // A factor this close to an end gives that end's own direction. Plain interpolation would
    // yield (0.0001, 0.0002, 0.0003) here, and (1.9999, 3.9998, 5.9997) for the factor near 1
    // below.
    mixed.Blend(a, b, 0.00005f);
    EXPECT_EQ(mixed.GetLightDirection(), SPM::V3d(0, 0, 0));
    mixed.Blend(a, b, 0.99995f);
    EXPECT_EQ(mixed.GetLightDirection(), SPM::V3d(2, 4, 6));
}

} // namespace
