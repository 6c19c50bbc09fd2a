/*
 * Assembles message bodies in one byte string and converts between bytes, hex text and packets.
 * Numbers go through Append, which pads and then copies the value as it lies in memory, so the
 * output is little-endian on a little-endian host. Padding counts from the start of the string, so
 * the order of calls decides the layout. String contents and Hex add raw bytes and may leave an
 * uneven length, which the next number pads again.
 */
#include "library/dev/src/nfw/testing/BodyBuilder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace NFWTEST {

// Adds zeros up to the next multiple of size: from 5 bytes, Align(4) adds three. The size must not
// be 0, as it is a divisor.
void BodyBuilder::Align(std::size_t size)
{
    while (bytes.size() % size)
        bytes.push_back('\0');
}

void BodyBuilder::Append(const void* value, std::size_t size)
{
    Align(size);
    bytes.append(static_cast<const char*>(value), size);
}

BodyBuilder& BodyBuilder::U8(std::uint8_t value)
{
    Append(&value, 1);
    return *this;
}

BodyBuilder& BodyBuilder::U16(std::uint16_t value)
{
    Append(&value, 2);
    return *this;
}

BodyBuilder& BodyBuilder::U32(std::uint32_t value)
{
    Append(&value, 4);
    return *this;
}

BodyBuilder& BodyBuilder::U64(std::uint64_t value)
{
    Append(&value, 8);
    return *this;
}

BodyBuilder& BodyBuilder::F32(float value)
{
    Append(&value, 4);
    return *this;
}

BodyBuilder& BodyBuilder::F64(double value)
{
    Append(&value, 8);
    return *this;
}

BodyBuilder& BodyBuilder::String(const std::string& value)
{
    // Only the length is aligned. "abc" after a single byte takes three zeros, four length bytes
    // and three characters, 11 bytes in all, with no terminator.
    U32(static_cast<std::uint32_t>(value.size()));
    bytes += value;
    return *this;
}

BodyBuilder& BodyBuilder::Hex(const std::string& hex)
{
    const NET::Data data = FromHex(hex);
    bytes.append(data.GetBytes() ? data.GetBytes() : "", data.GetSize());
    return *this;
}

NET::Data BodyBuilder::Build() const
{
    return NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data());
}

NET::Data BodyBuilder::BuildCut(std::size_t size) const
{
    // A size beyond the end gives the whole body.
    return NET::Data(static_cast<unsigned int>(std::min(size, bytes.size())), bytes.data());
}

NET::Data FromHex(const std::string& hex)
{
    std::string bytes;
    // Holds the first digit of a pair, or -1 when none is pending.
    int high = -1;
    for (const char c : hex) {
        if (c == ' ' || c == '\n')
            continue;
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            throw std::invalid_argument("not a hex digit in " + hex);
        if (high < 0) {
            high = value;
        } else {
            // For "2f" the pending 2 and the new 15 give 2 * 16 + 15 = 47.
            bytes.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits in " + hex);
    return NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data());
}

std::string ToHex(const NET::Data& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < data.GetSize(); ++i) {
        // Without the unsigned cast, a byte from 0x80 up could be negative and index before the
        // digit table.
        const auto byte = static_cast<unsigned char>(data.GetBytes()[i]);
        if (i)
            text.push_back(' ');
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

NET::Message Packet(std::initializer_list<std::pair<std::uint8_t, NET::Data>> entries)
{
    NET::Message packet;
    for (const auto& entry : entries)
        packet.GetApplicationLayer().AddMessage(entry.first, entry.second);
    return packet;
}

} // namespace NFWTEST
