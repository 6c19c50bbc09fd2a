// The renderer's texture registry: names, search paths, defaults, loading
// colours and the checker placeholder.
#include "library/dev/src/dpy/TextureHandler.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/TextureComposer.h"
#include "library/dev/src/dpy/TextureFilter.h"
#include "library/dev/src/dpy/TextureLoader.h"
#include "library/dev/src/dpy/tests/support/ImageBackEnd.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Stands in for a loader that the handler asks when it finds no file. It notes each request and
// loads nothing, so the two lists show which entry point was taken and how often.
class RecordingLoader : public DPY::TextureLoader
{
public:
    void LoadFromUri(DPY::AbstractTexture* texture, const SYS::Uri& uri) override
    {
        // Name and address are joined by one space, so a single comparison checks both, as in "hat
        // Interface/HTML/Images/Items/hat.png".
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
        // The texture handler is reached through the renderer, so a renderer must be in place
        // before the next line can take the pointer.
        DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
        handler = &core->GetRenderer()->GetTextureHandler();
    }
    // Pairs with the one GetInstance call in SetUp, so no test sees textures or search paths left
    // by another.
    void TearDown() override { DPY::Core::ReleaseInstance(); }

    // Textures that keep their pixels and can be written out.
    void UseImageBackEnd()
    {
        // A new renderer brings its own texture handler. The pointer taken in SetUp is stale from
        // here on, so it is read again, and tests call this before they register anything.
        core->SetRenderer(new DPYTest::ImageRenderer);
        handler = &core->GetRenderer()->GetTextureHandler();
    }

    TST::TempDir dir;
    DPY::Core* core = nullptr;
    // Borrowed from the current renderer; it must be taken again after every SetRenderer.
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
    // Interface/wall.png was never written. Only the stem "wall" counts for a registered texture,
    // so the directory and the extension play no part and the first texture comes back.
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
    // With "stone" gone from the registry, the next request has to search the directories again.
    handler->DeleteAllTextures();
    // Adding a known directory again moves it to the front instead of listing it twice: the count
    // stays 2, and stone is now found in A.
    handler->AddSearchPath(a);
    EXPECT_EQ(handler->GetSearchPathCount(), 2u);
    EXPECT_EQ(handler->GetTexture("stone")->GetFilePath(), dir.Join("A/stone.png"));
}

TEST_F(TextureHandlerTest, LoadingColoursReachTexturesCreatedLater)
{
    handler->AddSearchPath(dir.MakeDir("T"));
    dir.WriteFile("T/grass.dds", "g");
    // No texture named grass exists yet. The handler keeps the colour by name, the second call
    // overwrites the first, and the texture created by GetTexture picks up the last value.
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
    // Texture a never got a filter of its own, so it follows the new default, while b keeps the 0
    // it was given explicitly.
    handler->SetDefaultFilter(0x211);
    EXPECT_EQ(a->GetFilter(), 0x211u);
    EXPECT_EQ(b->GetFilter(), 0u);
    // Created after the change, c starts with the new default.
    dir.WriteFile("T/c.dds", "c");
    EXPECT_EQ(handler->GetTexture("c")->GetFilter(), 0x211u);
}

TEST_F(TextureHandlerTest, MissingTexturesGoToTheLoaderElseTheChecker)
{
    {
        TST::LogCapture log;
        // The checker is the answer for a missing texture unless the core is told otherwise, and
        // the failure is logged once as an error.
        EXPECT_EQ(handler->GetTexture("nowhere"), handler->GetCheckerTexture());
        EXPECT_EQ(log.Count("Unable to load texture nowhere", "ERROR", "Quarrow.DPY"), 1);
    }
    handler->Clear();
    core->SetUseCheckerForMissingTextures(false);
    // With the checker switched off, a missing name still yields a texture and not null; it merely
    // has no file path.
    DPY::AbstractTexture* const empty = handler->GetTexture("nowhere");
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, handler->GetCheckerTexture());
    EXPECT_FALSE(empty->HasFilePath());

    RecordingLoader loader;
    handler->SetTextureLoader(&loader);
    // A request by name reaches LoadByName and one by path reaches LoadFromUri, each exactly once.
    // The path request names its texture by the stem, "hat".
    EXPECT_NE(handler->GetTexture("far"), nullptr);
    EXPECT_NE(handler->GetTextureFromPath("Interface/HTML/Images/Items/hat.png"), nullptr);
    EXPECT_EQ(loader.byName, std::vector<std::string>{"far"});
    EXPECT_EQ(loader.byPath, std::vector<std::string>{"hat Interface/HTML/Images/Items/hat.png"});
    // The loader is a local of this test and dies before TearDown releases the core, so the
    // handler must let go of it here.
    handler->SetTextureLoader(nullptr);
}

TEST_F(TextureHandlerTest, ExtensionsAreExactAndFilterNamesIncludePoint)
{
    EXPECT_TRUE(DPY::TextureHandler::HasTextureExtension("a.jpeg"));
    EXPECT_FALSE(DPY::TextureHandler::HasTextureExtension("a.JPG"));
    // Starts at 99 so that the 0 expected for "point" is proved to have been written by the
    // lookup.
    uint32_t value = 99;
    EXPECT_TRUE(DPY::FindTextureFilterByName("point", value));
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(DPY::FindTextureFilterByName("Point", value));
    EXPECT_EQ(DPY::GetTextureFilterByName("trilinear"), 0x211u);
    EXPECT_EQ(DPY::TextureFilterToString(0x212), "anisotropic");
    EXPECT_EQ(DPY::TextureFilterToString(0x3), "unknown filter");
    // The two known words combine to 0x011, and the unknown one is skipped without spoiling the
    // result.
    EXPECT_EQ(DPY::ParseTextureFilter("minLinear|magLinear|nonsense"), 0x011u);
}

TEST_F(TextureHandlerTest, TheCheckerIsRedAndBlackFourByFourCellsAndNotRegistered)
{
    UseImageBackEnd();
    // The cast holds only because UseImageBackEnd installed a renderer that creates ImageTexture
    // objects.
    auto* const checker = static_cast<DPYTest::ImageTexture*>(handler->GetCheckerTexture());
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->GetName(), "(dpy::checker)");
    EXPECT_EQ(checker->ImageWidth(), 8u);
    EXPECT_EQ(checker->Pixel(0, 0), 0xFFFF0000u);
    // Cells are four pixels wide, and a cell is red when its column and row add up to an even
    // number: pixel (7, 7) lies in cell (1, 1), sum 2, so red; pixel (0, 4) lies in cell (0, 1),
    // sum 1, so black.
    EXPECT_EQ(checker->Pixel(7, 7), 0xFFFF0000u);
    EXPECT_EQ(checker->Pixel(0, 4), 0xFF000000u);
    EXPECT_EQ(checker->Pixel(4, 0), 0xFF000000u);
    EXPECT_EQ(checker->GetFilter(), 0u);
    EXPECT_EQ(checker->GetAddressMode(), 1u);
    EXPECT_EQ(handler->GetTextureCount(), 0u);
    EXPECT_EQ(handler->GetCheckerTexture(), checker);
}

TEST_F(TextureHandlerTest, AnEntryReplacedByAnotherCaseAndAKeyWithoutTextureAreListed)
{
    handler->AddSearchPath(dir.MakeDir("T"));
    dir.WriteFile("T/wall.dds", "w");
    DPY::AbstractTexture* const wall = handler->GetTexture("wall");
    EXPECT_EQ(handler->FindTexture("Wall"), wall);
    DPY::AbstractTexture* const other = core->CreateEmptyTexture("Other", 0);
    handler->AddTexture("WALL", other);
    EXPECT_EQ(handler->FindTexture("wall"), other);
    EXPECT_EQ(handler->GetTextureCount(), 1u);
    // The handler drops the replaced texture without deleting it, so the test has to free it.
    delete wall;
    // A null texture is accepted: the key is registered but does not count as loaded.
    handler->AddTexture("ghost", nullptr);
    EXPECT_FALSE(handler->IsTextureLoaded("ghost"));

    std::vector<std::string> names;
    handler->ListTextureNames(names);
    // A loaded entry is listed under the texture's own name, "Other", and not under its key; an
    // entry without a texture can only show the key.
    EXPECT_EQ(names, (std::vector<std::string>{"ghost [key only (Not Loaded)]", "Other"}));

    TST::LogCapture log;
    handler->ReloadAll();
    EXPECT_EQ(log.Count("Cannot reload texture: ghost (not loaded)", "WARN"), 1);
    // The replaced entry may keep either spelling of its key, so the counts of both are added and
    // exactly one message is expected.
    EXPECT_EQ(log.Count("Reloading texture: WALL", "DEBUG") + log.Count("Reloading texture: wall", "DEBUG"), 1);
    EXPECT_EQ(log.Count("Cannot reload texture: Other (dynamic)", "INFO"), 1);
}

TEST_F(TextureHandlerTest, DumpedTexturesStayInsideTheDumpDirectory)
{
    UseImageBackEnd();
    handler->AddTexture("stone", core->CreateEmptyTexture("stone", 0));
    handler->AddTexture("../../escape", core->CreateEmptyTexture("escape", 0));
    handler->AddTexture("missing", nullptr);
    // The depth of two matters: from dump/inner, "../../escape" would resolve to escape.png
    // directly under the temporary directory, which is the place checked below.
    const std::string target = dir.Join("dump/inner");
    TST::LogCapture log;
    handler->DumpTextures(target);
    EXPECT_EQ(log.Count("Dumping textures in " + target, "WARN"), 1);
    EXPECT_EQ(dir.ReadFile("dump/inner/stone.png"), "stone");
    EXPECT_EQ(dir.ReadFile("dump/inner/escape.png"), "escape");
    EXPECT_FALSE(boost::filesystem::exists(dir.Join("escape.png")));
    EXPECT_EQ(log.Count("Wrote texture '../../escape'", "DEBUG"), 1);

    // The counting back end cannot save: each texture is reported and skipped.
    handler->DeleteAllTextures();
    core->SetRenderer(new DPY::CountingRenderer);
    handler = &core->GetRenderer()->GetTextureHandler();
    handler->AddTexture("stone", core->CreateEmptyTexture("stone", 0));
    TST::LogCapture second;
    handler->DumpTextures(target);
    EXPECT_EQ(second.Count("Could not write texture 'stone'", "WARN"), 1);
}

TEST_F(TextureHandlerTest, CompositionsWaitForTheDeviceButThePresentDropsThemAll)
{
    handler->AddSearchPath(dir.MakeDir("T"));
    dir.WriteFile("T/skin.png", "s");
    handler->AddCompositionLayer("skin", 0xFFFFFFFFu);
    // Layers collect in the one open composition, so two layers still count as a single pending
    // entry.
    handler->AddCompositionLayer("skin", 0x80FFFFFFu);
    EXPECT_EQ(handler->GetPendingCompositionCount(), 1u);
    TST::LogCapture log;
    handler->FinishComposition("face", 128);
    EXPECT_EQ(log.Count("Composing texture 'face' from 2 textures", "INFO"), 1);
    EXPECT_EQ(log.Count("TextureComposer is waiting Device", "INFO"), 1);
    // Finishing closes the composition, but without a device it stays in the queue.
    EXPECT_EQ(handler->GetPendingCompositionCount(), 1u);
    // A finished composition takes no further layer: a new one starts.
    handler->AddCompositionLayer("skin", 0xFFFFFFFFu);
    EXPECT_EQ(handler->GetPendingCompositionCount(), 2u);
    // Both entries go, the finished one and the one still open for layers.
    handler->RunPendingCompositions();
    EXPECT_EQ(handler->GetPendingCompositionCount(), 0u);

    DPY::TextureComposer empty;
    TST::LogCapture second;
    // Having no layers is not a failure: the call reports its zero textures and returns true.
    EXPECT_TRUE(empty.Compose("nothing", 0));
    EXPECT_EQ(second.Count("Composing texture 'nothing' from 0 textures", "INFO"), 1);
}
