// Replies files are written by hand for the probe and the tests: any text is
// either read into rows or refused with its file and line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/onlineframework/testing/ReplyTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    OnlineFramework::Testing::ReplyTable table;
    std::string error;
    if (!table.Read(text, "fuzz", error)) {
        if (error.rfind("fuzz:", 0) != 0 || !table.GetRows().empty())
            __builtin_trap();
        return 0;
    }
    int line = 0;
    for (const OnlineFramework::Testing::ReplyRow& row : table.GetRows()) {
        if (row.line <= line || row.serviceCode.size() != 3)
            __builtin_trap();
        line = row.line;
        JavaNET::Testing::BackEndRequest request;
        request.serviceCode = row.serviceCode;
        request.command = row.command;
        request.correlator = static_cast<std::uint32_t>(row.line);
        const JavaNET::Testing::BackEndAnswer answer = table.Answer(request);
        // A resend keeps its row.
        if (table.Answer(request).body != answer.body)
            __builtin_trap();
    }
    return 0;
}
