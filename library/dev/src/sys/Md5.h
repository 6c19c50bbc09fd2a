#pragma once

#include <cstddef>
#include <cstdint>

namespace SYS {

// Incremental RFC 1321 MD5. The virtual file system hashes a path on every
// look-up, so the context lives on the caller's stack and nothing allocates.
struct Md5Context
{
    uint32_t state[4];    // chaining values A, B, C, D
    uint32_t bitCount[2]; // message length in bits, low word first
    uint8_t buffer[64];   // pending input not yet transformed
};

void Md5Init(Md5Context& context);
void Md5Update(Md5Context& context, const void* bytes, std::size_t length);
// Writes A, B, C, D little-endian; the context needs a new Md5Init afterwards.
void Md5Final(Md5Context& context, uint8_t digest[16]);

} // namespace SYS
