// Textures the display layer cannot find, downloaded one at a time.
#include "library/dev/src/gaf/TextureFromHttpLoader.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/gaf/DownloadDiskCache.h"
#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using GAFTest::LoopbackHttpServer;
using GAFTest::RecordedRequest;

// A back end that keeps what it was given, from whichever thread.
class RecordingTexture : public DPY::AbstractTexture
{
public:
    using AbstractTexture::AbstractTexture;

    bool IsLoaded() const override { return loaded; }
    bool LoadFromImage(const DPY::Image& image) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        this->image = image;
        loaded = true;
        return true;
    }
    bool LoadFromFileInMemory(const void* data, std::size_t size, bool dynamic) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        bytes.assign(static_cast<const char*>(data), size);
        lastDynamic = dynamic;
        loaded = true;
        return true;
    }

    std::string Bytes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes;
    }
    DPY::Image GetImage()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return image;
    }
    bool LastDynamic()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lastDynamic;
    }

private:
    std::mutex mutex;
    std::atomic<bool> loaded{false};
    std::string bytes;
    bool lastDynamic = false;
    DPY::Image image;
};

class TextureLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GAFTest::FreshDownloader();
        lowTextures = dir.MakeDir("Models/LowTextures");
        loader.reset(new GAF::TextureFromHttpLoader);
        loader->AddNameRoot(GAF::HttpRoot(lowTextures, server.Url("/Models/Textures"), -1));
        server.Route("/Models/Textures/blocker.dds", [this](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
            for (int i = 0; i < 2000 && !gateOpen; ++i)
                server.Sleep(5);
            response.sendBuffer("blocker", 7);
        });
    }
    void TearDown() override
    {
        gateOpen = true;
        loader.reset();
        // The textures outlive every handler that may still load them.
        GAFTest::ReleaseDownloader();
        textures.clear();
    }

    RecordingTexture* NewTexture(const std::string& name)
    {
        textures.push_back(std::make_unique<RecordingTexture>(name));
        return textures.back().get();
    }
    // A texture whose low-resolution file is on disk, so a name root takes it.
    RecordingTexture* LocalTexture(const std::string& name)
    {
        dir.WriteFile("Models/LowTextures/" + name + ".dds", "low");
        return NewTexture(name);
    }

    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const RecordedRequest& request : server.Requests())
            paths.push_back(request.path);
        return paths;
    }

    TST::TempDir dir;
    std::string lowTextures;
    LoopbackHttpServer server;
    std::unique_ptr<GAF::TextureFromHttpLoader> loader;
    std::atomic<bool> gateOpen{false};
    std::vector<std::unique_ptr<RecordingTexture>> textures;
};

} // namespace

TEST_F(TextureLoaderTest, TextureNoNameRootHasBecomesThePlaceholderAndNothingIsQueued)
{
    RecordingTexture& texture = *NewTexture("ghost");
    loader->LoadByName(&texture);
    ASSERT_TRUE(texture.IsLoaded());
    const DPY::Image image = texture.GetImage();
    EXPECT_EQ(image.GetWidth(), 8u);
    EXPECT_EQ(image.GetHeight(), 8u);
    struct Pixel
    {
        uint32_t x, y, argb;
    };
    for (const Pixel& p : {Pixel{0, 0, 0xFFFF0000u}, Pixel{3, 3, 0xFFFF0000u}, Pixel{4, 0, 0xFF000000u},
                           Pixel{0, 4, 0xFF000000u}, Pixel{4, 4, 0xFFFF0000u}, Pixel{7, 7, 0xFFFF0000u},
                           Pixel{7, 3, 0xFF000000u}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(image.GetPixel(p.x, p.y), p.argb);
    }
    EXPECT_EQ(loader->GetPendingCount(), 0u);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(TextureLoaderTest, NamedTextureIsDownloadedUnderItsRootAndLoadedFromMemory)
{
    server.Route("/Models/Textures/wall.dds", LoopbackHttpServer::Body("DDS high"));
    const auto texture = LocalTexture("wall");
    DPY::GraphicallyChangeable user;
    texture->RegisterUser(user);
    std::atomic<int> changes{0};
    user.GetChangeSignal().connect([&changes] { ++changes; });

    loader->LoadByName(texture);
    EXPECT_EQ(texture->GetFilePath(), lowTextures + "/wall.dds");
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return texture->Bytes() == "DDS high"; }));
    EXPECT_FALSE(texture->LastDynamic());
    EXPECT_TRUE(GAFTest::WaitUntil([&] { return changes > 0; }));
    EXPECT_EQ(Paths(), std::vector<std::string>{"/Models/Textures/wall.dds"});
}

TEST_F(TextureLoaderTest, PendingTextureKeepsItsLoadingColourUntilItsDownloadEnds)
{
    server.Route("/Models/Textures/slow.dds", LoopbackHttpServer::Body("slow"));
    const auto blocker = LocalTexture("blocker");
    const auto texture = LocalTexture("slow");
    texture->SetLoadingColour(0xFF336699u);
    loader->LoadByName(blocker);
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return server.CountFor("/Models/Textures/blocker.dds") == 1; }));
    loader->LoadByName(texture);
    EXPECT_EQ(loader->GetPendingCount(), 1u);
    EXPECT_FALSE(texture->IsLoaded());
    EXPECT_EQ(texture->GetLoadingColour(), 0xFF336699u);
    gateOpen = true;
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return texture->Bytes() == "slow"; }));
    EXPECT_EQ(loader->GetPendingCount(), 0u);
}

TEST_F(TextureLoaderTest, FailedDownloadIsLoggedAndTheNextTextureGoesOn)
{
    server.Route("/Models/Textures/next.dds", LoopbackHttpServer::Body("next"));
    const auto missing = LocalTexture("missing");
    const auto next = LocalTexture("next");
    TST::LogCapture capture;
    loader->LoadByName(missing);
    loader->LoadByName(next);
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return next->Bytes() == "next"; }));
    EXPECT_TRUE(capture.Contains("Could not load texture missing from " + server.Url("/Models/Textures/missing.dds"),
                                 "ERROR", "Quarrow.GAF"));
    EXPECT_FALSE(missing->IsLoaded());
}

TEST_F(TextureLoaderTest, SmallerRootPriorityFirstThenSmallerLoadingPriority)
{
    for (const char* name : {"p5", "p3", "tieLate", "tieEarly"})
        server.Route(std::string("/urgent/") + name + ".dds", LoopbackHttpServer::Body(name));
    loader->AddNameRoot(GAF::HttpRoot(dir.MakeDir("Five"), server.Url("/urgent/"), 5));
    loader->AddNameRoot(GAF::HttpRoot(dir.MakeDir("Three"), server.Url("/urgent"), 3));
    const auto blocker = LocalTexture("blocker");
    dir.WriteFile("Five/p5.dds", "low");
    dir.WriteFile("Three/p3.dds", "low");
    dir.WriteFile("Five/tieLate.dds", "low");
    dir.WriteFile("Five/tieEarly.dds", "low");
    RecordingTexture& p5 = *NewTexture("p5");
    RecordingTexture& p3 = *NewTexture("p3");
    RecordingTexture& tieLate = *NewTexture("tieLate");
    RecordingTexture& tieEarly = *NewTexture("tieEarly");
    tieLate.SetLoadingPriority(20);
    tieEarly.SetLoadingPriority(10);
    loader->LoadByName(blocker);
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return server.CountFor("/Models/Textures/blocker.dds") == 1; }));
    for (RecordingTexture* texture : {&p5, &tieLate, &p3, &tieEarly})
        loader->LoadByName(texture);
    gateOpen = true;
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return server.Requests().size() == 5 && p5.IsLoaded(); }));
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/Models/Textures/blocker.dds", "/urgent/p3.dds", "/urgent/tieEarly.dds",
                                                 "/urgent/tieLate.dds", "/urgent/p5.dds"}));
}

TEST_F(TextureLoaderTest, PathRootsMatchTheDirectoryOthersFallBackToTheName)
{
    server.Route("/resource/gif/item/sword.gif", LoopbackHttpServer::Body("sword"));
    loader->AddPathRoot(GAF::HttpRoot("Interface/HTML/Images/Items", server.Url("/resource/gif/item"), 0));
    RecordingTexture& sword = *NewTexture("sword");
    loader->LoadFromUri(&sword, SYS::Uri("Interface/HTML/Images/Items/sword.gif"));
    EXPECT_EQ(sword.GetSourceUri(), "Interface/HTML/Images/Items/sword.gif");
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return sword.Bytes() == "sword"; }));

    RecordingTexture& elsewhere = *NewTexture("elsewhere");
    loader->Load(&elsewhere, "Interface/Other/elsewhere.gif");
    EXPECT_TRUE(elsewhere.GetSourceUri().empty());
    // No name root has it either: the placeholder.
    EXPECT_EQ(elsewhere.GetImage().GetWidth(), 8u);
}

TEST_F(TextureLoaderTest, ResultFromTheDiskCacheIsLoadedFromItsFile)
{
    server.Route("/Models/Textures/cached.dds", LoopbackHttpServer::Body("cached bytes"));
    GAF::DownloadDiskCache* const cache = GAF::DownloadDiskCache::GetInstance();
    cache->SetDirectory(dir.Join("Cache"));
    GAF::FileDownloader::Get().SetCache(cache);
    const auto first = LocalTexture("cached");
    loader->LoadByName(first);
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return first->Bytes() == "cached bytes"; }));
    EXPECT_FALSE(first->LastDynamic());

    RecordingTexture& second = *NewTexture("cached");
    loader->LoadByName(&second);
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return second.Bytes() == "cached bytes"; }));
    // Loaded from the cache file through its path.
    EXPECT_TRUE(second.LastDynamic());
    EXPECT_NE(second.GetFilePath().find(dir.Join("Cache/files/")), std::string::npos);
    EXPECT_EQ(server.CountFor("/Models/Textures/cached.dds"), 1u);
    GAF::FileDownloader::Get().SetCache(nullptr);
    GAF::DownloadDiskCache::ReleaseInstance();
}

TEST_F(TextureLoaderTest, DestroyedLoaderDropsItsPendingTexturesAndItsDownload)
{
    server.Route("/Models/Textures/never.dds", LoopbackHttpServer::Body("never"));
    const auto blocker = LocalTexture("blocker");
    const auto never = LocalTexture("never");
    loader->LoadByName(blocker);
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return server.CountFor("/Models/Textures/blocker.dds") == 1; }));
    loader->LoadByName(never);
    loader.reset();
    gateOpen = true;
    auto outcome = std::make_shared<GAFTest::Outcome>();
    GAF::UrlToDownload* const sentinel = GAFTest::MakeRequest(server.Url("/sentinel"), outcome);
    GAF::FileDownloader::Get().AddDownload(sentinel, sentinel->GetPriority());
    ASSERT_TRUE(outcome->WaitDone());
    EXPECT_EQ(server.CountFor("/Models/Textures/never.dds"), 0u);
    EXPECT_TRUE(blocker->Bytes().empty());
}

TEST(HttpRootTest, BaseUrlAlwaysEndsWithASlash)
{
    EXPECT_EQ(GAF::HttpRoot("d", "http://127.0.0.1/Models/Textures", -1).baseUrl, "http://127.0.0.1/Models/Textures/");
    EXPECT_EQ(GAF::HttpRoot("d", "http://127.0.0.1/x/", -1).baseUrl, "http://127.0.0.1/x/");
    GAF::HttpRoot root;
    root.SetBaseUrl("");
    EXPECT_EQ(root.baseUrl, "/");
}
