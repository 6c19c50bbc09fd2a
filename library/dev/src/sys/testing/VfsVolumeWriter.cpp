/*
 * Collects files and directory entries and lays them out as one volume: scrambled contents, then
 * an index sorted by path digest, then a 16-byte trailer. The Add methods only queue items; Build
 * does the layout in memory and WriteTo stores its result. Index rows hold the MD5 of a path and
 * not its text, and the first word of that digest also seeds the scrambling. A reader therefore
 * needs the exact spelling used here both to find a file and to unscramble it.
 */
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "library/dev/src/sys/FileStream.h"
#include "library/dev/src/sys/Md5.h"
#include "library/dev/src/sys/VirtualFileSystem.h"

namespace SYSTEST {

namespace {

using Key = std::array<uint32_t, 4>;

// Writes the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void AppendLe32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char(uint8_t(v >> (8 * i)));
}

// The digest is read as four little-endian words, which makes the low byte of word 0 the first
// digest byte, the one Build uses as the bucket. The path is hashed as given, with no change of
// case or separators.
Key KeyOf(const std::string& path)
{
    uint8_t digest[16];
    SYS::Md5Context context;
    SYS::Md5Init(context);
    SYS::Md5Update(context, path.data(), path.size());
    SYS::Md5Final(context, digest);
    Key key;
    for (int w = 0; w < 4; ++w)
        key[w] = uint32_t(digest[4 * w]) | uint32_t(digest[4 * w + 1]) << 8 | uint32_t(digest[4 * w + 2]) << 16 |
                 uint32_t(digest[4 * w + 3]) << 24;
    return key;
}

} // namespace

void VfsVolumeWriter::AddFile(const std::string& path, const std::string& content)
{
    // Duplicates are not detected: adding a path twice gives two index rows with the same key.
    items.push_back({path, content, false, 0});
}

void VfsVolumeWriter::AddDirectory(const std::string& path, uint32_t size)
{
    items.push_back({path, std::string(), true, size});
}

// The description is stored as an ordinary file under a reserved name: part number, length of the
// prefixes, then the prefixes. Part 1 with "Maps/" takes 4 + 4 + 5 = 13 bytes.
void VfsVolumeWriter::AddSplitDescription(uint32_t part, const std::string& prefixes)
{
    std::string content;
    AppendLe32(content, part);
    AppendLe32(content, uint32_t(prefixes.size()));
    AddFile(SYS::VirtualFileSystem::kSplitDescriptionName, content + prefixes);
}

// XOR with a mask that depends only on path and position, so applying it twice gives the content
// back. The mask changes every four bytes and its sum wraps at 32 bits. Byte 5 lies in word 1, so
// it uses bits 8 to 15 of seed + 2 * kScrambleStep.
std::string VfsVolumeWriter::Scramble(const std::string& path, const std::string& content)
{
    const uint32_t seed = KeyOf(path)[0];
    std::string out = content;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const uint32_t word = uint32_t(i / 4);
        const uint32_t mask = seed + (word + 1) * SYS::VirtualFileSystem::kScrambleStep;
        out[i] = char(uint8_t(out[i]) ^ uint8_t(mask >> (8 * (i % 4))));
    }
    return out;
}

std::string VfsVolumeWriter::Build() const
{
    struct Row
    {
        Key key;
        uint32_t offset;
        uint32_t size;
    };
    std::string data;
    std::vector<Row> rows;
    for (const Item& item : items) {
        if (item.directory) {
            // Directories add no bytes to the data; the special offset takes the place of a
            // position.
            rows.push_back({KeyOf(item.path), SYS::VirtualFileSystem::kDirectoryOffset, item.directorySize});
            continue;
        }
        // An odd gap keeps contents off word and page alignment.
        data += char(0x5a);
        // The offset is taken after the gap byte and before the content is appended, so the first
        // file starts at 1.
        rows.push_back({KeyOf(item.path), uint32_t(data.size()), uint32_t(item.content.size())});
        data += Scramble(item.path, item.content);
    }
    // Bucket (first digest byte, the low byte of word 0) first, then the words in order.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const uint8_t bucketA = uint8_t(a.key[0]), bucketB = uint8_t(b.key[0]);
        // Comparing the words alone would order by the high byte of word 0. 0x01000002 is less
        // than 0x02000001, yet their buckets are 2 and 1, so the second must come first.
        return bucketA != bucketB ? bucketA < bucketB : a.key < b.key;
    });

    std::string index;
    uint32_t counted = 0;
    // Writes 257 running counts: entry b is the number of rows in lower buckets, so bucket b spans
    // entry b up to entry b + 1. Rows in buckets 0, 0 and 3 give 0, 2, 2, 2, 3 and then 3 to the
    // end.
    for (uint32_t bucket = 0; bucket <= 256; ++bucket) {
        while (counted < rows.size() && uint8_t(rows[counted].key[0]) < bucket)
            ++counted;
        AppendLe32(index, bucket == 256 ? uint32_t(rows.size()) : counted);
    }
    for (const Row& row : rows) {
        for (const uint32_t word : row.key)
            AppendLe32(index, word);
        AppendLe32(index, row.offset);
        AppendLe32(index, row.size);
    }

    // The index size sits in the trailer, so the index can be found from the end of the volume. It
    // takes 1028 bytes of counts plus 24 per row, 1076 for two rows.
    std::string volume = data + index;
    volume += std::string(8, '\0');
    AppendLe32(volume, uint32_t(index.size()));
    AppendLe32(volume, SYS::VirtualFileSystem::kFormatVersion);
    return volume;
}

std::string VfsVolumeWriter::WriteTo(const std::string& path) const
{
    SYS::OutputFileStream out(path, std::ios::binary | std::ios::trunc);
    const std::string volume = Build();
    out.write(volume.data(), std::streamsize(volume.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

} // namespace SYSTEST
