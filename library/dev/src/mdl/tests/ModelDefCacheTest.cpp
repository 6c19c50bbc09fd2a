/*
 * Runs model definition loading by name end to end: a manager, its cache and a loading thread read
 * small model files from a temporary directory. Where a test needs a load in progress, it installs
 * a LoadGate as the thread's load hook, which stops the thread inside one named load until
 * released. The hook goes in before the models are created; the test then waits for the gate if
 * the load must have begun, looks at the queue, releases the gate and settles before checking
 * results. Models are raw pointers that the test deletes itself, and the reference count of a
 * definition follows those deletions.
 */
#include "library/dev/src/mdl/ModelDefCache.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/mdl/tests/support/ModelFixture.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/ManualClock.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

SYS::Symbol Sym(const char* text)
{
    return SYS::Symbol::FromCString(text);
}

// Holds the loading thread inside the load of one name until released, and
// records the order of the loads.
class LoadGate
{
public:
    // Only a load of this name blocks. Other names are recorded and go straight through.
    explicit LoadGate(const std::string& held) : held(held) {}

    // Runs on the thread that loads. The name is recorded before the comparison, so Order already
    // shows the held load while it is still blocked.
    void operator()(const SYS::Symbol& name)
    {
        std::unique_lock<std::mutex> lock(mutex);
        order.push_back(name.ToString());
        if (name.ToString() != held)
            return;
        entered = true;
        // The hook and WaitEntered share one condition variable, so everybody is woken and each
        // predicate checks its own flag.
        changed.notify_all();
        // Waiting gives up the mutex, which lets the test thread call WaitEntered, Order and
        // Release meanwhile. If Release came before the load was entered, the predicate is already
        // true and the load does not stop at all.
        changed.wait(lock, [this] { return released; });
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns at once if the load was entered earlier, because the flag stays set. It blocks
        // for good if the held name is never loaded.
        changed.wait(lock, [this] { return entered; });
    }
    void Release()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The flag is not reset, so a gate opens once and later loads of the held name pass.
        released = true;
        changed.notify_all();
    }
    std::vector<std::string> Order()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // A copy made under the mutex, since the loading thread may still be appending.
        return order;
    }

private:
    std::string held;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::vector<std::string> order;
};

// Gives each test a manager of its own over a directory with bin/a.mdx, bin/b.mdx and bin/c.mdx.
// Any other name stands for a missing definition.
class ModelDefCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default file system is shared by the whole process, so the previous one is kept and
        // put back in TearDown.
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        root.MakeDir("bin");
        for (const char* name : {"a", "b", "c"})
            ASSERT_TRUE(TST::WriteNamedModel(root.Join(std::string("bin/") + name + ".mdx"), name));
        manager = MDL::ModelManager::GetInstance();
        manager->SetSearchPath(SYS::Uri(root.Path()));
    }
    void TearDown() override
    {
        // The hook refers to a gate that was local to the test body and no longer exists here, so
        // it is dropped before the manager is released.
        manager->GetLoadingThread().SetLoadHook(nullptr);
        MDL::ModelManager::ReleaseInstance();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault);
    }

    // Waits until the thread has handed back every request.
    void Settle() { manager->ProcessAllModelsToLoad(); }

    const TST::NullDisplay display;
    const TST::TempDir root;
    TST::LogCapture log;
    SYS_FileSystem* previousDefault = nullptr;
    MDL::ModelManager* manager = nullptr;
};

} // namespace

TEST_F(ModelDefCacheTest, TwoLoadsOfOneNameMakeOneRequestAndShareTheDefinition)
{
    // Holding the load of a keeps its request unfinished, so the second CreateModel has to join it
    // instead of finding a loaded definition.
    LoadGate gate("a");
    manager->GetLoadingThread().SetLoadHook(std::ref(gate));
    MDL::Model* const first = manager->CreateModel("a");
    MDL::Model* const second = manager->CreateModel("a");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(manager->GetCache().GetRequestCount(), 1u);
    gate.Release();
    Settle();
    EXPECT_EQ(gate.Order(), std::vector<std::string>{"a"});
    ASSERT_TRUE(first->HasModelDef());
    EXPECT_EQ(first->GetModelDef(), second->GetModelDef());
    // One reference for each of the two models; the cache adds none of its own.
    EXPECT_EQ(first->GetModelDef()->GetReferenceCount(), 2);
    EXPECT_TRUE(first->IsModelDef("a"));
    // A name already loaded is handed out at once, without waiting.
    MDL::Model* const third = new MDL::Model(Sym("a"));
    EXPECT_TRUE(manager->GetCache().LoadModelNow(third, Sym("a")));
    EXPECT_EQ(third->GetModelDef(), first->GetModelDef());
    delete first;
    delete second;
    delete third;
}

TEST_F(ModelDefCacheTest, LoadModelNowMovesAPendingRequestToTheFront)
{
    // With a held, b and c queue up as [b, c]. Asking for c at once must turn that into [c, b], so
    // the loads run in the order a, c, b.
    LoadGate gate("a");
    manager->GetLoadingThread().SetLoadHook(std::ref(gate));
    MDL::Model* const a = manager->CreateModel("a");
    // Once its load is entered, a no longer counts as pending. Without this wait it could still
    // show up in the list checked below.
    gate.WaitEntered();
    MDL::Model* const b = manager->CreateModel("b");
    MDL::Model* const c = manager->CreateModel("c");
    ASSERT_EQ(manager->GetCache().GetPendingNames(), (std::vector<SYS::Symbol>{Sym("b"), Sym("c")}));

    // The wait below blocks this thread: another one checks the queue, then
    // lets the held load finish.
    std::vector<SYS::Symbol> queuedDuringWait;
    std::thread watcher([&] {
        // The emptiness test comes first because front on an empty vector is undefined. While a is
        // held the thread takes nothing else from the queue.
        while (manager->GetCache().GetPendingNames().empty() ||
               manager->GetCache().GetPendingNames().front() != Sym("c"))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        queuedDuringWait = manager->GetCache().GetPendingNames();
        gate.Release();
    });
    MDL::Model* const now = new MDL::Model(Sym("c"));
    EXPECT_TRUE(manager->GetCache().LoadModelNow(now, Sym("c")));
    // The join makes the vector written by the watcher readable here without a lock.
    watcher.join();
    EXPECT_EQ(queuedDuringWait, (std::vector<SYS::Symbol>{Sym("c"), Sym("b")}));
    EXPECT_TRUE(now->HasModelDef());
    // This model was merely queued, but it shares the request for c and is served by the same
    // load.
    EXPECT_TRUE(c->HasModelDef());
    // LoadModelNow waits for c alone, so b may still be unread at this point.
    Settle();
    EXPECT_EQ(gate.Order(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(a->HasModelDef() && b->HasModelDef());
    for (MDL::Model* const model : {a, b, c, now})
        delete model;
}

TEST_F(ModelDefCacheTest, UnusedDefinitionsUnloadAtThePeriodicPassOnly)
{
    TST::ManualClock clock(1000.0);
    manager->SetClock(&clock);
    // With synchronous loading CreateModel returns with the definition already set, so this test
    // needs no Settle.
    manager->SetSynchronousLoading(true);
    MDL::Model* const model = manager->CreateModel("a");
    ASSERT_TRUE(model && model->HasModelDef());
    MDL::Model* const kept = manager->CreateModel("b");
    delete model;
    // Deleting the last user makes the definition unloadable but does not remove it; that is left
    // to a later pass.
    EXPECT_EQ(manager->GetCache().GetUnloadableCount(), 1u);

    // One unit short of the period of 30000, so this update leaves a alone. The next one, at
    // exactly 30000, unloads it, while b stays because kept still uses it.
    clock.Set(1000.0 + 29999.0);
    manager->UpdateUnloading();
    EXPECT_TRUE(manager->GetCache().HasRequest(Sym("a")));
    clock.Set(1000.0 + 30000.0);
    manager->UpdateUnloading();
    EXPECT_FALSE(manager->GetCache().HasRequest(Sym("a")));
    EXPECT_TRUE(manager->GetCache().HasRequest(Sym("b")));

    // Taken again before the pass: it stays.
    delete kept;
    EXPECT_EQ(manager->GetCache().GetUnloadableCount(), 1u);
    MDL::Model* const retaken = manager->CreateModel("b");
    EXPECT_EQ(manager->GetCache().GetUnloadableCount(), 0u);
    // The last pass ran at 31000, so at 61000 another one is due and b survives only because it
    // was taken again.
    clock.Set(1000.0 + 60000.0);
    manager->UpdateUnloading();
    EXPECT_TRUE(manager->GetCache().HasRequest(Sym("b")));
    EXPECT_EQ(retaken->GetModelDef()->GetReferenceCount(), 1);

    // With unloading switched off nothing goes.
    delete retaken;
    manager->SetNoUnloading(true);
    // This is 60000 after the previous pass, so a pass would be due and only the switch keeps the
    // unused b.
    clock.Set(1000.0 + 120000.0);
    manager->UpdateUnloading();
    EXPECT_TRUE(manager->GetCache().HasRequest(Sym("b")));
    // The clock is local to this test while the manager lives on until TearDown, so it is detached
    // first.
    manager->SetClock(nullptr);
}

TEST_F(ModelDefCacheTest, ProcessAllModelsToLoadLogsItsDurationEvenWithNothingQueued)
{
    manager->ProcessAllModelsToLoad();
    int timings = 0;
    // Searching backwards from position 0 tests for the prefix alone. The prefix has 28 characters
    // and the unit 2, so a length above 30 means that something stands between them.
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.message.rfind("ProcessAllModelsToLoad took ", 0) == 0 && entry.message.size() > 30 &&
            entry.message.substr(entry.message.size() - 2) == "ms" && entry.level == "INFO" &&
            entry.logger == "Quarrow.MDL")
            ++timings;
    EXPECT_EQ(timings, 1) << log.Dump();
}

TEST_F(ModelDefCacheTest, MissingDefinitionFailsItsModelsAndLaterRequests)
{
    struct Notifier : MDL::ModelDefLoadedNotifier
    {
        explicit Notifier(std::vector<bool>& calls) : calls(calls) {}
        bool OnModelDefLoaded(MDL::Model* model) override
        {
            // Records whether a model was passed. A failed load passes null, which gives the
            // single false expected below.
            calls.push_back(model != nullptr);
            return true;
        }
        std::vector<bool>& calls;
    };
    std::vector<bool> calls;
    MDL::Model* const model = manager->CreateModel("nowhere");
    ASSERT_NE(model, nullptr);
    model->SetLoadedNotifier(new Notifier(calls));
    Settle();
    EXPECT_EQ(calls, std::vector<bool>{false});
    EXPECT_FALSE(model->HasModelDef());
    EXPECT_TRUE(log.Contains("Unable to load ModelDef nowhere", "ERROR", "Quarrow.MDL"));
    // The first request returned a model because the failure was not known yet. Now it is
    // remembered, and the name yields null at once.
    EXPECT_EQ(manager->CreateModel("nowhere"), nullptr);
    delete model;
}

TEST_F(ModelDefCacheTest, AModelDeletedWhileItsRequestIsPendingIsForgotten)
{
    LoadGate gate("a");
    manager->GetLoadingThread().SetLoadHook(std::ref(gate));
    MDL::Model* const gone = manager->CreateModel("a");
    MDL::Model* const stays = manager->CreateModel("a");
    delete gone;
    gate.Release();
    Settle();
    EXPECT_TRUE(stays->HasModelDef());
    // Two models asked, but a count of 1 shows that no reference was taken for the deleted one.
    EXPECT_EQ(stays->GetModelDef()->GetReferenceCount(), 1);
    delete stays;
}

// The cache goes away while the thread is in the middle of reading one of
// its requests: the request is neither handed out nor freed under the
// thread, and what it read is freed once the read ends.
TEST_F(ModelDefCacheTest, DeletingTheCacheDuringALoadNeitherCrashesNorReportsIt)
{
    // Thread and cache are put together by hand here, because the cache has to be deleted while
    // the thread is still running.
    MDL::ModelLoadingThread thread;
    MDL::ModelDefCache* const cache = new MDL::ModelDefCache;
    thread.SetCache(cache);
    thread.AddSearchPath(SYS::Uri(root.Path()));
    LoadGate gate("b");
    thread.SetLoadHook(std::ref(gate));
    thread.Start();
    MDL::Model* const model = new MDL::Model(Sym("b"));
    // Taken before the request, so whatever the read leaves behind shows up as a difference.
    const std::size_t itemsBefore = MDL::ArchiveItem::GetLiveCount();
    EXPECT_TRUE(cache->LoadModel(model, Sym("b")));
    gate.WaitEntered();
    delete cache;
    gate.Release();
    // The thread is stopped before the gate it refers to goes out of scope. The count below also
    // relies on the read having ended by the time this returns.
    thread.WantStopModelLoading();
    EXPECT_FALSE(model->HasModelDef());
    EXPECT_EQ(MDL::ArchiveItem::GetLiveCount(), itemsBefore);
    delete model;
}

// Flushing while a request is read leaves it to the thread, and waiting for
// everything does not return while it is still being read.
TEST_F(ModelDefCacheTest, AFlushDuringALoadLeavesTheReadToTheThread)
{
    LoadGate gate("c");
    manager->GetLoadingThread().SetLoadHook(std::ref(gate));
    MDL::Model* const model = manager->CreateModel("c");
    gate.WaitEntered();
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        // The pause gives the main thread time to block. The flag is set before the release, so a
        // call that returned early would still find it false.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        waited = true;
        gate.Release();
    });
    // Returns only once the held read has come back.
    manager->GetCache().ProcessAllModelsToLoad();
    EXPECT_TRUE(waited);
    waiter.join();
    EXPECT_TRUE(model->HasModelDef());
    delete model;

    // The first gate stays open after its release, so holding another load takes a new one.
    LoadGate second("a");
    manager->GetLoadingThread().SetLoadHook(std::ref(second));
    MDL::Model* const held = manager->CreateModel("a");
    second.WaitEntered();
    manager->GetCache().Flush();
    // The request leaves the cache at once, although the thread is still inside its load.
    EXPECT_FALSE(manager->GetCache().HasRequest(Sym("a")));
    second.Release();
    manager->StopAndFlush();
    // The read was allowed to finish, yet its result is not handed to the model because the
    // request had been flushed.
    EXPECT_FALSE(held->HasModelDef());
    delete held;
}

TEST_F(ModelDefCacheTest, AnimationFilesAreLookedForUnderBin)
{
    // The content is no real animation, since the test is about the file being found. The name a
    // has a model file but no animation file, so it is not found.
    root.WriteFile("bin/wave.ani", "anything");
    EXPECT_TRUE(manager->HasAnimationFile("wave"));
    EXPECT_FALSE(manager->HasAnimationFile("a"));
    // A search path that does not exist is refused.
    manager->AddSearchPath(SYS::Uri(root.Join("missing")));
    EXPECT_EQ(manager->GetSearchPaths().size(), 1u);
    EXPECT_TRUE(log.Contains("Model SearchPath does not exist : " + root.Join("missing"), "ERROR", "Quarrow.MDL"));
    // A definition asked for by name loads through a model of its own.
    MDL::ModelDef* const definition = manager->GetModelDef(Sym("c"));
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->GetKey(), Sym("c"));
    EXPECT_EQ(manager->GetModelDef(Sym("nowhere")), nullptr);
}
