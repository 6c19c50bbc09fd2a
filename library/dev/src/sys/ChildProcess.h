#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "library/dev/src/sys/GarbageCollector.h"

namespace SYS {

// A helper command started by scripts, and the replacement of the program by
// another executable.
class AbstractProcess
{
public:
    AbstractProcess() : exitCode(0) {}
    virtual ~AbstractProcess() = default;

    // Runs one command line through the command interpreter; false (and the
    // system error code as exit code) when it cannot be started.
    virtual bool Start(const std::string& commandLine) = 0;
    // Blocks until the child ends and keeps its exit code; at once without one.
    virtual void WaitTerminated() = 0;
    // True without a child or once it has ended (its exit code then kept).
    virtual bool IsTerminated() = 0;
    // These return only when the executable cannot be started.
    virtual void ReplaceCurrentProcess(const std::string& executablePath) = 0;
    virtual void ReplaceCurrentProcess(const std::string& executablePath, const std::string& arguments) = 0;
    virtual void RestartCurrentProcess() = 0;

    // The child's exit code, 128 + the signal number for a child killed by a
    // signal, or the system error code of a failed operation.
    int32_t GetExitCode() const { return exitCode; }

protected:
    int32_t exitCode;
};

// Children through posix_spawn. The collector finalises an unreachable object;
// a child still running then is left to run and reaped later.
class Win32Process : public GcObject, public AbstractProcess
{
public:
    // The interpreter is $COMSPEC, else "/bin/sh", given "-c" and the command
    // line; the child gets a session of its own, /dev/null as standard input
    // and output, and no other descriptor of the program.
    static const char* const DefaultInterpreter;
    static constexpr std::size_t MaxCommandText = 4095;

    Win32Process();
    ~Win32Process() override;
    Win32Process(const Win32Process&) = delete;
    Win32Process& operator=(const Win32Process&) = delete;

    bool Start(const std::string& commandLine) override;
    void WaitTerminated() override;
    bool IsTerminated() override;
    void ReplaceCurrentProcess(const std::string& executablePath) override;
    // The argument text is split into words as a shell would (blanks, quotes,
    // backslashes) but nothing in it is run or expanded.
    void ReplaceCurrentProcess(const std::string& executablePath, const std::string& arguments) override;
    // Back in the initial directory, the program again with its own arguments.
    void RestartCurrentProcess() override;

private:
    void Execute(const std::string& executablePath, const std::vector<std::string>& arguments);
    void ForgetChild();

    pid_t child;
};

} // namespace SYS
