// Address templates come from the launch and update servers: any template
// with a few arguments must expand.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/src/MessageTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte: how many arguments (0 to 7).
    const std::size_t count = data[0] % 8;
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < count; ++i)
        arguments.push_back(i % 2 ? std::to_string(static_cast<int>(i) * 1000 - 3) : "arg" + std::to_string(i));
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string expanded = Launcher::FormatMessageTemplate(Launcher::ToMessageTemplate(text), arguments);
    // Each insertion is at most the longest argument or a number.
    if (expanded.size() > text.size() * 32 + 64)
        __builtin_trap();
    return 0;
}
