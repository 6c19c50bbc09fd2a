// Notification and chat commands may arrive from any peer on the main
// interface: arbitrary bodies and session headers go as each of them
// through the receive path of a recording interface to bound clients.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <log4cxx/logger.h>

#include "library/dev/src/msg/chat/tests/support/NotifyChatInjection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        return true;
    }();
    (void)quiet;
    if (!CHATTEST::InjectIntoCommunity(data, size))
        std::abort();
    return 0;
}
