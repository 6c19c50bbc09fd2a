// Configuration files are edited by hand and written by the launcher.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/OptionHandle.h"
#include "library/dev/src/sys/OptionParser.h"
#include "library/dev/src/sys/ValuelessKeysSkipped.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Integer reads of odd values log errors; the lines would only slow the run.
    SYS::Log::GetLogger("Quarrow.SYS")->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    {
        // The reading that skips keys without a value: it never refuses a
        // text the strict reading accepts, nor notes more than it counts.
        SYS::OptionSections strict;
        const bool accepted = SYS::ParseOptionText(text, text + size, strict).ok;
        SYS::ValuelessKeysSkipped skipped;
        SYS::OptionSections lenient;
        if ((accepted && !SYS::ParseOptionText(text, text + size, lenient).ok) ||
            skipped.GetNoted().size() > skipped.GetCount() ||
            skipped.GetNoted().size() > SYS::ValuelessKeysSkipped::kNamedLimit)
            __builtin_trap();
    }
    SYS_FileOptionHandle handle("fuzz.cfg");
    if (!SYS::ParseOptionText(text, text + size, handle.GetSections()).ok)
        return 0;

    std::set<std::string> sections;
    handle.ListSections(sections);
    for (const std::string& section : sections) {
        handle.SelectSection(section, false);
        std::set<std::string> keys;
        handle.ListKeys(keys);
        for (const std::string& key : keys) {
            char buffer[4096];
            for (unsigned type = 0; type <= 16; ++type)
                handle.Read(key, static_cast<SYS_Option_DataType>(type), buffer,
                            type == SYS_OPTION_TEXT ? sizeof buffer : (type >= 8 ? 16 : 1));
            if (!handle.Read(key, SYS_OPTION_TEXT, buffer, sizeof buffer))
                __builtin_trap();
            // Every value as written to a file reads back unchanged.
            const std::string value(buffer);
            const std::string line = "k = " + SYS::EscapeOptionValue(value) + "\r\n";
            SYS::OptionSections again;
            if (!SYS::ParseOptionText(line.data(), line.data() + line.size(), again).ok
                || std::string(again[""]["k"]) != value)
                __builtin_trap();
        }
    }
    return 0;
}
