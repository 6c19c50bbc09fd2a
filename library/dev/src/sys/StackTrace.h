#pragma once

#include <cstdint>
#include <string>

#include <log4cxx/level.h>

#include "library/dev/src/sys/Log.h"

namespace SYS {

// One frame as the call-stack resolver gives it; texts hold at most 4096 bytes.
struct StackFrame
{
    const void* address = nullptr;
    std::string functionName;        // the symbol as the module exports it
    std::string undecoratedName;
    std::string undecoratedFullName;
    uint32_t lineNumber = 0;
    std::string fileName;
    std::string moduleName;
};

// A captured call stack (return addresses) and its text for crash logs.
class StackTrace
{
public:
    static constexpr unsigned MaxFrames = 64;
    using Resolver = StackFrame (*)(const void* address);

    StackTrace();

    // The calling thread's stack without Capture itself and the `skip` frames
    // above it; at most MaxFrames.
    void Capture(unsigned skip = 0);
    // Frames captured elsewhere (a crash context); at most MaxFrames are kept.
    void SetFrames(const void* const* addresses, unsigned count);
    uint8_t GetCount() const { return count; }
    const void* GetAddress(unsigned index) const { return index < count ? addresses[index] : nullptr; }

    // The symbol resolver of the platform (dynamic symbols, demangled) unless
    // another one is given.
    void SetResolver(Resolver resolver) { this->resolver = resolver; }
    static StackFrame ResolveAddress(const void* address);

    // One line a frame, each logged with "%s" on `logger` when `level` is
    // enabled. A frame whose function text the `filter` expression finds is
    // shown as the expression itself; an empty filter filters nothing.
    // Not reentrant: the crash handler calls it once, on the crashing thread.
    void LogMultiString(const LoggerPtr& logger, const log4cxx::LevelPtr& level, const std::string& prefix,
                        const std::string& filter = std::string()) const;
    // The same frames as one text, each line ended by "\n".
    std::string ToString(const std::string& prefix, const std::string& filter = std::string()) const;

private:
    const void* addresses[MaxFrames];
    uint8_t count;
    Resolver resolver;
};

} // namespace SYS
