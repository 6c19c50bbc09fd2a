// The ".bar" files of the loading screen lie in the temporary directory,
// where anything may have written them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/gaf/LoadingScreen.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    GAF::LoadingScreen::Times times;
    std::string error;
    if (!GAF::LoadingScreen::ReadReferenceTimes(in, times, error)) {
        if (!times.empty() || error.empty())
            std::abort();
        return 0;
    }
    // What was read is written and read back unchanged.
    std::ostringstream out;
    if (!GAF::LoadingScreen::WriteReferenceTimes(out, times, error))
        std::abort();
    std::istringstream again(out.str());
    GAF::LoadingScreen::Times reread;
    if (!GAF::LoadingScreen::ReadReferenceTimes(again, reread, error) || reread != times)
        std::abort();
    return 0;
}
