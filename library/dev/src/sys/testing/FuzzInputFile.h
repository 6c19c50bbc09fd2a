#pragma once

// Header only: fuzz builds link no test support.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace SYSTEST {

// A private folder under the temporary directory for one fuzz run, removed
// with what it holds when the run ends (libFuzzer leaves through exit()).
inline std::string MakeFuzzScratchDir(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        std::abort();
    static std::vector<std::string>* const folders = new std::vector<std::string>;
    if (folders->empty())
        std::atexit([] {
            for (const std::string& folder : *folders) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        });
    folders->push_back(pattern);
    return pattern;
}

// Loaders that read from paths get each fuzz input as one scratch file in a
// private temporary folder; logging is off and the disk is the data root.
class FuzzInputFile
{
public:
    // `name` is the scratch file's name, e.g. "input.curve".
    explicit FuzzInputFile(const std::string& name)
    {
        path = MakeFuzzScratchDir("lumen-fuzz") + "/" + name;
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }

    const std::string& Write(const uint8_t* data, std::size_t size) const
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || (size && std::fwrite(data, 1, size, file) != size))
            std::abort();
        std::fclose(file);
        return path;
    }

private:
    std::string path;
};

} // namespace SYSTEST
