// "lastCrash.xml" lies in the temporary directory, where anything may write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/qal/MinidumpWriter.h"
#include "library/dev/src/xml/Parser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    // Held for the run: each read would otherwise start and end the parser.
    XML::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string path = "unset";
    if (!QAL::MinidumpWriter::ReadMarker(data, size, path) && !path.empty())
        std::abort();
    return 0;
}
