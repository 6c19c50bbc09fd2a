#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/sys/MemFile.h"

namespace SYS {

class ReadOnlyMapping;

// A disk file mapped read-only into memory; a zero-length file opens as an
// empty file (size 0, no data).
class ReadOnlyMemFile : public SYS_MemFile
{
public:
    ReadOnlyMemFile();
    ~ReadOnlyMemFile() override;

    // Maps `size` bytes from `offset` (size 0xFFFFFFFF: to the end of the file).
    // A failure is logged at DEBUG and returns false.
    bool Open(const std::string& path, unsigned size = 0xFFFFFFFFu, unsigned offset = 0);

    unsigned GetSize() override;
    const char* GetData() override;
    const char* GetCurrentData() override;
    const char* GetDataEnd() override;

private:
    bool empty = false;
    std::shared_ptr<ReadOnlyMapping> mapping;
};

} // namespace SYS
