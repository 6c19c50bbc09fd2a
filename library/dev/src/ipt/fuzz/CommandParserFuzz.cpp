// Input-binding files ship with the data and may be edited by players.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/xml/Parser.h"

namespace {

// At namespace scope because the exit handler is a lambda without captures.
std::string filePath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    XML::Initialize();
    for (const char* name : {"Quarrow.SYS", "Quarrow.XML", "Quarrow.IPT"})
        SYS::Log::GetLogger(name)->setLevel(log4cxx::Level::getOff());
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    filePath = "/tmp/lumen-commands-fuzz-" + std::to_string(::getpid()) + ".xml";
    std::atexit([] { std::remove(filePath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Opening with "wb" cuts off the previous input, so a shorter one leaves no old tail. If the
    // file cannot be opened, the input is skipped.
    FILE* const file = std::fopen(filePath.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // A new parser per input, so no categories carry over.
    IPT::CommandParser parser;
    parser.LoadFile(filePath);
    // Requested whatever the input defines, so a name missing from the file is tried too.
    std::unique_ptr<IPT::CommandCategory> category(parser.CreateCategory("COMMON"));
    category->Update();
    for (const std::string& name : parser.GetCategoryNames()) {
        std::unique_ptr<IPT::CommandCategory> named(parser.CreateCategory(name));
        named->Update();
    }
    return 0;
}
