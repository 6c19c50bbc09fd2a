// The bug tracker's pages come from the network.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "library/dev/src/qal/BugzillaHTTPSender.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    std::string title;
    if (QAL::BugzillaHTTPSender::FindPageTitle(page, title) && page.find(title) == std::string::npos)
        std::abort();
    try {
        QAL::BugzillaHTTPSender::ParseEntryNumber(page);
    } catch (const std::exception&) {
        // No digits, or too many: the sender reports it.
    }
    return 0;
}
