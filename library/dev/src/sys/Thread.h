#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace boost { class thread; }

namespace SYS {

// Base of every worker thread: one operating-system thread running MainLoop
// inside a guard that logs escaping exceptions.
class Thread
{
public:
    Thread();
    explicit Thread(const std::string& name);
    // Detaches a thread that still runs; derived classes join before.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread on Run; the object stays owned by this Thread.
    boost::thread* Start();
    // The new thread's entry.
    void Run();
    void Join();
    bool IsCurrentThread() const;
    const std::string& GetName() const { return name; }

    static void Sleep(uint32_t milliseconds);
    // Windows-style priority (higher runs first), mapped onto the calling
    // thread's nice value; false when the system refuses it.
    static bool SetCurrentThreadPriority(int priority);

protected:
    virtual void MainLoop() = 0;

private:
    std::unique_ptr<boost::thread> thread;
    std::string name;
    // Held while Start stores the thread object, so that the new thread sees it.
    std::mutex startMutex;
};

// Gives the calling thread an alternate signal stack of its own, once, so
// that a crash handler still runs after a stack overflow; freed when the
// thread ends. A thread that already has one (a sanitizer's) keeps it.
void PrepareAlternateSignalStack();

// The calling thread's name as the system shows it (at most 15 bytes).
void SetCurrentThreadSystemName(const std::string& name);

} // namespace SYS
