/*
 * Checks the timed slides of colour, size and texture rectangles, and the rotation settings, as
 * they are read from and written to the subsections of a component. Tests open literal text, let a
 * definition read its subsection and then look at the resulting keys, at the return value and at
 * the exact log texts, some of which are French. Texture lookups go through the DPY core that
 * SetUp prepares and use the Maps directory as search root. Reading and writing enter a subsection
 * and come back, so the option is expected to stand on Flow0 again afterwards.
 */
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/vfx/tests/support/VfaTestFiles.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/vfx/Definitions.h"

namespace {

class DefinitionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = DPY::Core::GetInstance();
        core->SetRenderer(new DPY::CountingRenderer);
        // Tests below expect a null texture when the file is missing, so no checker may take its
        // place.
        core->SetUseCheckerForMissingTextures(false);
        maps = {SYS::Uri(files.dir.MakeDir("Maps"))};
    }
    // Runs before the fixture's members are destroyed, so the core is released while the files
    // helper still exists.
    void TearDown() override { DPY::Core::ReleaseInstance(); }

    VFXTest::VfaFiles files;
    TST::LogCapture log;
    DPY::Core* core = nullptr;
    std::vector<SYS::Uri> maps;
};

} // namespace

TEST_F(DefinitionsTest, ColourKeysDefaultsAndLimits)
{
    VFX::ColorDefinition color;
    auto only = files.Open("[Flow0]\n[Flow0/ColorDef]\nendColor = 255 0 0 255\n");
    ASSERT_TRUE(only);
    ASSERT_TRUE(color.ReadAsciiSubsection(*only));
    ASSERT_EQ(color.GetKeyCount(), 2u);
    // Without a startColor the slide begins at transparent black and runs linearly to the end key.
    // The end colour 255 0 0 255 is packed with alpha on top as 0xFFFF0000.
    EXPECT_EQ(color.GetKeys().at(0.0f).value, 0x00000000u);
    EXPECT_EQ(color.GetKeys().at(0.0f).interpolation, VFX::Linear);
    EXPECT_EQ(color.GetKeys().at(1.0f).value, 0xFFFF0000u);
    EXPECT_EQ(only->GetSectionName(), "Flow0");

    auto late = files.Open("[Flow0]\n[Flow0/ColorDef]\nendColor = 1 2 3 4\nendColorTime = 1.5f\n");
    ASSERT_TRUE(color.ReadAsciiSubsection(*late));
    // The keys are ordered by time, so the one before end() is the latest; its time of 1.5 was
    // clamped to 1.0. Reading again replaces the earlier keys instead of adding to them.
    EXPECT_EQ(std::prev(color.GetKeys().end())->first, 1.0f);
    EXPECT_TRUE(log.Contains("La position de la dernière couleur d'un VFX component est > 1.0 !", "WARN"));

    auto same = files.Open("[Flow0]\n[Flow0/ColorDef]\nstartColor = 9 8 7 6\nendColor = 9 8 7 6\n");
    ASSERT_TRUE(color.ReadAsciiSubsection(*same));
    // Equal start and end colours collapse into a single key, so the age passed to Compute makes
    // no difference.
    ASSERT_EQ(color.GetKeyCount(), 1u);
    EXPECT_EQ(color.Compute(70.0f, 100.0f), 0x06090807u);

    // Three numbers are no colour at all.
    auto shortColour = files.Open("[Flow0]\n[Flow0/ColorDef]\nstartColor = 9 8 7\nendColor = 0 0 0 0\n");
    ASSERT_TRUE(color.ReadAsciiSubsection(*shortColour));
    // The start colour lacks its alpha and falls back to 0 as a whole. That equals the end colour,
    // so the two collapse into one key as above.
    EXPECT_EQ(color.GetKeyCount(), 1u);
    EXPECT_EQ(color.GetKeys().begin()->second.value, 0u);
}

TEST_F(DefinitionsTest, MissingSubsectionsAndMidKeysReportTheirOwnTexts)
{
    auto empty = files.Open("[Flow0]\n");
    VFX::ColorDefinition color;
    VFX::SizeDefinition2D size;
    VFX::TextureDefinition texture;
    EXPECT_FALSE(color.ReadAsciiSubsection(*empty));
    EXPECT_EQ(color.GetKeyCount(), 2u); // untouched fade-out
    EXPECT_FALSE(size.ReadAsciiSubsection(*empty));
    EXPECT_FALSE(texture.ReadAsciiSubsection(maps, *empty));
    EXPECT_TRUE(log.Contains("Problème lors du chargement de la color definition !", "WARN"));
    EXPECT_TRUE(log.Contains("Il n'y a pas de size definition !", "ERROR"));
    EXPECT_TRUE(log.Contains("Il n'y a pas de texture definition !", "ERROR"));

    auto mids = files.Open("[Flow0]\n[Flow0/ColorDef]\nnumMidColor = 2\n"
                           "[Flow0/ColorDef/MidColor0]\ncolor = 1 1 1 1\ntime = 2.f\nmidColorInterpolation = 0\n");
    // Two mid colours are announced but the text holds MidColor0 alone, so the read fails at the
    // second one. Keys taken before the failure are kept, so a false result does not mean an
    // unchanged definition.
    EXPECT_FALSE(color.ReadAsciiSubsection(*mids));
    EXPECT_TRUE(log.Contains("le temp d'un midColor est > 1.0 !", "WARN"));
    EXPECT_TRUE(log.Contains("Problème lors du chargement d'un midColor !", "WARN"));
    // The start key stays; the mid key clamped to 1.0 met the end key there.
    EXPECT_EQ(color.GetKeyCount(), 2u);
    EXPECT_EQ(mids->GetSectionName(), "Flow0");
}

TEST_F(DefinitionsTest, SizeAndCoordinateValuesWithTooFewNumbers)
{
    VFX::SizeDefinition2D size;
    auto sizes = files.Open("[Flow0]\n[Flow0/SizeDef]\nstartSize = 5 \nendSize = 5 7 \nendSizeTime = 0.5f\n");
    ASSERT_TRUE(size.ReadAsciiSubsection(*sizes));
    ASSERT_EQ(size.GetKeyCount(), 2u);
    // A size with one number is discarded as a whole: the 5 is lost and both parts become 100. The
    // coordinate further down is treated differently, since 0.25 is kept as x and just the missing
    // y becomes 0.
    EXPECT_EQ(size.GetKeys().at(0.0f).value.x, 100.0f);
    EXPECT_EQ(size.GetKeys().at(0.0f).value.y, 100.0f);
    EXPECT_EQ(size.GetKeys().at(0.5f).value.y, 7.0f);
    EXPECT_FALSE(size.IsSimple());

    VFX::TextureDefinition texture;
    // The content is no real image; the lookup needs a file of this name to exist and finds it
    // from "spark" without the extension.
    files.dir.WriteFile("Maps/spark.dds", "dds");
    auto coordinates = files.Open("[Flow0]\n[Flow0/TextureDef]\nstartCoordinate = 0.25f \ntextureName = spark\n");
    ASSERT_TRUE(texture.ReadAsciiSubsection(maps, *coordinates));
    ASSERT_EQ(texture.GetKeyCount(), 1u);
    const VFX::UVs uv = texture.GetKeys().begin()->second.value;
    EXPECT_EQ(uv.start.x, 0.25f);
    EXPECT_EQ(uv.start.y, 0.0f);
    EXPECT_EQ(uv.end.x, 1.0f);
    ASSERT_NE(texture.GetTexture(), nullptr);
    EXPECT_EQ(texture.GetTexture()->GetFilter(), 17u);
    EXPECT_EQ(texture.GetTextureName(), "spark");
    EXPECT_FALSE(texture.IsSimple());
}

TEST_F(DefinitionsTest, ReloadingTakesTheRegisteredTextureOrSearchesTheRoots)
{
    files.dir.WriteFile("Maps/spark.dds", "dds");
    VFX::TextureDefinition texture;
    ASSERT_TRUE(texture.SetTexture(maps, "spark"));
    DPY::AbstractTexture* const spark = texture.GetTexture();
    // Changed on purpose, so that the 17 checked after the reload must come from ReloadTexture and
    // not from the first SetTexture.
    spark->SetFilter(0);
    texture.ReloadTexture("spark");
    EXPECT_EQ(texture.GetTexture(), spark);
    EXPECT_EQ(spark->GetFilter(), 17u);

    // Not registered: looked for from the roots, here the absolute path.
    const std::string glow = files.dir.WriteFile("Other/glow.dds", "dds");
    texture.ReloadTexture(glow);
    ASSERT_NE(texture.GetTexture(), nullptr);
    EXPECT_EQ(texture.GetTextureName(), glow);

    // A failed reload drops the texture held so far instead of keeping it. An empty name clears
    // the texture and the name.
    texture.ReloadTexture("absent");
    EXPECT_EQ(texture.GetTexture(), nullptr);
    EXPECT_TRUE(log.Contains("Effect: texture \"absent\" not found\n", "ERROR"));
    texture.ReloadTexture("");
    EXPECT_EQ(texture.GetTexture(), nullptr);
    EXPECT_EQ(texture.GetTextureName(), "");
}

TEST_F(DefinitionsTest, AnUnknownTextureStopsBeforeTheMidRectangles)
{
    VFX::TextureDefinition texture;
    auto unknown = files.Open("[Flow0]\n[Flow0/TextureDef]\ntextureName = nowhere\nnumMidUVs = 1\n"
                              "[Flow0/TextureDef/MidUVs0]\nstartCoordinate = 0.5f 0.5f \nmidUVTime = 0.5f\n");
    EXPECT_FALSE(texture.ReadAsciiSubsection(maps, *unknown));
    // The one key is the start rectangle. MidUVs0 is valid text, but the read gives up at the
    // missing texture and does not get to it.
    EXPECT_EQ(texture.GetKeyCount(), 1u);
    EXPECT_EQ(texture.GetTexture(), nullptr);
    // Filtered by logger so that messages from other modules cannot disturb the comparison, which
    // fixes both the texts and their order: first the failed search, then the failed read.
    const auto entries = log.Entries();
    std::vector<std::string> texts;
    for (const TST::LogEntry& entry : entries)
        if (entry.logger == "Quarrow.VFX")
            texts.push_back(entry.level + " " + entry.message);
    EXPECT_EQ(texts, (std::vector<std::string>{"ERROR Effect: texture \"nowhere\" not found\n",
                                               "WARN La texture associé au FX component n'a pas été trouvé !"}));

    // An empty name is no error of its own; a missing key keeps the name.
    log.Clear();
    auto unnamed = files.Open("[Flow0]\n[Flow0/TextureDef]\n");
    VFX::TextureDefinition fresh;
    // Both reads fail, but the counts of 1 come from `texture` alone: it still holds the name
    // "nowhere" and searches for it again, while `fresh` has no name to search for.
    EXPECT_FALSE(fresh.ReadAsciiSubsection(maps, *unnamed));
    EXPECT_FALSE(texture.ReadAsciiSubsection(maps, *unnamed));
    EXPECT_EQ(log.Count("Effect: texture \"nowhere\" not found\n"), 1);
    EXPECT_EQ(log.Count("La texture associé au FX component n'a pas été trouvé !"), 1);
}

TEST_F(DefinitionsTest, RotationTypesAreExactNames)
{
    struct Case
    {
        const char* text;
        uint32_t type;
        float start;
    };
    // Names are compared with their case, so ROTATE2D counts as unknown. An unknown or missing
    // type sets type 0 and leaves the other values unread, which is why rotateStart stays 7
    // although the text says 5. The subsection name follows Flow0 directly, without the slash used
    // by ColorDef.
    const Case cases[] = {
        {"[Flow0RotateDef]\nrotateType = rotate2d\nrotateStart = 3.f\n", 1, 3.0f},
        {"[Flow0RotateDef]\nrotateType = rotate2dFix\nrotateStart = 4.f\n", 2, 4.0f},
        {"[Flow0RotateDef]\nrotateType = ROTATE2D\nrotateStart = 5.f\n", 0, 7.0f},
        {"[Flow0RotateDef]\nrotateStart = 5.f\n", 0, 7.0f},
        {"", 9, 7.0f}, // no subsection: nothing changes
    };
    for (const Case& test : cases) {
        auto option = files.Open(std::string("[Flow0]\n") + test.text);
        VFX::RotationSettings rotation;
        // 9 and 7 are values the text never gives, so a field that was left alone can be told from
        // one that was reset.
        rotation.rotateType = 9;
        rotation.rotateStart = 7.0f;
        EXPECT_TRUE(rotation.Read(*option));
        EXPECT_EQ(rotation.rotateType, test.type) << test.text;
        EXPECT_EQ(rotation.rotateStart, test.start) << test.text;
        EXPECT_EQ(option->GetSectionName(), "Flow0");
    }
}

TEST_F(DefinitionsTest, WrittenSlidesReadBack)
{
    VFX::ColorDefinition color;
    color.ClearKeys();
    color.AddValueToTimeSlide(0.0f, 0x11223344u, VFX::Hold);
    color.AddValueToTimeSlide(0.3f, 0x55667788u, VFX::Linear);
    color.AddValueToTimeSlide(0.8f, 0x99AABBCCu, VFX::Hold);
    VFX::SizeDefinition2D size;
    size.AddValueToTimeSlide(0.6f, SPM::V2d(3.0f, 4.0f), VFX::Linear);
    VFX::TextureDefinition texture;
    texture.AddValueToTimeSlide(0.5f, VFX::UVs({0.5f, 0.0f}, {1.0f, 0.5f}), VFX::Linear);
    VFX::RotationSettings rotation;
    rotation.rotateType = 2;
    rotation.rotateEndBias = 12.5f;
    {
        auto out = files.Create("slides.vfa");
        ASSERT_TRUE(color.WriteAsciiSubsection(*out, true));
        ASSERT_TRUE(size.WriteAsciiSubsection(*out, true));
        ASSERT_TRUE(texture.WriteAsciiSubsection(*out, true));
        ASSERT_TRUE(rotation.Write(*out));
        EXPECT_EQ(out->GetSectionName(), "Flow0");
    }
    const std::string text = files.dir.ReadFile("slides.vfa");
    // The packed value 0x11223344 has alpha 0x11 on top, but the file puts alpha last: 0x22, 0x33,
    // 0x44, 0x11 are written as 34, 51, 68, 17. Lines end in CR LF.
    EXPECT_NE(text.find("startColor = \" 34  51  68  17 \"\r\n"), std::string::npos) << text;
    auto in = files.Open(text);
    VFX::ColorDefinition colorBack;
    VFX::SizeDefinition2D sizeBack;
    VFX::TextureDefinition textureBack;
    VFX::RotationSettings rotationBack;
    ASSERT_TRUE(colorBack.ReadAsciiSubsection(*in));
    ASSERT_TRUE(sizeBack.ReadAsciiSubsection(*in));
    textureBack.ReadAsciiSubsection(maps, *in); // no texture name: false, keys read
    ASSERT_TRUE(rotationBack.Read(*in));
    // The ages fall on the colour keys at 0, 30 and 80 percent as well as between and after them,
    // so both the values and the interpolation modes have to survive the file.
    for (float age : {0.0f, 20.0f, 30.0f, 50.0f, 80.0f, 95.0f}) {
        EXPECT_EQ(colorBack.Compute(age, 100.0f), color.Compute(age, 100.0f)) << age;
        EXPECT_FLOAT_EQ(sizeBack.Compute(age, 100.0f).x, size.Compute(age, 100.0f).x) << age;
    }
    EXPECT_EQ(textureBack.GetKeyCount(), 1u); // stopped at the missing texture
    EXPECT_EQ(rotationBack.rotateType, 2u);
    EXPECT_EQ(rotationBack.rotateEndBias, 12.5f);

    // Without the timed flag only the last value is kept.
    {
        auto out = files.Create("constant.vfa");
        ASSERT_TRUE(color.WriteAsciiSubsection(*out, false));
    }
    auto constant = files.Open(files.dir.ReadFile("constant.vfa"));
    ASSERT_TRUE(colorBack.ReadAsciiSubsection(*constant));
    ASSERT_EQ(colorBack.GetKeyCount(), 1u);
    // This is the key at 0.8, the last of the three. The earlier ones are not written, and the
    // keys colorBack held from the first file are gone.
    EXPECT_EQ(colorBack.GetKeys().begin()->second.value, 0x99AABBCCu);
}

TEST_F(DefinitionsTest, InvalidSlidesAreNotWritten)
{
    VFX::ColorDefinition color;
    color.ClearKeys();
    // After ClearKeys the single key stands at 0.1, so the slide has nothing at time 0 and is
    // refused. The colour reports this as a warning, the texture as an error.
    color.AddValueToTimeSlide(0.1f, 0xFFFFFFFFu, VFX::Linear);
    VFX::TextureDefinition texture;
    texture.ClearKeys();
    texture.AddValueToTimeSlide(0.1f, VFX::UVs(), VFX::Linear);
    {
        auto out = files.Create("invalid.vfa");
        EXPECT_FALSE(color.WriteAsciiSubsection(*out, true));
        EXPECT_FALSE(texture.WriteAsciiSubsection(*out, true));
    }
    EXPECT_TRUE(log.Contains("La color definition d'un VFX component est invalide, ne sera pas sauvegardée !", "WARN"));
    EXPECT_TRUE(log.Contains("La texture definition d'un VFX component est invalide, ne sera pas sauvegardée !",
                             "ERROR"));
    // A refused slide leaves no trace in the file, not even an empty subsection header.
    EXPECT_EQ(files.dir.ReadFile("invalid.vfa").find("ColorDef"), std::string::npos);
}
