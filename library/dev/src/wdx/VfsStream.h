#pragma once

#include <cstdint>
#include <string>

#include "platform/webcore/WebCore.h"

namespace WDX {

// The web engine's reader of "vfs:/" addresses: files of the global multi
// file system, opened whole into memory. The engine may call it from its own
// threads: the list of open files is kept under a mutex.
class VfsStream : public WebEngine::VfsStream
{
public:
    // A handle, or -1 with errno 2.
    int64_t Open(const std::u16string& path) override;
    // Unknown handles are ignored.
    void Close(int64_t handle) override;
    // Bytes copied; 0 at the end or for an unknown handle.
    int64_t Read(int64_t handle, char* buffer, int64_t count) override;
    virtual ~VfsStream();

    // Files open through any stream.
    static std::size_t GetOpenFileCount();
};

} // namespace WDX
