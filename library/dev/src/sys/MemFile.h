#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/sys/File.h"

// A read-only file whose whole content is one block of memory: parsers work
// in place on GetData() ... GetDataEnd(); Read is a bounded copy out of it.
class SYS_MemFile : public SYS_File
{
public:
    SYS_MemFile() : SYS_File(eRead) {}

    unsigned Read(void* buffer, unsigned size) override;
    unsigned Write(const void* buffer, unsigned size) override;
    // A result beyond the size (also one that went below zero) becomes the size.
    unsigned Seek(int offset, int origin) override;
    unsigned Tell() override { return position; }
    bool Flush() override { return true; }

    // Null when there is no content.
    virtual const char* GetData() = 0;
    // Null when the position is at or beyond the size.
    virtual const char* GetCurrentData() = 0;
    virtual const char* GetDataEnd() = 0;

    // Copies the characters up to the next CR or LF (or the end) and a
    // terminating zero, then moves past them and past every CR and LF that
    // follow; returns the number of characters copied (0 at the end). A line
    // longer than capacity - 1 is cut there, and its rest is what the next
    // call returns: nothing is written beyond the buffer and nothing is lost.
    unsigned ReadLine(char* buffer, std::size_t capacity);
    template <std::size_t N>
    unsigned ReadLine(char (&buffer)[N])
    {
        return ReadLine(buffer, N);
    }
    // The same into a string, without a length limit.
    unsigned ReadLine(std::string& line);

    // The path the file was opened with.
    const std::string& GetName() const { return name; }

protected:
    std::string name;
    // 0xFFFFFFFF until the file is opened.
    uint32_t position = 0xFFFFFFFFu;
};
