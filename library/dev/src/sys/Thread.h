#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace boost { class thread; }

namespace SYS {

// Base of every worker thread: one operating-system thread running MainLoop
// inside a guard that logs escaping exceptions.
class Thread
{
public:
    Thread();
    explicit Thread(const std::string& name);
    // Detaches a thread that still runs (and logs it: its body would go on
    // with a destroyed object); derived classes join before.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread on Run; the object stays owned by this Thread.
    boost::thread* Start();
    // The new thread's entry.
    void Run();
    void Join();
    bool IsCurrentThread() const;
    // True from Start until the body has returned.
    bool IsRunning() const;
    const std::string& GetName() const { return name; }

    // The names of every thread started here whose body has not returned,
    // its owner destroyed or not ("(unnamed)" for one without a name).
    static std::vector<std::string> GetRunningThreadNames();

    static void Sleep(uint32_t milliseconds);
    // Windows-style priority (higher runs first), mapped onto the calling
    // thread's nice value; false when the system refuses it.
    static bool SetCurrentThreadPriority(int priority);

protected:
    virtual void MainLoop() = 0;

private:
    struct Record;

    std::unique_ptr<boost::thread> thread;
    std::shared_ptr<Record> record;
    std::string name;
    // Held while Start stores the thread object, so that the new thread sees it.
    std::mutex startMutex;
};

// Who stops which process-wide thread at exit, in this order: the loop
// first (its frames use everything below), the network before the downloads
// and loads it may have started, textures after the models that ask for them.
enum class ThreadOwnerRank
{
    kLoopHandler,
    kOnlineClient,
    kCoroutines,
    kFileDownloader,
    kTransferWatch,
    kModelManager,
    kTextureLoading,
    kTextureUpload,
    kSoundStreaming,
};

// An owner of threads that may live as long as the process (a singleton
// whose last reference is never given back) stops and joins them through
// its registration when StopThreadOwners runs. The registration ends with
// the object; the stop may run once, on any thread but the owner's own.
class ThreadOwnerRegistration
{
public:
    ThreadOwnerRegistration(ThreadOwnerRank rank, std::function<void()> stop);
    ~ThreadOwnerRegistration();
    ThreadOwnerRegistration(const ThreadOwnerRegistration&) = delete;
    ThreadOwnerRegistration& operator=(const ThreadOwnerRegistration&) = delete;

private:
    uint64_t id;
};

// Runs every registered stop, lowest rank first (in registration order
// within a rank), each once; owners registered meanwhile are stopped too.
// Called at the end of main, before static destruction: no thread may then
// reach objects the exit handlers free.
void StopThreadOwners();

// Gives the calling thread an alternate signal stack of its own, once, so
// that a crash handler still runs after a stack overflow; freed when the
// thread ends. A thread that already has one (a sanitizer's) keeps it.
void PrepareAlternateSignalStack();

// The calling thread's name as the system shows it (at most 15 bytes).
void SetCurrentThreadSystemName(const std::string& name);

} // namespace SYS
