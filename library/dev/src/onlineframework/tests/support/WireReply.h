#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace OFWTEST {

// A back-end reply body as the service writes it: the version word, then
// little-endian values, each aligned to its size from the body's start.
class WireReply
{
public:
    WireReply() : bytes(4, '\0') {}

    WireReply& I32(std::int32_t value) { return Put(&value, 4); }
    WireReply& U32(std::uint32_t value) { return Put(&value, 4); }
    WireReply& I64(std::int64_t value) { return Put(&value, 8); }
    WireReply& U64(std::uint64_t value) { return Put(&value, 8); }
    WireReply& F32(float value) { return Put(&value, 4); }
    WireReply& F64(double value) { return Put(&value, 8); }
    WireReply& Bool(bool value)
    {
        bytes += static_cast<char>(value ? 1 : 0);
        return *this;
    }
    WireReply& Str(const std::string& text)
    {
        U32(static_cast<std::uint32_t>(text.size()));
        bytes += text;
        return *this;
    }
    const std::string& Bytes() const { return bytes; }
    operator std::string() const { return bytes; }

private:
    WireReply& Put(const void* value, std::size_t size)
    {
        while (bytes.size() % size != 0)
            bytes += '\0';
        bytes.append(static_cast<const char*>(value), size);
        return *this;
    }

    std::string bytes;
};

} // namespace OFWTEST
