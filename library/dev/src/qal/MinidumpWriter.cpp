#include "library/dev/src/qal/MinidumpWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#if LUMEN_HAVE_LIBBACKTRACE
#include <backtrace.h>
#endif

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/qal/ApplicationParameters.h"
#include "library/dev/src/qal/QalLog.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/StackTrace.h"
#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace QAL {

namespace {

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const std::size_t kPathCapacity = 4096;
// A handler stuck on a lock that a dead thread holds must not hang the process.
const unsigned kHandlerTimeLimitSeconds = 30;

std::atomic<bool> firstCrash{true};
std::atomic<CrashHook> processCrashHook{nullptr};
// The singleton's own accessor locks; the handler reads this instead.
std::atomic<MinidumpWriter*> currentWriter{nullptr};

// Filled whenever the writer is configured, so that the handler formats its
// paths without allocating.
char dumpDirectoryText[kPathCapacity];
char markerPathText[kPathCapacity];

void CopyPath(char* destination, const std::string& source)
{
    const std::size_t length = std::min(source.size(), kPathCapacity - 1);
    std::memcpy(destination, source.data(), length);
    destination[length] = '\0';
}

// Raw writes only: the crashing thread may hold the allocator's or a stream's lock.
struct RawFile
{
    int fd = -1;
    bool failed = false;
    int error = 0;

    void Write(const char* text, std::size_t length)
    {
        while (!failed && length > 0) {
            const ssize_t written = ::write(fd, text, length);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                failed = true;
                error = errno;
                return;
            }
            text += written;
            length -= static_cast<std::size_t>(written);
        }
    }
    void Write(const char* text) { Write(text, std::strlen(text)); }
};

void CreateDirectoriesRaw(const char* path)
{
    char partial[kPathCapacity];
    const std::size_t length = std::strlen(path);
    for (std::size_t i = 1; i <= length; ++i) {
        if (i == length || path[i] == '/') {
            std::memcpy(partial, path, i);
            partial[i] = '\0';
            ::mkdir(partial, 0755);
        }
    }
}

bool IsDebuggerAttached()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    ssize_t total = 0;
    ssize_t got;
    while (total < static_cast<ssize_t>(sizeof(buffer)) - 1 &&
           (got = ::read(fd, buffer + total, sizeof(buffer) - 1 - total)) > 0)
        total += got;
    ::close(fd);
    buffer[total > 0 ? total : 0] = '\0';
    const char* const tracer = std::strstr(buffer, "TracerPid:");
    if (!tracer)
        return false;
    const char* digits = tracer + std::strlen("TracerPid:");
    while (*digits == ' ' || *digits == '\t')
        ++digits;
    return *digits >= '1' && *digits <= '9';
}

const void* FaultAddressOfContext(void* context)
{
#if defined(__x86_64__)
    if (context)
        return reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
    (void)context;
#endif
    return nullptr;
}

void WriteRegisters(RawFile& file, void* context)
{
#if defined(__x86_64__)
    if (!context)
        return;
    static const struct { const char* name; int index; } kRegisters[] = {
        {"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
        {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
        {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
        {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}};
    const greg_t* const registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    file.Write("Registers:\n");
    char line[64];
    for (const auto& reg : kRegisters) {
        const int length = std::snprintf(line, sizeof(line), "  %-6s 0x%016llx\n", reg.name,
                                         static_cast<unsigned long long>(registers[reg.index]));
        file.Write(line, static_cast<std::size_t>(length));
    }
#else
    (void)file;
    (void)context;
#endif
}

void WriteEscaped(RawFile& file, const char* text)
{
    for (; *text; ++text) {
        switch (*text) {
        case '&': file.Write("&amp;"); break;
        case '<': file.Write("&lt;"); break;
        case '>': file.Write("&gt;"); break;
        default: file.Write(text, 1);
        }
    }
}

// The marker that lets the next start find the dump.
void WriteMarker(const char* dumpPath)
{
    RawFile marker;
    marker.fd = ::open(markerPathText, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (marker.fd < 0)
        return;
    marker.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<crash><minidump>");
    WriteEscaped(marker, dumpPath);
    marker.Write("</minidump></crash>\n");
    ::close(marker.fd);
}

void DumpStackTrace(const void* const* frames, unsigned count)
{
    SYS_LOG_FATAL(logger, "MinidumpWriter", "-- Crash call stack:");
    SYS::StackTrace trace;
    trace.SetFrames(frames, count);
    trace.LogMultiString(logger, log4cxx::Level::getFatal(), std::string());
    SYS_LOG_FATAL(logger, "MinidumpWriter", "-- End of crash call stack");
}

void WriteSourceLines(RawFile& file, void* const* frames, int count);

// The dump (and the marker) for a crash, with raw writes and stack buffers
// only; `message` receives the line to log. kHandled once the dump is saved.
int WriteDump(const ExceptionInformation& information, char (&message)[2 * kPathCapacity], void** frames,
              int& frameCount, int& first)
{
    int result = kContinueSearch;
    char path[kPathCapacity + 64];
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof(stamp), "%Y%m%dT%H%M%S", &local);
        CreateDirectoriesRaw(dumpDirectoryText);
        std::snprintf(path, sizeof(path), "%s/crash_%s.dmp", dumpDirectoryText, stamp);
    }
    frameCount = ::backtrace(frames, SYS::StackTrace::MaxFrames);
    // The frames from the faulting instruction on, without the handler's own.
    first = 0;
    const void* const faultAddress = FaultAddressOfContext(information.context);
    for (int i = 0; faultAddress && i < frameCount; ++i) {
        if (frames[i] == faultAddress) {
            first = i;
            break;
        }
    }
    frameCount -= first;

    RawFile dump;
    dump.fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (dump.fd < 0) {
        std::snprintf(message, sizeof(message), "Cannot create dump file %s.", path);
    } else {
        char line[256];
        std::snprintf(line, sizeof(line), "Signal %d (%s), code %d, address %p\n", information.signalNumber,
                      sigabbrev_np(information.signalNumber) ? sigabbrev_np(information.signalNumber) : "?",
                      information.signalInfo ? information.signalInfo->si_code : 0,
                      information.signalInfo ? information.signalInfo->si_addr : nullptr);
        dump.Write(line);
        std::snprintf(line, sizeof(line), "Process %d, thread %ld\n", static_cast<int>(::getpid()),
                      static_cast<long>(::gettid()));
        dump.Write(line);
        WriteRegisters(dump, information.context);
        dump.Write("Call stack:\n");
        if (!dump.failed)
            ::backtrace_symbols_fd(frames + first, frameCount, dump.fd);
        if (::fsync(dump.fd) != 0 && errno != EINVAL && !dump.failed) {
            dump.failed = true;
            dump.error = errno;
        }
        if (!dump.failed) {
            // Saved already: whatever the line tables do, the dump stands.
            RawFile lines{dump.fd, false, 0};
            WriteSourceLines(lines, frames + first, frameCount);
            ::fsync(dump.fd);
        }
        if (dump.failed) {
            std::snprintf(message, sizeof(message), "Cannot save dump file %s (%s).", path, strerrordesc_np(dump.error));
        } else {
            std::snprintf(message, sizeof(message),
                          "Saved dump file to %s.\nPlease contact the support team and join this file.", path);
            result = kHandled;
        }
        ::close(dump.fd);
        if (result == kHandled)
            WriteMarker(path);
    }

    return result;
}

void CrashSignalHandler(int signalNumber, siginfo_t* info, void* context)
{
    // A store to a page the incremental collector write-protected: its own.
    if (SYS::GarbageCollector::HandleCollectorFault(signalNumber, info, context))
        return;
    int result = kContinueSearch;
    MinidumpWriter* const writer = currentWriter.load();
    if (writer) {
        result = writer->HandleCrash(ExceptionInformation{signalNumber, info, context});
    } else if (dumpDirectoryText[0] && firstCrash.exchange(false)) {
        ::alarm(kHandlerTimeLimitSeconds);
        // Between two writers (a module switch releases one before the next
        // is made) the dump goes where the last one put them.
        void* frames[SYS::StackTrace::MaxFrames];
        int frameCount = 0;
        int first = 0;
        char message[2 * kPathCapacity];
        result = WriteDump(ExceptionInformation{signalNumber, info, context}, message, frames, frameCount, first);
        SYS_LOG_FATAL(logger, "MinidumpWriter", "%s", message);
    }
    if (result == kHandled)
        _exit(128 + signalNumber);
    // The system's handling: the signal comes again, without this handler,
    // once the handler returns.
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof(fallback));
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    ::raise(signalNumber);
}

#if LUMEN_HAVE_LIBBACKTRACE
// Made at install; the line tables themselves are read at the first crash.
backtrace_state* lineTables = nullptr;

void IgnoreLineTableError(void*, const char*, int)
{
}

struct SourceLines
{
    RawFile* file;
    int frame;
};

void StoreSymbolName(void* data, uintptr_t, const char* name, uintptr_t, uintptr_t)
{
    *static_cast<const char**>(data) = name;
}

// One line a source position (an inlined call gives several for a frame).
// Line tables without function names (clang's) leave the symbol table's.
int WriteSourceLine(void* data, uintptr_t pc, const char* fileName, int lineNumber, const char* function)
{
    SourceLines& out = *static_cast<SourceLines*>(data);
    if (!fileName)
        return 0;
    if (!function)
        backtrace_syminfo(lineTables, pc, &StoreSymbolName, &IgnoreLineTableError, &function);
    char line[1024];
    const int length = std::snprintf(line, sizeof(line), "  #%-3d %s:%d%s%s\n", out.frame, fileName, lineNumber,
                                     function ? " " : "", function ? function : "");
    out.file->Write(line, std::min(static_cast<std::size_t>(length), sizeof(line) - 1));
    return 0;
}
#endif

// Files and lines of the frames, after the rest of the dump is on disk: the
// line tables are read from the program's files now, which may fail.
void WriteSourceLines(RawFile& file, void* const* frames, int count)
{
#if LUMEN_HAVE_LIBBACKTRACE
    if (!lineTables || file.failed)
        return;
    file.Write("Source lines:\n");
    for (int i = 0; i < count; ++i) {
        SourceLines out{&file, i};
        // A return address points after its call: the call's line is one byte back.
        const uintptr_t pc = reinterpret_cast<uintptr_t>(frames[i]) - (i == 0 ? 0 : 1);
        backtrace_pcinfo(lineTables, pc, &WriteSourceLine, &IgnoreLineTableError, &out);
    }
#else
    (void)file;
    (void)frames;
    (void)count;
#endif
}

void InstallHandlers()
{
#if LUMEN_HAVE_LIBBACKTRACE
    lineTables = backtrace_create_state(nullptr, 1, &IgnoreLineTableError, nullptr);
#endif
    // The first backtrace loads the unwinder: not inside a crash.
    void* warm[2];
    ::backtrace(warm, 2);
    // Through the collector: incremental mode, enabled later by the game
    // engine, would otherwise put its own fault handler in front.
    for (const int signalNumber : kCrashSignals)
        SYS::GarbageCollector::InstallCrashHandler(signalNumber, &CrashSignalHandler);
}

} // namespace

void SetProcessCrashHook(CrashHook hook)
{
    processCrashHook = hook;
}

CrashHook GetProcessCrashHook()
{
    return processCrashHook.load();
}

MinidumpWriter::MinidumpWriter()
{
    static std::once_flag installed;
    std::call_once(installed, &InstallHandlers);
    PrepareThread();
    SetDumpDirectory(std::string());
    currentWriter = this;
}

MinidumpWriter::~MinidumpWriter()
{
    MinidumpWriter* expected = this;
    currentWriter.compare_exchange_strong(expected, nullptr);
}

void MinidumpWriter::PrepareThread()
{
    SYS::PrepareAlternateSignalStack();
}

MinidumpWriter* MinidumpWriter::GetCurrent()
{
    return currentWriter.load();
}

void MinidumpWriter::ResetFirstCrash()
{
    firstCrash = true;
}

void MinidumpWriter::SetDumpDirectory(const std::string& directory)
{
    dumpDirectory = directory;
    CopyPath(dumpDirectoryText, GetDumpDirectory());
    CopyPath(markerPathText, GetMarkerFilePath());
}

boost::signals2::connection MinidumpWriter::ConnectBeforeCrash(const std::function<void()>& function)
{
    return beforeCrash.connect(function);
}

std::string MinidumpWriter::GetDefaultDumpDirectory() const
{
    boost::filesystem::path directory(SYS::GetTempPath());
    const std::string application = ApplicationParameters::CurrentApplicationName();
    if (!application.empty())
        directory /= application;
    directory /= "CrashDumps";
    SYS::CreateDirectories(directory.generic_string());
    return directory.generic_string();
}

std::string MinidumpWriter::GetDumpDirectory() const
{
    std::string result;
    if (!dumpDirectory.empty()) {
        try {
            result = boost::filesystem::path(dumpDirectory).generic_string();
        } catch (const std::exception&) {
            result.clear();
        }
    }
    if (result.empty())
        return GetDefaultDumpDirectory();
    SYS::CreateDirectories(result);
    return result;
}

std::string MinidumpWriter::GetDumpFilePath() const
{
    const std::string directory = GetDumpDirectory();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%dT%H%M%S", &local);
    return directory + "/crash_" + stamp + ".dmp";
}

std::string MinidumpWriter::GetMarkerFilePath() const
{
    return GetDefaultDumpDirectory() + "/lastCrash.xml";
}

bool MinidumpWriter::HasCrashed() const
{
    // Throws on a file-system error: a calling script sees a Lua error.
    return boost::filesystem::exists(GetMarkerFilePath());
}

bool MinidumpWriter::ReadMarker(const void* data, std::size_t size, std::string& dumpPath)
{
    dumpPath.clear();
    // Also read before the XML component starts, or after it ended.
    if (!XML::Initialize())
        return false;
    XML::XMLDocument* const document = XML::XMLDocument::ParseBufferWithoutStylesheet(data, size);
    if (!document) {
        XML::Terminate();
        return false;
    }
    const XML::Element* const root = document->GetRoot();
    if (root && root->IsNamed("crash")) {
        if (const XML::Element* const minidump = root->FindChild("minidump"))
            dumpPath = minidump->GetText();
    }
    delete document;
    XML::Terminate();
    return true;
}

std::string MinidumpWriter::GetCrashFilename() const
{
    const std::string markerPath = GetMarkerFilePath();
    std::ifstream in(markerPath, std::ios::binary);
    std::string content;
    if (in)
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::string dumpPath;
    if (!in || !ReadMarker(content.data(), content.size(), dumpPath)) {
        SYS_LOG_ERROR(logger, "MinidumpWriter", "GetCrashFilename failed on file %s", markerPath.c_str());
        return std::string();
    }
    return dumpPath;
}

void MinidumpWriter::DeleteCrashFile()
{
    boost::filesystem::remove(GetMarkerFilePath());
}

int MinidumpWriter::HandleCrash(const ExceptionInformation& information)
{
    if (!firstCrash.exchange(false))
        return kContinueSearch;
    ::alarm(kHandlerTimeLimitSeconds);

    void* frames[SYS::StackTrace::MaxFrames];
    int frameCount = 0;
    int first = 0;
    char message[2 * kPathCapacity];
    const int result = WriteDump(information, message, frames, frameCount, first);

    SYS_LOG_FATAL(logger, "MinidumpWriter", "%s", message);
    beforeCrash();
    const bool debugged = IsDebuggerAttached();
    if (!debugged)
        DumpStackTrace(const_cast<const void* const*>(frames + first), static_cast<unsigned>(frameCount));
    if (debugged) {
        SYS_LOG_FATAL(logger, "MinidumpWriter", "Continuing in a debugger if available");
        ::alarm(0);
        return kContinueSearch;
    }
    if (exitOnCrash)
        SYS::FastExit(126);
    // No box can be shown from a crashing process here: the question is
    // logged and answered No.
    SYS_LOG_FATAL(logger, "MinidumpWriter", "%s\n\nOpen a debugger?", message);
    SYS_LOG_FATAL(logger, "MinidumpWriter", "Exiting");
    ::alarm(0);
    return result;
}

void MinidumpWriter::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    MinidumpWriter* const self = nullptr;
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("HasCrashed", self, &MinidumpWriter::HasCrashed);
    table.RegisterObjectDirect("GetCrashFilename", self, &MinidumpWriter::GetCrashFilename);
    table.RegisterObjectDirect("DeleteCrashFile", self, &MinidumpWriter::DeleteCrashFile);
}

} // namespace QAL
