// Configuration files and their include trees: the bytes are cut at each
// "\x01" into files "/p/0.cfg", "/p/1.cfg", ...; the lookup starts at the first.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "launcher/src/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::map<std::string, std::string> files;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (int index = 0; start <= bytes.size(); ++index) {
        const std::size_t cut = bytes.find('\x01', start);
        files["/p/" + std::to_string(index) + ".cfg"] =
            bytes.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (cut == std::string::npos)
            break;
        start = cut + 1;
    }
    const Launcher::ProfileReader reader = Launcher::MemoryProfileReader(files);
    const std::string value = Launcher::ReadProfileString("Server", "LauncherURL", "/p/0.cfg", reader);
    if (value.size() > 259)
        __builtin_trap();
    Launcher::ProfileFile file;
    file.Parse(files["/p/0.cfg"]);
    file.Set("Settings", "LastServer", "x");
    Launcher::ProfileFile again;
    again.Parse(file.ToText());
    std::string saved;
    if (!again.Get("Settings", "LastServer", saved))
        __builtin_trap();
    return 0;
}
