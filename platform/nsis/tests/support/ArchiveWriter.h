/*
 * Builds an archive with libzip entry by entry and reports failure by returning false, discarding
 * what was begun when an entry cannot be added.
 */
#pragma once

// Writes installation packages for tests: ZIP archives with Unix modes.
#include <cstdint>
#include <string>
#include <vector>

#include <zip.h>

namespace SetupTest {

struct Entry
{
    std::string name;
    std::string content;
    uint32_t mode = 0100644;
};

// False when the archive could not be written.
inline bool WriteArchive(const std::string& path, const std::vector<Entry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const Entry& e : entries) {
        zip_int64_t index = -1;
        if (!e.name.empty() && e.name.back() == '/') {
            // zip_dir_add appends the slash itself.
            index = zip_dir_add(archive, e.name.substr(0, e.name.size() - 1).c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The buffer is not copied and is read at zip_close, so entries must stay alive and
            // unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
            index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        }
        if (index < 0) {
            zip_discard(archive);
            return false;
        }
        // Unix modes sit in the upper 16 bits of the attributes: 0100755 (0x81ED) becomes
        // 0x81ED0000.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, e.mode << 16);
    }
    return zip_close(archive) == 0;
}

} // namespace SetupTest
