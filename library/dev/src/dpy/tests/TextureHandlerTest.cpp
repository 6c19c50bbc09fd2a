// The renderer's texture registry: names, search paths, defaults, loading
// colours and the checker placeholder.
#include "dpy/TextureHandler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dpy/AbstractTexture.h"
#include "dpy/Core.h"
#include "dpy/CountingRenderer.h"
#include "dpy/TextureFilter.h"
#include "dpy/TextureLoader.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

namespace {

class RecordingLoader : public DPY::TextureLoader
{
public:
    void LoadFromUri(DPY::AbstractTexture* texture, const SYS::Uri& uri) override
    {
        byPath.push_back(texture->GetName() + " " + uri.ToString());
    }
    void LoadByName(DPY::AbstractTexture* texture) override { byName.push_back(texture->GetName()); }

    std::vector<std::string> byPath;
    std::vector<std::string> byName;
};

class TextureHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = DPY::Core::GetInstance();
        DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
        handler = &core->GetRenderer()->GetTextureHandler();
    }
    void TearDown() override { DPY::Core::ReleaseInstance(); }

    TST::TempDir dir;
    DPY::Core* core = nullptr;
    DPY::TextureHandler* handler = nullptr;
};

} // namespace

TEST_F(TextureHandlerTest, NamesIgnoreLetterCaseAndAPathRegistersItsStem)
{
    const std::string wall = dir.WriteFile("Models/Textures/wall.dds", "dds");
    DPY::AbstractTexture* const texture = handler->GetTextureFromPath(wall);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(handler->FindTexture("WALL"), texture);
    EXPECT_EQ(texture->GetFilePath(), wall);
    EXPECT_EQ(handler->GetTextureFromPath(dir.Join("Interface/wall.png")), texture);
    EXPECT_EQ(handler->GetTextureCount(), 1u);
}

TEST_F(TextureHandlerTest, TheDirectoryAddedLastIsSearchedFirst)
{
    const std::string a = dir.MakeDir("A");
    const std::string b = dir.MakeDir("B");
    dir.WriteFile("A/stone.png", "a");
    dir.WriteFile("B/stone.jpg", "b");
    handler->AddSearchPath(a);
    handler->AddSearchPath(b);
    EXPECT_EQ(handler->GetTexture("stone")->GetFilePath(), dir.Join("B/stone.jpg"));
    handler->DeleteAllTextures();
    handler->AddSearchPath(a);
    EXPECT_EQ(handler->GetSearchPathCount(), 2u);
    EXPECT_EQ(handler->GetTexture("stone")->GetFilePath(), dir.Join("A/stone.png"));
}

TEST_F(TextureHandlerTest, LoadingColoursReachTexturesCreatedLater)
{
    handler->AddSearchPath(dir.MakeDir("T"));
    dir.WriteFile("T/grass.dds", "g");
    handler->SetLoadingColour("grass", 0xFF112233u);
    handler->SetLoadingColour("grass", 0xFF445566u);
    EXPECT_EQ(handler->GetTexture("grass")->GetLoadingColour(), 0xFF445566u);
}

TEST_F(TextureHandlerTest, ANewDefaultFilterLeavesTexturesGivenAnotherOne)
{
    handler->AddSearchPath(dir.MakeDir("T"));
    dir.WriteFile("T/a.dds", "a");
    dir.WriteFile("T/b.dds", "b");
    DPY::AbstractTexture* const a = handler->GetTexture("a");
    DPY::AbstractTexture* const b = handler->GetTexture("b");
    b->SetFilter(DPY::TextureFilter::kPoint);
    handler->SetDefaultFilter(0x211);
    EXPECT_EQ(a->GetFilter(), 0x211u);
    EXPECT_EQ(b->GetFilter(), 0u);
}

TEST_F(TextureHandlerTest, MissingTexturesGoToTheLoaderElseTheChecker)
{
    {
        TST::LogCapture log;
        EXPECT_EQ(handler->GetTexture("nowhere"), handler->GetCheckerTexture());
        EXPECT_EQ(log.Count("Unable to load texture nowhere", "ERROR", "Quarrow.DPY"), 1);
    }
    handler->Clear();
    core->SetUseCheckerForMissingTextures(false);
    DPY::AbstractTexture* const empty = handler->GetTexture("nowhere");
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, handler->GetCheckerTexture());
    EXPECT_FALSE(empty->HasFilePath());

    RecordingLoader loader;
    handler->SetTextureLoader(&loader);
    EXPECT_NE(handler->GetTexture("far"), nullptr);
    EXPECT_NE(handler->GetTextureFromPath("Interface/HTML/Images/Items/hat.png"), nullptr);
    EXPECT_EQ(loader.byName, std::vector<std::string>{"far"});
    EXPECT_EQ(loader.byPath, std::vector<std::string>{"hat Interface/HTML/Images/Items/hat.png"});
    handler->SetTextureLoader(nullptr);
}

TEST_F(TextureHandlerTest, ExtensionsAreExactAndFilterNamesIncludePoint)
{
    EXPECT_TRUE(DPY::TextureHandler::HasTextureExtension("a.jpeg"));
    EXPECT_FALSE(DPY::TextureHandler::HasTextureExtension("a.JPG"));
    uint32_t value = 99;
    EXPECT_TRUE(DPY::FindTextureFilterByName("point", value));
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(DPY::FindTextureFilterByName("Point", value));
    EXPECT_EQ(DPY::GetTextureFilterByName("trilinear"), 0x211u);
    EXPECT_EQ(DPY::TextureFilterToString(0x212), "anisotropic");
    EXPECT_EQ(DPY::TextureFilterToString(0x3), "unknown filter");
    EXPECT_EQ(DPY::ParseTextureFilter("minLinear|magLinear|nonsense"), 0x011u);
}
