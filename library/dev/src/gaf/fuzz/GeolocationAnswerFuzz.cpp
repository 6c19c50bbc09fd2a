// The public-address service's answer: an XML document whose "ip" element is
// appended to the country service's URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/gaf/GeolocationInitializer.h"
#include "library/dev/src/xml/Parser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    if (!XML::Initialize())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string ip = GAF::GeolocationSingleton::ReadAddressAnswer(data, size);
    // Only the characters of an address literal may reach the URL.
    if (ip.find_first_not_of("0123456789abcdef.:") != std::string::npos)
        std::abort();
    GAF::GeolocationSingleton::ReadCountryAnswer(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
