#pragma once

#include <atomic>
#include <functional>
#include <string>

#include <boost/signals2/signal.hpp>
#include <signal.h>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/sys/Singleton.h"

namespace LuaPlus {
class LuaObject;
}

namespace QAL {

// What the platform tells about a crash: the signal, its details and the
// faulting thread's context (a ucontext_t).
struct ExceptionInformation
{
    int signalNumber = 0;
    const siginfo_t* signalInfo = nullptr;
    void* context = nullptr;
};

// Filter results: the process ends without the system's handling, or the
// system's default handling (core dump, an attached debugger) follows.
enum FilterResult { kContinueSearch = 0, kHandled = 1 };

using CrashHook = int (*)(const ExceptionInformation&);
// The crash entry point the program entry's guarded start calls; null while
// no crash handler exists.
void SetProcessCrashHook(CrashHook hook);
CrashHook GetProcessCrashHook();

// The crash handler. Its creation installs handlers for SIGSEGV, SIGBUS,
// SIGILL, SIGFPE and SIGABRT that run on an alternate stack; they stay for
// the rest of the process, in front of the incremental collector's own
// fault handler, to which they pass its write-protection faults. The dump is a text file (signal, registers,
// native stack) since the platform has no minidump writer.
class MinidumpWriter : public SYS::Singleton<MinidumpWriter>, public virtual LuaPlus::Bound
{
public:
    using BeforeCrashSignal = boost::signals2::signal<void()>;

    MinidumpWriter();
    ~MinidumpWriter() override;

    void SetDumpDirectory(const std::string& directory);
    void SetExitOnCrash(bool value) { exitOnCrash = value; }
    bool IsExitOnCrash() const { return exitOnCrash; }
    boost::signals2::connection ConnectBeforeCrash(const std::function<void()>& function);

    int HandleCrash(const ExceptionInformation& information);

    std::string GetDefaultDumpDirectory() const;
    std::string GetDumpDirectory() const;
    std::string GetDumpFilePath() const;
    std::string GetMarkerFilePath() const;
    bool HasCrashed() const;
    std::string GetCrashFilename() const;
    void DeleteCrashFile();

    void RegisterLuaMethods(LuaPlus::LuaObject& table);

    // The dump path of a marker text; false when it is no well-formed XML.
    // A root other than "crash" or no "minidump" child gives an empty path.
    static bool ReadMarker(const void* data, std::size_t size, std::string& dumpPath);
    // The live writer without taking the singleton's lock (crash paths).
    static MinidumpWriter* GetCurrent();
    // Gives an alternate signal stack to the calling thread, once.
    static void PrepareThread();
    // Tests only: the next crash is handled again.
    static void ResetFirstCrash();

private:
    BeforeCrashSignal beforeCrash;
    bool exitOnCrash = false;
    std::string dumpDirectory;
};

} // namespace QAL
