#pragma once

#include <string>
#include <vector>

#include "library/dev/src/sys/GarbageCollector.h"

struct zip;

namespace SYS {

// A ZIP archive being written: bug-report attachments and crash logs.
class Zip
{
public:
    Zip();
    ~Zip();
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    // A new archive at `path` (an existing file is replaced); an archive still
    // open is closed first.
    void Open(const std::string& path);
    bool IsOpen() const;

    // Stores the file under its own name, without folders.
    bool AddFile(const std::string& sourcePath);
    bool AddFileAs(const std::string& sourcePath, const std::string& nameInArchive);

    // Writes the archive; the destructor does the same.
    void Close();

private:
    struct zip* archive;
    std::string archivePath;
    // The files' contents, which the archive reads when it is written.
    std::vector<ByteBuffer> contents;
};

} // namespace SYS
