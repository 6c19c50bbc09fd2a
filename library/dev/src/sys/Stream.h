#pragma once

#include <cstdint>

// A binary stream of fixed-size values and length-prefixed strings. The
// system has no concrete stream; callers use one through a reference.
class SYS_Stream_ABC
{
public:
    SYS_Stream_ABC() = default;
    virtual ~SYS_Stream_ABC() = default;

    // Each typed read returns what Read(destination, sizeof value) returns.
    virtual unsigned Read(int64_t& value);
    virtual unsigned Read(uint32_t& value);
    virtual unsigned Read(int32_t& value);
    virtual unsigned Read(float& value);
    virtual unsigned Read(uint16_t& value);
    virtual unsigned Read(int16_t& value);
    virtual unsigned Read(uint8_t& value);
    virtual unsigned Read(int8_t& value);
    virtual unsigned Read(void* buffer, unsigned size) = 0;

    // Bytes left to read, and whether the stream can still be used.
    virtual unsigned GetRemaining() const = 0;
    virtual bool IsGood() const = 0;

    // Each typed write returns what Write(&value, sizeof value) returns.
    virtual unsigned Write(int64_t value);
    virtual unsigned Write(uint32_t value);
    virtual unsigned Write(int32_t value);
    virtual unsigned Write(float value);
    virtual unsigned Write(uint16_t value);
    virtual unsigned Write(int16_t value);
    virtual unsigned Write(uint8_t value);
    virtual unsigned Write(int8_t value);
    virtual unsigned Write(const void* buffer, unsigned size) = 0;

    // Writes the 32-bit length strlen + 1, then the text and its zero;
    // returns 4 + strlen + 1, or 0 when a write comes short.
    unsigned WriteString(const char* text);
    // Reads the 32-bit length n, then the string into the 256-byte buffer,
    // always terminated; the bytes of a longer string that do not fit are
    // consumed and dropped. Returns n + 4, or 0 when the stream comes short.
    unsigned ReadString(char (&buffer)[256]);

    // Typed reads and writes that came short since construction.
    uint16_t GetReadFailures() const { return readFailures; }
    uint16_t GetWriteFailures() const { return writeFailures; }

protected:
    uint16_t readFailures = 0;
    uint16_t writeFailures = 0;

private:
    unsigned CountRead(unsigned got, unsigned wanted);
    unsigned CountWrite(unsigned put, unsigned wanted);
};
