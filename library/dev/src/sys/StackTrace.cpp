/*
 * Holds the addresses of a call stack and turns them into text on demand. Capture or SetFrames
 * fills the array, and LogMultiString and ToString pass each address through the resolver, which
 * the constructor sets to ResolveAddress. That takes module and function from backtrace_symbols,
 * and file and line from the line tables. Frames whose function text matches a filter expression
 * are shortened to a marker.
 */
#include "library/dev/src/sys/StackTrace.h"

// Files and lines come from the program's line tables, read by libbacktrace
// through Boost.Stacktrace's compiled back end.
#define BOOST_STACKTRACE_LINK
#define BOOST_STACKTRACE_USE_BACKTRACE
#include <boost/stacktrace/frame.hpp>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <vector>

#include "library/dev/src/sys/Regex.h"

namespace SYS {

namespace {

// Counts the closing zero, so a name or a formatted line keeps at most 4095 characters.
const std::size_t MaxText = 4096;
const char* const InvalidEntry = "Invalid Entry";
const char* const NoFunctionName = "(function-name not available)";
const char* const NoModuleName = "(module-name not available)";
const char* const NoFileName = "(filename not available)";

std::string Capped(std::string text)
{
    if (text.size() >= MaxText)
        text.resize(MaxText - 1);
    return text;
}

std::string FormatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatLine(const char* format, ...)
{
    char buffer[MaxText];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A line that is too long comes back cut, since vsnprintf still ends it with a zero; a
    // negative result alone means failure.
    return written < 0 ? std::string() : std::string(buffer);
}

// An expression that does not compile filters nothing: a broken filter must
// not cost the crash log.
std::unique_ptr<SYS::Regex> CompileFilter(const std::string& filter)
{
    // An empty expression would be found in every text and so filter every frame; null stands for
    // no filter.
    if (filter.empty())
        return nullptr;
    try {
        return std::make_unique<SYS::Regex>(filter);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool FilterFinds(const SYS::Regex* filter, const std::string& text)
{
    if (!filter)
        return false;
    // A search can throw when the pattern is too complex for the text; the frame is then written
    // unfiltered.
    try {
        return filter->Finds(text);
    } catch (const std::exception&) {
        return false;
    }
}

std::string LogFunctionText(const StackFrame& frame)
{
    if (!frame.undecoratedFullName.empty())
        return frame.undecoratedFullName;
    // The placeholder is chosen before undecoratedName is looked at, so a frame that has just that
    // name is logged as not available, while TextFunctionText would show it.
    if (frame.functionName.empty())
        return NoFunctionName;
    if (!frame.undecoratedName.empty())
        return frame.undecoratedName;
    return frame.functionName;
}

std::string TextFunctionText(const StackFrame& frame)
{
    std::string text = frame.functionName.empty() ? std::string(NoFunctionName) : frame.functionName;
    if (!frame.undecoratedName.empty())
        text = frame.undecoratedName;
    if (!frame.undecoratedFullName.empty())
        text = frame.undecoratedFullName;
    return text;
}

std::string Demangle(const std::string& symbol)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    // An empty result tells the caller that the symbol did not demangle, and the text functions
    // then fall back to the raw name.
    if (status != 0 || !demangled)
        return std::string();
    std::string result = Capped(demangled);
    // __cxa_demangle allocated this buffer with malloc, as it was given none, so free releases it
    // once the text is copied.
    std::free(demangled);
    return result;
}

// backtrace_symbols writes "module(symbol+0x1c) [0x4005d4]"; symbols of
// functions the module does not export are missing ("module(+0x1c)").
void ParseSymbolText(const std::string& text, StackFrame& frame)
{
    const std::string::size_type open = text.find('(');
    const std::string::size_type bracket = text.rfind(" [");
    // Without a parenthesis the module is all that comes before the address; with no bracket
    // either, substr takes the whole text.
    if (open == std::string::npos) {
        frame.moduleName = Capped(text.substr(0, bracket));
        return;
    }
    frame.moduleName = Capped(text.substr(0, open));
    const std::string::size_type close = text.find(')', open);
    const std::string inside = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    // "app(_Z3foov+0x1c) [0x4005d4]" gives the module "app" and the function "_Z3foov".
    // "app(+0x1c)" gives an empty function, which sends ResolveAddress to the line tables for a
    // name.
    frame.functionName = Capped(inside.substr(0, inside.find('+')));
}

} // namespace

StackTrace::StackTrace() : addresses(), count(0), resolver(&StackTrace::ResolveAddress) {}

// Must not be inlined: the count of dropped frames includes Capture's own, and without it one
// caller too many would vanish.
__attribute__((noinline)) void StackTrace::Capture(unsigned skip)
{
    // Room for the dropped frames as well, so skipping does not use up the MaxFrames to be kept.
    std::vector<void*> buffer(MaxFrames + skip + 1);
    const int captured = backtrace(buffer.data(), static_cast<int>(buffer.size()));
    const unsigned dropped = skip + 1;
    count = 0;
    // With skip 2, entries 0 to 2 are dropped and entry 3 is the first kept. A stack no deeper
    // than that leaves the trace empty.
    for (int i = static_cast<int>(dropped); i < captured && count < MaxFrames; ++i)
        addresses[count++] = buffer[i];
}

void StackTrace::SetFrames(const void* const* frames, unsigned frameCount)
{
    count = 0;
    // Frames beyond MaxFrames are left out. Null addresses are kept, and ResolveAddress makes them
    // invalid entries in the output.
    for (unsigned i = 0; i < frameCount && i < MaxFrames; ++i)
        addresses[count++] = frames[i];
}

StackFrame StackTrace::ResolveAddress(const void* address)
{
    StackFrame frame;
    frame.address = address;
    if (!address)
        return frame;
    void* const frames[1] = {const_cast<void*>(address)};
    // The array and its texts are one malloc block, so a single free releases both. Null means no
    // memory, and the names stay empty.
    if (char** symbols = backtrace_symbols(frames, 1)) {
        ParseSymbolText(symbols[0], frame);
        std::free(symbols);
    }
    if (!frame.functionName.empty()) {
        frame.undecoratedFullName = Demangle(frame.functionName);
        frame.undecoratedName = frame.undecoratedFullName;
    }
    try {
        // A return address is the instruction after the call: its line may
        // be the next one.
        const boost::stacktrace::frame located(static_cast<const char*>(address) - 1);
        const std::string file = located.source_file();
        if (!file.empty()) {
            frame.fileName = Capped(file);
            frame.lineNumber = static_cast<uint32_t>(located.source_line());
        }
        // functionName stays empty in this case; the name is still shown because both text
        // functions give undecoratedFullName precedence.
        if (frame.functionName.empty() && !file.empty()) {
            // Functions the module does not export are named by the line tables too.
            frame.undecoratedFullName = Capped(located.name());
            frame.undecoratedName = frame.undecoratedFullName;
        }
    } catch (const std::exception&) {
        // No line tables to read: the frame keeps what the symbols gave.
    }
    return frame;
}

void StackTrace::LogMultiString(const LoggerPtr& logger, const log4cxx::LevelPtr& level, const std::string& prefix,
                                const std::string& filter) const
{
    const std::unique_ptr<SYS::Regex> compiled = CompileFilter(filter);
    std::vector<std::string> lines;
    // An empty trace still writes one line, so the log shows that a trace was asked for.
    if (count == 0)
        lines.push_back(InvalidEntry);
    for (unsigned i = 0; i < count; ++i) {
        const StackFrame frame = resolver(addresses[i]);
        if (!frame.address) {
            lines.push_back(InvalidEntry);
            continue;
        }
        const std::string function = LogFunctionText(frame);
        // A filtered frame keeps its place in the list, but its line is the prefix and the
        // filter's own text.
        if (FilterFinds(compiled.get(), function))
            lines.push_back(FormatLine("%s%s", prefix.c_str(), filter.c_str()));
        else if (!frame.fileName.empty())
            lines.push_back(FormatLine("%s%s (%d): %s", prefix.c_str(), frame.fileName.c_str(),
                                       static_cast<int>(frame.lineNumber), function.c_str()));
        else
            lines.push_back(FormatLine("%s%p (module-name not available): (filename not available) : %s",
                                       prefix.c_str(), frame.address, function.c_str()));
    }

    if (!logger || !logger->isEnabledFor(level))
        return;
    // The line is passed as an argument, not as the format, because a percent sign in a path or
    // name would be read as a conversion.
    for (const std::string& line : lines)
        Log::LogFormatted(level, log4cxx::spi::LocationInfo("StackTrace", "StackTrace", __PRETTY_FUNCTION__, __LINE__),
                          logger, "%s", line.c_str());
}

// Builds the same list as one string, a newline after each frame. It differs from the log in that
// a frame without a file shows its module name, and a filtered one is a bare "-" without the
// prefix.
std::string StackTrace::ToString(const std::string& prefix, const std::string& filter) const
{
    const std::unique_ptr<SYS::Regex> compiled = CompileFilter(filter);
    std::string text;
    if (count == 0)
        text += "Invalid Entry\n";
    for (unsigned i = 0; i < count; ++i) {
        const StackFrame frame = resolver(addresses[i]);
        // The resolver reports an unusable frame by a null address; such a line carries no prefix.
        if (!frame.address) {
            text += "Invalid Entry\n";
            continue;
        }
        const std::string function = TextFunctionText(frame);
        if (FilterFinds(compiled.get(), function))
            text += "-\n";
        else if (!frame.fileName.empty())
            text += FormatLine("%s%s (%d): %s", prefix.c_str(), frame.fileName.c_str(),
                               static_cast<int>(frame.lineNumber), function.c_str()) + "\n";
        else
            text += FormatLine("%s%p (%s): %s: %s", prefix.c_str(), frame.address,
                               frame.moduleName.empty() ? NoModuleName : frame.moduleName.c_str(), NoFileName,
                               function.c_str()) + "\n";
    }
    return text;
}

} // namespace SYS
