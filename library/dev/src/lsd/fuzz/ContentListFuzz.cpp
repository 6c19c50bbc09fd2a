// The content list ("main.xml") comes from the update server: whatever its
// text, the decisions of what to fetch, keep, delete and post stay inside
// the cache folder and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/lsd/tests/support/ContentListStub.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        return XML::Initialize();
    }();
    static const std::string folder = SYSTEST::MakeFuzzScratchDir("contentlist");
    if (!ready)
        std::abort();
    if (!LSDTest::RunContentList(std::string(reinterpret_cast<const char*>(data), size), folder))
        std::abort();
    return 0;
}
