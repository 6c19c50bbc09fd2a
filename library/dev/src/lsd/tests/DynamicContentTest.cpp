/*
 * Runs whole cycles of the dynamic content worker against a local HTTP server and a temporary
 * cache, then the passes of its content list alone against a stub. A cycle reads update.xml, takes
 * the state named there as the folder of main.xml, fetches the listed files, deletes unlisted ones
 * and applies the other entries in list order. These are posted to a queue, so they take effect
 * only when the test runs it. The manager and its recorded paths are static, so the fixture resets
 * them before and after each test.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <vector>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/lsd/DynamicContent.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/ElementDefSerializer.h"
#include "library/dev/src/sys/Md5.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/lsd/tests/support/ContentListStub.h"

namespace {

using GAFTest::LoopbackHttpServer;
using TST::LogCapture;
namespace fs = std::filesystem;

// Gives 32 upper-case hex digits, the form the lists here carry. The case does not matter to the
// comparison, as DigestAndLengthRules shows.
std::string Md5Of(const std::string& bytes)
{
    SYS::Md5Context context;
    SYS::Md5Init(context);
    SYS::Md5Update(context, bytes.data(), bytes.size());
    uint8_t digest[16];
    SYS::Md5Final(context, digest);
    std::string hex;
    char pair[3];
    for (const uint8_t byte : digest) {
        // The width of two keeps the leading zero of small bytes, so 0x0A becomes "0A" and the
        // text always has 32 digits. The third char of pair holds the terminator.
        std::snprintf(pair, sizeof pair, "%02X", byte);
        hex += pair;
    }
    return hex;
}

// A "file" line of the list for the content.
std::string FileEntry(const std::string& tag, const std::string& name, const std::string& content,
                      const std::string& extra = std::string())
{
    // The length and digest come from the given content, so serving other bytes under the same
    // name makes a mismatch. Extra attributes must end with a space because the name follows
    // directly, and nothing is escaped, so XML special characters must stay out of the arguments.
    return "<" + tag + " " + extra + "name=\"" + name + "\" len=\"" + std::to_string(content.size()) +
           "\" md5=\"" + Md5Of(content) + "\"/>";
}

class DynamicContentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GAFTest::FreshDownloader();
        LSD::DynamicContentManager::ClearRecorded();
        // With engineReady false the worker finds no queue, as if the engine were not up yet. The
        // lambda reads the fixture, so it has to be removed before the fixture goes.
        LSD::DynamicContentManager::SetQueueFinder([this] { return engineReady ? queue : nullptr; });
        // The state v1 is why Serve puts its files under /dc/v1/.
        server.Route("/dc/update.xml", LoopbackHttpServer::Body("<update><current state=\"v1\"/></update>"));
        cache = temp.Join("Product/DynamicContent");
    }
    void TearDown() override
    {
        // The worker is ended before the queue finder and the downloader it uses are taken away.
        LSD::DynamicContentManager::Destroy();
        LSD::DynamicContentManager::SetQueueFinder(nullptr);
        GAFTest::ReleaseDownloader();
        LSD::DynamicContentManager::ClearRecorded();
    }

    void Serve(const std::string& name, const std::string& content)
    {
        server.Route("/dc/v1/" + name, LoopbackHttpServer::Body(content, "application/octet-stream"));
    }
    void ServeList(const std::string& entries)
    {
        // The list is an ordinary served file, so calling this again changes what the next cycle
        // reads.
        Serve("main.xml", "<content>" + entries + "</content>");
    }
    LSD::DynamicContentManager* Start()
    {
        return LSD::DynamicContentManager::Create(server.Url("/dc/"), cache, std::string());
    }
    // The cycle ends, then the main loop runs what it was given.
    void RunCycle()
    {
        LSD::DynamicContentManager* const manager = Start();
        // IsFinished covers the worker only: the calls it posted still wait in the queue. Search
        // paths and scripts change in the Run below, on the test's own thread.
        ASSERT_TRUE(GAFTest::WaitUntil([manager] { return manager->IsFinished(); }));
        queue->Run(1000);
    }
    std::string CacheFile(const std::string& relative) const { return cache + "/" + relative; }
    void WriteCache(const std::string& relative, const std::string& content) const
    {
        fs::create_directories(fs::path(CacheFile(relative)).parent_path());
        // Binary mode keeps the bytes as given; a translated line end would change the length and
        // the digest.
        std::FILE* const file = std::fopen(CacheFile(relative).c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }

    TST::TempDir temp;
    std::string cache;
    LoopbackHttpServer server;
    // Shared ownership, so a worker that got the queue from the finder can hold on to it.
    LSD::MainThreadTaskQueuePtr queue = std::make_shared<LSD::MainThreadTaskQueue>();
    bool engineReady = true;
};

TEST_F(DynamicContentTest, CacheKeepsMatchingFilesRefetchesDamagedOnesAndDropsUnlistedOnes)
{
    WriteCache("kept.bin", "kept bytes");
    // Ten bytes, as many as "fresh byte", so the size matches and only the digest can show the
    // damage.
    WriteCache("damaged.bin", "XXXXXXXXXX");
    WriteCache("old.bin", "gone");
    WriteCache("Deep/older.bin", "gone too");
    // A link out of the cache is not walked into.
    TST::TempDir outside;
    outside.WriteFile("precious.bin", "keep me");
    // The linked folder holds a file that no list names. If the cleanup followed the link,
    // precious.bin would be deleted like old.bin.
    fs::create_directory_symlink(outside.Path(), CacheFile("Outside"));
    Serve("kept.bin", "kept bytes");
    Serve("damaged.bin", "fresh byte");
    ServeList(FileEntry("file", "kept.bin", "kept bytes") + FileEntry("file", "damaged.bin", "fresh byte"));

    RunCycle();
    EXPECT_EQ(server.CountFor("/dc/update.xml"), 1u);
    EXPECT_EQ(server.CountFor("/dc/v1/main.xml"), 1u);
    // No request at all: the cached copy was accepted by its size and digest, although the server
    // offers the same file.
    EXPECT_EQ(server.CountFor("/dc/v1/kept.bin"), 0u);
    EXPECT_EQ(server.CountFor("/dc/v1/damaged.bin"), 1u);
    EXPECT_EQ(temp.ReadFile("Product/DynamicContent/damaged.bin"), "fresh byte");
    EXPECT_FALSE(fs::exists(CacheFile("old.bin")));
    EXPECT_FALSE(fs::exists(CacheFile("Deep/older.bin")));
    // The list does not name itself, yet it must survive the deletion of unlisted files.
    EXPECT_TRUE(fs::exists(CacheFile("main.xml")));
    EXPECT_EQ(outside.ReadFile("precious.bin"), "keep me");
}

TEST_F(DynamicContentTest, OnlyPreferredTexturesAreFetchedWhileAnyIsListed)
{
    WriteCache("Models/LowTextures/cached.dds", "low");
    Serve("Models/Textures/a.dds", "high a");
    Serve("Models/LowTextures/a.dds", "low a");
    // Both entries share a file name and differ only in their path, so the choice must rest on the
    // folder. One entry under Models/Textures is enough to leave the other texture out.
    ServeList(FileEntry("texture", "a.dds", "high a", "path=\"Models/Textures\" ") +
              FileEntry("texture", "a.dds", "low a", "path=\"Models/LowTextures\" "));
    RunCycle();
    EXPECT_EQ(server.CountFor("/dc/v1/Models/Textures/a.dds"), 1u);
    EXPECT_EQ(server.CountFor("/dc/v1/Models/LowTextures/a.dds"), 0u);
    EXPECT_TRUE(fs::exists(CacheFile("Models/Textures/a.dds")));
    // The cached texture is not in the list, so the cleanup removes it as it would any other file.
    EXPECT_FALSE(fs::exists(CacheFile("Models/LowTextures/cached.dds")));
}

TEST_F(DynamicContentTest, APathIsPostedBeforeTheFilesUnderItArrive)
{
    // The slow answer holds the worker at the file for long enough to see what has been posted
    // before it arrives.
    server.Route("/dc/v1/Models/Extra/slow.bin",
                 [this](const GAFTest::RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
                     server.Sleep(400);
                     response.sendBuffer("slow", 4);
                 });
    ServeList("<path name=\"Models/Extra\" kind=\"Custom\"/>" + FileEntry("file", "Models/Extra/slow.bin", "slow") +
              "<path name=\"After\" kind=\"Later\"/>");
    LSD::DynamicContentManager* const manager = Start();
    // Exactly one call is waiting: the path in front of the slow file. The path named After comes
    // behind the file in the list, so it is not posted until the file has arrived.
    ASSERT_TRUE(GAFTest::WaitUntil([this] { return queue->GetCount() == 1; }));
    EXPECT_FALSE(manager->IsFinished());
    queue->Run(1000);
    // Paths are recorded by kind. The value is the folder inside the cache in normalized form,
    // which is why the expected path is normalized as well.
    EXPECT_EQ(LSD::DynamicContentManager::GetSearchPaths().at("Custom"),
              fs::path(CacheFile("Models/Extra")).lexically_normal().string());
    ASSERT_TRUE(GAFTest::WaitUntil([manager] { return manager->IsFinished(); }));
    queue->Run(1000);
    EXPECT_EQ(LSD::DynamicContentManager::GetSearchPaths().count("Later"), 1u);
}

TEST_F(DynamicContentTest, BadNamesEndTheCycleAndNothingAfterThemApplies)
{
    // One name climbs out at once, one is absolute, one climbs out halfway (a/../../b comes to
    // ../b) and one has a drive letter and a backslash.
    for (const std::string bad : {"../x", "/etc/passwd", "a/../../b", "C:\\x"}) {
        SCOPED_TRACE(bad);
        LSD::DynamicContentManager::Destroy();
        // The rows use the same kinds, so a Before recorded by the previous row would let this one
        // pass without doing anything.
        LSD::DynamicContentManager::ClearRecorded();
        ServeList("<path name=\"First\" kind=\"Before\"/><path name=\"" + bad +
                  "\" kind=\"Bad\"/><path name=\"Last\" kind=\"After\"/>");
        LogCapture log;
        RunCycle();
        EXPECT_EQ(log.Count("DynamicContentManager::Work error, maybe some xml are corrupted", "ERROR"), 1);
        // Entries apply in list order until the bad one: the path before it stays applied and the
        // one after it is never reached.
        EXPECT_EQ(LSD::DynamicContentManager::GetSearchPaths().count("Before"), 1u);
        EXPECT_EQ(LSD::DynamicContentManager::GetSearchPaths().count("Bad"), 0u);
        EXPECT_EQ(LSD::DynamicContentManager::GetSearchPaths().count("After"), 0u);
    }
    // A bad file name stops the cycle before anything is fetched or applied.
    LSD::DynamicContentManager::Destroy();
    // File names are met while fetching, which runs over the whole list before any path applies.
    // That is why the path named First is not applied here, although it stands before the bad
    // entry, unlike in the loop above.
    ServeList("<path name=\"First\" kind=\"Early\"/>" + FileEntry("file", "../escape.bin", "x"));
    LogCapture log;
    RunCycle();
    EXPECT_EQ(log.Count("DynamicContentManager::Work error, maybe some xml are corrupted", "ERROR"), 1);
    EXPECT_EQ(LSD::DynamicContentManager::GetSearchPaths().count("Early"), 0u);
    // The cache is Product/DynamicContent, so this is where ../escape.bin would have landed.
    EXPECT_FALSE(fs::exists(temp.Join("Product/escape.bin")));
}

TEST_F(DynamicContentTest, AMismatchingDownloadIsNotKeptAndTheCycleGoesOn)
{
    Serve("wrong.bin", "not what the list says");
    Serve("right.bin", "right");
    // The list promises 16 bytes for wrong.bin and the server sends 22, so both size and digest
    // differ.
    ServeList(FileEntry("file", "wrong.bin", "the listed bytes") + FileEntry("file", "right.bin", "right") +
              "<path name=\"After\" kind=\"After\"/>");
    LogCapture log;
    RunCycle();
    EXPECT_EQ(log.Count("Dynamic content file wrong.bin does not match its size or digest, deleted", "ERROR"), 1);
    EXPECT_FALSE(fs::exists(CacheFile("wrong.bin")));
    EXPECT_EQ(temp.ReadFile("Product/DynamicContent/right.bin"), "right");
    // Unlike a bad name, a file that fails its check is dropped by itself and the entries behind
    // it still apply.
    EXPECT_EQ(LSD::DynamicContentManager::GetSearchPaths().count("After"), 1u);
    // Nothing half-written is left beside the cache either.
    EXPECT_TRUE(fs::is_empty(temp.Join("Product/DynamicContent.incoming")));
}

TEST_F(DynamicContentTest, OddListsAndVersionsEndQuietly)
{
    struct Case
    {
        const char* version;
        const char* list;
    };
    // In turn: a list cut off before its last bracket, with a negative length and a digest that is
    // not hex; a version file that is not XML; and empty names with a length beyond 32 bits beside
    // a texture without attributes.
    for (const Case& c : {Case{"<update><current state=\"v1\"/></update>", "<content><file name=\"x\" len=\"-4\" "
                                                                             "md5=\"zz\"/></content"},
                          Case{"not xml", "<content/>"},
                          Case{"<update><current state=\"v1\"/></update>",
                               "<content><file name=\"\" len=\"99999999999\" md5=\"\"/><texture/></content>"}}) {
        SCOPED_TRACE(c.list);
        LSD::DynamicContentManager::Destroy();
        server.Route("/dc/update.xml", LoopbackHttpServer::Body(c.version));
        Serve("main.xml", c.list);
        // The check lies inside RunCycle: the cycle has to finish by itself. What it applies or
        // logs is left open.
        RunCycle();
    }
}

TEST_F(DynamicContentTest, StopEndsTheWaitsPromptly)
{
    struct Case
    {
        std::string list;
        bool engine;
    };
    // The file never comes while the test runs: only the stop ends its wait.
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    server.Route("/dc/v1/never.bin", [this, answered](const GAFTest::RecordedRequest&,
                                                     Poco::Net::HTTPServerResponse& response) {
        // Two minutes, far longer than the test needs. A Stop that waited for the answer would
        // find the flag set at the check below.
        server.Sleep(120000);
        *answered = true;
        response.setContentLength(0);
        response.send();
    });
    // Each case holds the worker at a different wait: for a download, for an engine that has no
    // queue to post to, and for a version file without a state.
    for (const Case& c : {Case{FileEntry("file", "never.bin", "x"), true},
                          Case{"<path name=\"P\" kind=\"K\"/>", false},
                          Case{"", true}}) {
        engineReady = c.engine;
        LSD::DynamicContentManager::Destroy();
        // The last has no state: the worker waits for ever.
        server.Route("/dc/update.xml", LoopbackHttpServer::Body(c.list.empty() ? "<update><current/></update>"
                                                                                : "<update><current state=\"v1\"/></update>"));
        ServeList(c.list);
        LSD::DynamicContentManager* const manager = Start();
        // Gives the worker time to reach its wait; a Stop sent earlier would test only the start
        // of the cycle. The check that it has not finished confirms that it is held up.
        SYS::Thread::Sleep(300);
        EXPECT_FALSE(manager->IsFinished());
        manager->Stop();
        // Checked straight after Stop with no further waiting, so Stop may return only once the
        // worker has ended.
        EXPECT_TRUE(manager->IsFinished());
        EXPECT_FALSE(*answered) << "the stop waited for the download";
    }
}

TEST_F(DynamicContentTest, ARestartRunsTheCycleAgain)
{
    // An empty list is still a whole cycle: nothing to fetch or apply, and the worker finishes.
    ServeList("");
    RunCycle();
    LSD::DynamicContentManager* const manager = LSD::DynamicContentManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(server.CountFor("/dc/update.xml"), 1u);
    // The same object runs again. Its stop request must be gone by the time Restart returns, or
    // the new cycle would end at its first check.
    manager->Restart();
    EXPECT_FALSE(manager->IsStopRequested());
    ASSERT_TRUE(GAFTest::WaitUntil([manager] { return manager->IsFinished(); }));
    // The second request for the version file shows that the cycle starts from the beginning and
    // does not reuse the earlier state.
    EXPECT_EQ(server.CountFor("/dc/update.xml"), 2u);
    EXPECT_EQ(LSD::DynamicContentManager::GetInstance(), manager);
}

TEST_F(DynamicContentTest, TwoPathsOfAKindAreBothAddedAndOnlyTheLaterReapplied)
{
    ServeList("<path name=\"PhysA\" kind=\"Physics\"/><path name=\"PhysB\" kind=\"Physics\"/>");
    PHY::ElementDefSerializer* const physics = PHY::ElementDefSerializer::GetInstance();
    LogCapture log;
    RunCycle();
    const std::string a = fs::path(CacheFile("PhysA")).lexically_normal().string();
    const std::string b = fs::path(CacheFile("PhysB")).lexically_normal().string();
    const std::list<std::string> directories = physics->GetSearchDirectories();
    ASSERT_GE(directories.size(), 2u);
    // A new directory goes to the front of the search, so PhysB, which applied second, comes
    // before PhysA.
    EXPECT_EQ(directories.front(), b);
    EXPECT_EQ(*std::next(directories.begin()), a);
    EXPECT_EQ(log.Count("DynamicContentManager::AddSearchPath 'Physics'", "DEBUG"), 2);
    // The record holds one path for each kind, so PhysB has replaced PhysA there although both
    // remain search directories.
    EXPECT_EQ(LSD::DynamicContentManager::GetSearchPaths().at("Physics"), b);

    // A second start re-applies the recorded paths only.
    log.Clear();
    // Puts PhysA back in front. Otherwise PhysB would already be first and the check below could
    // not show that it was applied again.
    physics->AddSearchDirectory(a);
    LSD::DynamicContentManager::Create(server.Url("/dc/"), cache, std::string());
    // The recorded path is applied inside Create. Calls posted by the new worker cannot add to the
    // count, because the queue is not run here.
    EXPECT_EQ(log.Count("DynamicContentManager::AddSearchPath 'Physics'", "DEBUG"), 1);
    EXPECT_EQ(physics->GetSearchDirectories().front(), b);
    // The serializer is a singleton, so releasing it keeps these directories out of later tests.
    PHY::ElementDefSerializer::ReleaseInstance();
}

TEST_F(DynamicContentTest, PropertiesAndItemsReachTheScriptsOrOnlyLogTheirName)
{
    LuaPlus::LuaState* const state = LUA::CreateGlobalState();
    LogCapture log;
    // The script functions do not exist yet, so the call may only log its name. The stubs must
    // therefore be defined after this step.
    LSD::DynamicContentManager::AddDynamicProperties("props.txt");
    EXPECT_EQ(log.Count("DynamicContentManager::AddDynamicProperties", "DEBUG"), 1);
    EXPECT_EQ(log.Entries().size(), 1u) << log.Dump();

    // The stubs record what they are given: read collects the property files in order and items
    // keeps the path of the last item file.
    state->DoString("read = {} InventoryHelper = { Dictionary = { AddAtomicReadFile = function(p) read[#read + 1] = p end } }"
                    " Items = { AddItemsFromJson = function(p) items = p end }");
    ServeList("<addproperties name=\"Props/a.txt\"/><items name=\"items.json\"/>");
    RunCycle();
    EXPECT_EQ(state->GetGlobals()["read"][1].GetString(), fs::path(CacheFile("Props/a.txt")).lexically_normal().string());
    EXPECT_EQ(std::string(state->GetGlobals()["items"].GetString()),
              fs::path(CacheFile("items.json")).lexically_normal().string());
    ASSERT_EQ(LSD::DynamicContentManager::GetPropertyFiles().size(), 1u);
    // Replays the recorded property files without a new cycle, so the same path arrives a second
    // time as read[2].
    LSD::DynamicContentManager::ReapplyProperties();
    EXPECT_EQ(state->GetGlobals()["read"][2].GetString(), fs::path(CacheFile("Props/a.txt")).lexically_normal().string());
    LUA::DestroyGlobalState();
}

TEST(ContentListTest, SeedsStayInsideTheCache)
{
    TST::TempDir temp;
    const std::string corpus = std::string(LUMEN_TEST_DATA_DIR) + "/../../fuzz/corpus/ContentListFuzz";
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra brackets around the first iterator stop the line from being read as a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(LSDTest::RunContentList(text, temp.Join("run")));
        ++seeds;
    }
    // Without this count an empty corpus folder would let the test pass with nothing checked.
    EXPECT_GT(seeds, 0);
}

TEST(ContentListTest, DecisionsOverAFullList)
{
    TST::TempDir temp;
    const std::string cache = temp.MakeDir("DynamicContent");
    // One entry of each sort, in an order that matters: the file that will be refused stands
    // between the textures and the entries that post calls. The two textures carry one digest in
    // different case, and only the first lies under the preferred path.
    const std::string text =
        "<content><texture path=\"Models/Textures\" name=\"a.dds\" len=\"1\" md5=\"9DD4E461268C8034F5C8564E155C67A6\"/>"
        "<texture path=\"Models/LowTextures\" name=\"b.dds\" len=\"1\" md5=\"9dd4e461268c8034f5c8564e155c67a6\"/>"
        "<file name=\"bad.bin\" len=\"1\" md5=\"00000000000000000000000000000000\"/>"
        "<path name=\"Defs\" kind=\"ModelsDefinitions\"/><sublevels name=\"dyn.xml\" for=\"City\"/>"
        "<addproperties name=\"p.txt\"/><items name=\"i.json\"/></content>";
    const std::unique_ptr<XML::Document> document(XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size()));
    ASSERT_TRUE(document);
    LSDTest::ContentListStub site;
    LSD::DynamicContentList list(*document->GetRoot(), cache, "Models/Textures");
    // The stub needs the list before the first pass, since the passes call back into it.
    site.list = &list;
    LogCapture log;
    ASSERT_TRUE(list.FetchPass(site));
    // The texture b.dds is missing because a.dds lies under the preferred path. The limit covers
    // textures only, so bad.bin is still requested.
    EXPECT_EQ(site.fetched, (std::vector<std::string>{"Models/Textures/a.dds", "bad.bin"}));
    list.CleanUpPass();
    // The refused file is skipped: the entries after it still apply.
    ASSERT_TRUE(list.ApplyPass(site));
    EXPECT_EQ(log.Count("Dynamic content file bad.bin does not match its size or digest, deleted", "ERROR"), 1);
    // The path, the sublevels, the properties and the items each post one call, in list order.
    // Textures and plain files post none, so the property file is at index 2 and the items at 3.
    ASSERT_EQ(site.posted.size(), 4u);
    EXPECT_EQ(site.posted[0].operation, LSD::DynamicContentSite::Call::AddSearchPath);
    EXPECT_EQ(site.posted[0].first, "ModelsDefinitions");
    EXPECT_EQ(site.posted[1].first, "City");
    // The name from the list is turned into a path inside the cache before it is posted, so the
    // receiver needs no knowledge of the cache folder.
    EXPECT_EQ(site.posted[1].second, list.LocalPath("dyn.xml"));
    EXPECT_EQ(site.properties, (std::vector<std::string>{list.LocalPath("p.txt")}));
    EXPECT_EQ(site.posted[3].operation, LSD::DynamicContentSite::Call::AddItems);
}

TEST(ContentListTest, WithoutPreferredTexturesAllAreFetchedAndNoneAwaited)
{
    TST::TempDir temp;
    const std::string text = "<content><texture path=\"Models/LowTextures\" name=\"a.dds\" len=\"1\" md5=\"x\"/>"
                             "<texture path=\"Other\" name=\"b.dds\" len=\"1\" md5=\"x\"/>"
                             "<path name=\"After\" kind=\"Models\"/></content>";
    const std::unique_ptr<XML::Document> document(XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size()));
    ASSERT_TRUE(document);
    // Nothing ever arrives: a wait would end the pass as a stop.
    LSDTest::ContentListStub site;
    LSD::DynamicContentList list(*document->GetRoot(), temp.MakeDir("DynamicContent"), "Models/Textures");
    ASSERT_TRUE(list.FetchPass(site));
    // No texture lies under Models/Textures, so the preference rules nothing out and both are
    // requested.
    EXPECT_EQ(site.fetched, (std::vector<std::string>{"Models/LowTextures/a.dds", "Other/b.dds"}));
    // The pass reaches its end although neither texture has arrived, which shows that textures
    // outside the preferred path are not waited for.
    EXPECT_TRUE(list.ApplyPass(site));
    EXPECT_EQ(site.posted.size(), 1u);
}

TEST(ContentListTest, DigestAndLengthRules)
{
    const std::string x = "x";
    const auto* bytes = reinterpret_cast<const uint8_t*>(x.data());
    EXPECT_TRUE(LSD::DynamicContentList::MatchesDigest(bytes, 1, "9dd4e461268c8034f5c8564e155c67a6"));
    EXPECT_TRUE(LSD::DynamicContentList::MatchesDigest(bytes, 1, "9DD4E461268C8034F5C8564E155C67A6"));
    // One digit short of 32. The length is part of the check, so a digest that is merely a
    // matching beginning is refused.
    EXPECT_FALSE(LSD::DynamicContentList::MatchesDigest(bytes, 1, "9dd4e461268c8034f5c8564e155c67a"));
    // Other characters count as digit 0.
    EXPECT_TRUE(LSD::DynamicContentList::MatchesDigest(nullptr, 0, "d41d8cd98f0Zb204e9800998ecf8427e"));
    // The largest value of 32 bits is still accepted. One more gives 0, neither wrapped round nor
    // cut to the limit, and so do a sign, a leading space, trailing letters and an empty text.
    EXPECT_EQ(LSD::DynamicContentList::ParseLength("4294967295"), 4294967295u);
    for (const char* odd : {"4294967296", "-1", "12a", "", " 5"})
        EXPECT_EQ(LSD::DynamicContentList::ParseLength(odd), 0u) << odd;
}

} // namespace
