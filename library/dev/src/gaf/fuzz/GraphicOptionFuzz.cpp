// "DisplayOptions.xml" lies in the user's folder, where anything may have
// written it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "library/dev/src/gaf/GraphicOption.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/xml/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const SYSTEST::FuzzInputFile input("DisplayOptions.xml");
    static const bool xml = XML::Initialize();
    if (!xml)
        std::abort();
    GAF::GraphicOption options;
    options.LoadFromXML(input.Write(data, size));
    // Whatever was read, the version is the current one or none.
    if (options.GetVersion() != -1 && options.GetVersion() != GAF::GraphicOption::kCurrentVersion)
        std::abort();
    return 0;
}
