#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class SYS_FileSystem;

namespace SYS {
class VirtualFileSystem;
}

namespace TST {

// A volume of the given files (normalised paths), written to `volumePath` and
// served as the default file system while the object lives: loaders that
// read through the file system find the files there and not on the disk.
class DefaultVolume
{
public:
    DefaultVolume(const std::string& volumePath, const std::vector<std::pair<std::string, std::string>>& files);
    ~DefaultVolume();
    DefaultVolume(const DefaultVolume&) = delete;
    DefaultVolume& operator=(const DefaultVolume&) = delete;

    bool IsOpen() const { return open; }

private:
    std::unique_ptr<SYS::VirtualFileSystem> volume;
    SYS_FileSystem* previous = nullptr;
    bool open = false;
};

} // namespace TST
