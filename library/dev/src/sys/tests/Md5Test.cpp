/*
 * Checks the MD5 code in SYS against known digests, and checks that cutting the input into updates
 * of different sizes does not change the result. Both tests run the same sequence of init, updates
 * and final on a fresh context, then compare the digest as lowercase hex text.
 */
#include "library/dev/src/sys/Md5.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Keeps the leading zero of each byte, so 0x0a becomes "0a" and the text has 32 characters, as in
// the expected digests.
std::string Hex(const uint8_t digest[16])
{
    std::string text;
    char pair[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

// The pieces must not add up to more than the input, or the size of the last update would wrap
// around. What they leave over goes in that update, which has length zero when they cover the
// input exactly, as {200, 99, 1} does for 300 bytes.
std::string DigestInPieces(const std::string& input, const std::vector<std::size_t>& pieces)
{
    SYS::Md5Context context;
    SYS::Md5Init(context);
    std::size_t at = 0;
    for (const std::size_t piece : pieces) {
        SYS::Md5Update(context, input.data() + at, piece);
        at += piece;
    }
    SYS::Md5Update(context, input.data() + at, input.size() - at);
    uint8_t digest[16];
    SYS::Md5Final(context, digest);
    return Hex(digest);
}

std::string Digest(const std::string& input) { return DigestInPieces(input, {}); }

struct Vector
{
    std::string input;
    const char* digest;
};

} // namespace

TEST(Md5Test, MatchesTheRfcTestSuite)
{
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // 56 bytes: the length no longer fits the first block, padding needs a second one.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Vector& row : vectors) {
        SCOPED_TRACE(row.input.substr(0, 80));
        EXPECT_EQ(Digest(row.input), row.digest);
    }
}

TEST(Md5Test, PiecesOfAnySizeGiveTheSameDigest)
{
    std::string input;
    // 300 bytes fill four 64-byte blocks and leave 44 over; the values repeat only after 256
    // bytes, so blocks mixed up or fed twice would show.
    for (int i = 0; i < 300; ++i)
        input += char(i * 7 + 3);
    const std::string whole = Digest(input);
    const std::vector<std::vector<std::size_t>> splits = {
        {0, 0, 1},          // empty pieces
        {63, 1, 64},        // exactly up to block boundaries
        {1, 62, 2, 130},    // pieces that straddle boundaries
        {55, 1, 0, 8, 100}, // around the length field's offset
        {200, 99, 1},
    };
    for (const auto& pieces : splits) {
        SCOPED_TRACE(::testing::PrintToString(pieces));
        EXPECT_EQ(DigestInPieces(input, pieces), whole);
    }
    // Byte by byte.
    EXPECT_EQ(DigestInPieces(input, std::vector<std::size_t>(input.size(), 1)), whole);
}
