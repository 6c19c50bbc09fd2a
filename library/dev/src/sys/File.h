#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/sys/GarbageCollector.h"

// A file as every module reads it: a byte stream with a position. File systems
// create these objects; the caller that opened one owns it and deletes it.
class SYS_File
{
public:
    enum eAccess : int32_t
    {
        eRead = 0,      // the file must exist
        eWrite = 1,     // created or truncated
        eReadWrite = 2, // opened, or created when missing
    };

    explicit SYS_File(eAccess access = eRead) : access(access) {}
    virtual ~SYS_File() = default;
    SYS_File(const SYS_File&) = delete;
    SYS_File& operator=(const SYS_File&) = delete;

    // Number of bytes read; 0 on failure or at the end.
    virtual unsigned Read(void* buffer, unsigned size) = 0;
    // Number of bytes written; 0 on failure.
    virtual unsigned Write(const void* buffer, unsigned size) = 0;
    // origin 0: from the start, 1: from the current position, 2: from the end.
    // Returns the new position.
    virtual unsigned Seek(int offset, int origin) = 0;
    virtual unsigned Tell() = 0;
    virtual unsigned GetSize() = 0;
    virtual bool Flush() { return true; }

    eAccess GetAccess() const { return access; }

protected:
    eAccess access;
};

namespace SYS {

// A writable (or read-write) file on the local disk, over a POSIX descriptor.
// The name is the one callers know from the other platform. Allocated on the
// collected heap with a finaliser: a file dropped without delete still has its
// descriptor closed when it is collected; delete closes it at once.
class Win32File : public GcObject, public SYS_File
{
public:
    // Null when the access is not 0-2 (logged) or the open fails (not logged).
    static Win32File* New(const std::string& path, SYS_File::eAccess access);
    ~Win32File() override;

    // A null buffer consumes and drops `size` bytes.
    unsigned Read(void* buffer, unsigned size) override;
    unsigned Write(const void* buffer, unsigned size) override;
    // Another origin returns 0 without moving; a failed move returns 0xFFFFFFFF.
    unsigned Seek(int offset, int origin) override;
    unsigned Tell() override;
    unsigned GetSize() override;

private:
    Win32File(int descriptor, SYS_File::eAccess access);
    int descriptor;
};

} // namespace SYS
