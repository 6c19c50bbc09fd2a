/*
 * Lets a test run code on a reactor's own thread by way of a zero-delay timer, and read that
 * thread's name. Destruction cancels what is pending, so the reactor must outlive the call object
 * unless Cancel came first.
 */
#pragma once

#include <functional>
#include <string>

#include <pthread.h>

#include <ace/Event_Handler.h>
#include <ace/Reactor.h>

namespace NETTEST {

inline std::string CurrentThreadName()
{
    // Linux limits a thread name to 15 characters and its terminator.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Runs a function as a reactor timer, at the reactor's next pass.
class ReactorCall : public ACE_Event_Handler
{
public:
    explicit ReactorCall(std::function<void()> function_)
        : function(std::move(function_))
    {
    }
    ~ReactorCall() override { Cancel(); }

    void Schedule(ACE_Reactor* reactor_)
    {
        reactor = reactor_;
        reactor->schedule_timer(this, nullptr, ACE_Time_Value::zero);
    }
    void Cancel()
    {
        if (reactor)
            reactor->cancel_timer(this);
        // Makes a second Cancel, such as the destructor's, do nothing.
        reactor = nullptr;
    }
    bool HasRun() const { return runs > 0; }
    int GetRuns() const { return runs; }

    int handle_timeout(const ACE_Time_Value&, const void*) override
    {
        ++runs;
        function();
        return 0;
    }

private:
    std::function<void()> function;
    ACE_Reactor* reactor = nullptr;
    int runs = 0;
};

} // namespace NETTEST
