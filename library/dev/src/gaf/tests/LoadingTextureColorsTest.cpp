// Loading colours read from the data roots and the external root, and the
// generator that writes them.
#include "library/dev/src/gaf/LoadingTextureColorsHelper.h"

#include <cstdint>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"

namespace {

// Each test gets its own display core with a counting renderer, and a temporary directory that is
// also the current one. Paths such as Models/LoadingTextureColors.xml, which LoadAll finds when
// given an empty external root, therefore resolve to files the test has written.
class LoadingTextureColorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(XML::Initialize());
        core = DPY::Core::GetInstance();
        DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
    }
    void TearDown() override { DPY::Core::ReleaseInstance(); }

    // The colour the handler holds for a name, 0 when none.
    uint32_t Colour(const std::string& name) const
    {
        // The result of the lookup is ignored and the preset 0 stands for a miss. An entry whose
        // colour really is 0 would look the same, which is why the tests also check
        // GetLoadingColourCount().
        uint32_t colour = 0;
        core->GetRenderer()->GetTextureHandler().GetLoadingColour(name, colour);
        return colour;
    }

    TST::TempDir dir;
    // Must stay declared after dir: members are built in declaration order, so dir.Path() exists
    // here, and they are destroyed in reverse, so the directory change ends before dir goes.
    TST::ScopedCurrentDir inside{dir.Path()};
    DPY::Core* core = nullptr;
};

} // namespace

TEST_F(LoadingTextureColorsTest, TheExternalRootOverridesTheDataRoots)
{
    // Two notations are covered. Eight hex digits start with alpha, so ff102030 becomes
    // 0xFF102030, and the four decimals 255 0 0 255 become 0xFFFF0000, opaque red. The entries
    // without a colour or without a name must add nothing.
    dir.WriteFile("Models/LoadingTextureColors.xml",
                  "<TextureColor><texture name=\"wall\" color=\"ff102030\"/><texture name=\"roof\"/>"
                  "<texture color=\"ff000001\"/><texture name=\"door\" color=\"255 0 0 255\"/></TextureColor>");
    // The root element is deliberately not TextureColor: the spark entry must load whatever that
    // element is called.
    dir.WriteFile("Effects/LoadingTextureColors.xml", "<Anything><texture name=\"spark\" color=\"ffa0a0a0\"/></Anything>");
    dir.WriteFile("outer/Models/LoadingTextureColors.xml",
                  "<TextureColor><texture name=\"wall\" color=\"ff405060\"/></TextureColor>");

    GAF::LoadingTextureColorsHelper::LoadAll("");
    EXPECT_EQ(Colour("wall"), 0xFF102030u);
    EXPECT_EQ(Colour("door"), 0xFFFF0000u);
    EXPECT_EQ(Colour("spark"), 0xFFA0A0A0u);
    EXPECT_EQ(Colour("roof"), 0u) << "no colour: ignored";
    // Wall, door and spark count; roof and the nameless entry do not.
    EXPECT_EQ(core->GetRenderer()->GetTextureHandler().GetLoadingColourCount(), 3u);

    // Loading again with an external root replaces the colour of a name already held: wall goes
    // from 0xFF102030 to 0xFF405060.
    GAF::LoadingTextureColorsHelper::LoadAll(dir.Join("outer"));
    EXPECT_EQ(Colour("wall"), 0xFF405060u);
}

TEST_F(LoadingTextureColorsTest, ABrokenFileIsLoggedAndSkipped)
{
    dir.WriteFile("Interface/LoadingTextureColors.xml", "<TextureColor><texture name=\"a\" color=\"ff");
    TST::LogCapture log;
    GAF::LoadingTextureColorsHelper::LoadAll("");
    bool reported = false;
    // Only the start of the message is compared, since the text after the colon is the reason for
    // the failure. Position 0 also rules out a line that merely quotes it.
    for (const TST::LogEntry& entry : log.Entries())
        reported |= entry.level == "ERROR" && entry.message.find("Error loading Interface/LoadingTextureColors.xml: ") == 0;
    EXPECT_TRUE(reported);
    EXPECT_EQ(core->GetRenderer()->GetTextureHandler().GetLoadingColourCount(), 0u);
}

TEST_F(LoadingTextureColorsTest, TheGeneratorWritesOneEntryATextureAndNoFileWithoutTextures)
{
    dir.WriteFile("data/Models/Textures/wall.dds", "dds");
    dir.WriteFile("data/Models/Textures/notes.txt", "text");
    dir.MakeDir("data/Models/Textures/sub");
    dir.MakeDir("data/Effects/Src/Texture");
    TST::LogCapture log;
    // Each pair holds a name and a texture directory below the data root. The file is written to
    // the parent area, so Models/Textures yields Models/LoadingTextureColors.xml.
    GAF::LoadingTextureColorsHelper::GenerateLoadingTextureColors(
        {{"ModelsTextures", "Models/Textures"}, {"EffectsMaps", "Effects/Src/Texture"}}, dir.Join("data"));
    EXPECT_TRUE(log.Contains("Loading texture : " + dir.Join("data/Models/Textures/wall.dds"), "INFO"));
    EXPECT_TRUE(log.Contains("GenerateLoadingTextureColors done", "INFO"));
    // Effects/Src/Texture exists but is empty, so no file may appear for it.
    EXPECT_FALSE(boost::filesystem::exists(dir.Join("data/Effects/LoadingTextureColors.xml")));

    const std::string written = dir.ReadFile("data/Models/LoadingTextureColors.xml");
    EXPECT_NE(written.find("<TextureColor>"), std::string::npos) << written;
    EXPECT_NE(written.find("name=\"wall\""), std::string::npos) << written;
    EXPECT_EQ(written.find("notes"), std::string::npos);
    EXPECT_EQ(written.find("sub"), std::string::npos);
    // Without a device every target reads opaque black.
    EXPECT_NE(written.find("color=\"ff000000\""), std::string::npos) << written;

    // Reading the generated file back proves that writer and loader agree on the format. Opaque
    // black is 0xFF000000, so it differs from the 0 that Colour() gives for a missing name.
    GAF::LoadingTextureColorsHelper::LoadLoadingTextureColorsFromFile(dir.Join("data/Models/LoadingTextureColors.xml"));
    EXPECT_EQ(Colour("wall"), 0xFF000000u);
}
