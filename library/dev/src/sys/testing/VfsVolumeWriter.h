#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SYSTEST {

// Builds virtual-file-system volumes for tests: entries keyed by the MD5 of
// the path as given (callers pass normalised paths), contents scrambled,
// index sorted by bucket and key, trailer with format version 3.
class VfsVolumeWriter
{
public:
    void AddFile(const std::string& path, const std::string& content);
    void AddDirectory(const std::string& path, uint32_t size = 0);
    // The "@SplitVFS@" file of a split volume: part number, then the ';'-separated prefixes.
    void AddSplitDescription(uint32_t part, const std::string& prefixes);

    std::string Build() const;
    // Builds and writes the volume; returns `path`.
    std::string WriteTo(const std::string& path) const;

    // The content as the volume stores it, for a file of that path.
    static std::string Scramble(const std::string& path, const std::string& content);

private:
    struct Item
    {
        std::string path;
        std::string content;
        bool directory;
        uint32_t directorySize;
    };
    std::vector<Item> items;
};

} // namespace SYSTEST
