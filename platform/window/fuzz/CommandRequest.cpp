// Requests on the command socket come from other programs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window/CommandChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string request(reinterpret_cast<const char*>(data), size);
    std::string command;
    if (WND::ParseCommandRequest(request, "System", command) && command.size() >= request.size())
        __builtin_trap();
    return 0;
}
