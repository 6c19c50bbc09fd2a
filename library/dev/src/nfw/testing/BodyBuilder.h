#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Message.h"

namespace NFWTEST {

// Little-endian CDR written by hand, each value aligned to its size from
// the first byte of the body, strings as a U32 length and the bytes: the
// wire as the peer writes it, independent of the decoder under test.
class BodyBuilder
{
public:
    BodyBuilder& U8(std::uint8_t value);
    BodyBuilder& Bool(bool value) { return U8(value ? 1 : 0); }
    BodyBuilder& U16(std::uint16_t value);
    BodyBuilder& U32(std::uint32_t value);
    BodyBuilder& S32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
    BodyBuilder& U64(std::uint64_t value);
    BodyBuilder& S64(std::int64_t value) { return U64(static_cast<std::uint64_t>(value)); }
    BodyBuilder& F32(float value);
    BodyBuilder& F64(double value);
    BodyBuilder& String(const std::string& value);
    // Bytes as they are, spaces ignored: "02 00 00 00".
    BodyBuilder& Hex(const std::string& hex);

    std::size_t Size() const { return bytes.size(); }
    const std::string& Bytes() const { return bytes; }
    NET::Data Build() const;
    // The first `size` bytes only.
    NET::Data BuildCut(std::size_t size) const;

private:
    void Align(std::size_t size);
    void Append(const void* value, std::size_t size);

    std::string bytes;
};

NET::Data FromHex(const std::string& hex);
// Lower-case pairs separated by blanks.
std::string ToHex(const NET::Data& data);

// A received packet holding these entries in this order.
NET::Message Packet(std::initializer_list<std::pair<std::uint8_t, NET::Data>> entries);

} // namespace NFWTEST
