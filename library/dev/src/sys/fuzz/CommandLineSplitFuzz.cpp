// Command texts come from the [General] CommandLine value of configuration files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/sys/CommandLine.h"

namespace {

// The inverse of the splitter: every argument quoted by the same rules.
std::string Quote(const std::string& argument)
{
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = SYS::SplitWindowsCommandLine(text);
    std::string joined;
    for (const std::string& argument : arguments)
        joined += Quote(argument) + " ";
    if (SYS::SplitWindowsCommandLine(joined) != arguments)
        __builtin_trap();
    SYS::MapEnvironmentOption(text);
    return 0;
}
