#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <ace/OS_NS_Thread.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Time_Value.h>

namespace NET {

class NetworkInterface;

// The pump of the loop thread: one pass of the process-wide reactor, then a
// tick of every registered interface.
class NetworkInterfaceManager
{
public:
    // Created on first use, kept to the end of the process.
    static NetworkInterfaceManager* GetInstance();
    virtual ~NetworkInterfaceManager();

    // An interface's constructor and destructor call these. Asked from the
    // reactor's thread during a pass (the pumping thread holds the lock and
    // waits), the change is applied when the pass returns.
    // An interface added is counted at once but ticked only once it is whole:
    // from the first pump on the thread that made it (its constructors have
    // returned by then), or once MarkComplete is called, for one made on
    // another thread.
    void AddInterface(NetworkInterface* networkInterface);
    void MarkComplete(NetworkInterface* networkInterface);
    void RemoveInterface(NetworkInterface* networkInterface);
    // The smallest inactivity time-out that fits 32 bits.
    void RecomputePeriod();

    // Waits at most half the period, or `bound` when smaller (a zero bound
    // polls), then ticks every interface; the reactor's result.
    int HandleEvents(const ACE_Time_Value& bound);

    ACE_Time_Value GetPeriod() const;
    // What HandleEvents would wait with this bound.
    ACE_Time_Value GetWaitFor(const ACE_Time_Value& bound) const;
    std::size_t CountInterfaces() const;

private:
    NetworkInterfaceManager();

    enum class ChangeKind { Add, Remove, Recompute };
    struct Change
    {
        ChangeKind kind;
        NetworkInterface* networkInterface;
        std::uint64_t inactivityTimeout;
        ACE_thread_t creator;
    };
    struct Registration
    {
        std::uint64_t number;
        ACE_thread_t creator;
        bool complete;
    };

    // True when the change was kept for the end of the pass in progress.
    bool DeferDuringPass(const Change& change);
    void Apply(const Change& change);
    void ApplyDeferredChanges();
    void RecomputePeriodLocked();
    void Register(const Change& change);

    // Recursive: a tick may create or destroy interfaces on the pumping thread.
    mutable ACE_Recursive_Thread_Mutex mutex;
    // Each with the number of its registration, so that a tick never reaches
    // an interface created at the address of one destroyed in the same walk.
    std::map<NetworkInterface*, Registration> interfaces;
    std::uint64_t registrations = 0;
    ACE_Time_Value period;

    // The pass in progress and the changes its thread asked for.
    std::mutex passMutex;
    bool passInProgress = false;
    ACE_thread_t passThread{};
    std::vector<Change> deferredChanges;
};

} // namespace NET
