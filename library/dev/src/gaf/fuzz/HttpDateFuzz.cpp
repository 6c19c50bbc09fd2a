// HTTP dates come from the servers' Last-Modified and Expires headers and
// from the cache's database.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <log4cxx/logger.h>

#include "library/dev/src/gaf/DownloadResult.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const boost::posix_time::ptime time = GAF::ParseHttpDate(text);
    if (!text.empty() && !time.is_not_a_date_time()) {
        // What was read is written back and reads the same.
        const std::string written = GAF::FormatHttpDate(time);
        if (GAF::ParseHttpDate(written) != time)
            std::abort();
    }
    GAF::DownloadResult result;
    result.SetExpires(text);
    result.SetLastModified(text);
    result.IsExpired();
    return 0;
}
