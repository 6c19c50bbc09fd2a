#pragma once

// Header only: fuzz builds have no test-support library.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "sys/DiskFileSystem.h"
#include "sys/MultiFileSystem.h"

namespace TST {

// Loaders that read from paths get each fuzz input as one scratch file in a
// private temporary folder; logging is off and the disk is the data root.
class FuzzInputFile
{
public:
    // `name` is the scratch file's name, e.g. "input.curve".
    explicit FuzzInputFile(const std::string& name)
    {
        char pattern[] = "/tmp/lumen-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        path = std::string(pattern) + "/" + name;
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

} // namespace TST
