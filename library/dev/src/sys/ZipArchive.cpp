#include "library/dev/src/sys/ZipArchive.h"

#include <cstdio>
#include <cstdlib>

#include <zip.h>

#include "library/dev/src/sys/FileStream.h"
#include "library/dev/src/sys/Log.h"

namespace SYS {

namespace {

std::string LastPathComponent(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file is read now rather than when the archive is written: a file that
// changes or disappears before Close must not make the whole archive fail.
bool ReadWholeFile(const std::string& path, ByteBuffer& data)
{
    InputFileStream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff length = in.tellg();
    if (length < 0)
        return false;
    in.seekg(0);
    data.resize(static_cast<std::size_t>(length));
    return length == 0 || in.read(reinterpret_cast<char*>(data.data()), length);
}

// An archive without entries is not written by libzip; the ZIP writer always
// leaves a file behind, so an empty archive is its end record alone.
bool WriteEmptyArchive(const std::string& path)
{
    static const unsigned char endOfCentralDirectory[22] = {0x50, 0x4b, 0x05, 0x06};
    FILE* file = std::fopen(path.c_str(), "wbe"); // "e": close-on-exec
    if (!file)
        return false;
    const bool written = std::fwrite(endOfCentralDirectory, 1, sizeof endOfCentralDirectory, file) ==
                         sizeof endOfCentralDirectory;
    return std::fclose(file) == 0 && written;
}

} // namespace

Zip::Zip() : archive(nullptr) {}

Zip::~Zip() { Close(); }

void Zip::Open(const std::string& path)
{
    Close();
    // Creating the file at once makes an unwritable path fail here, not at Close.
    FILE* probe = std::fopen(path.c_str(), "wbe"); // "e": close-on-exec
    if (!probe) {
        SYS_LOG_WARN(SysLogger(), "Zip", "Cannot create archive '%s'", path.c_str());
        return;
    }
    std::fclose(probe);

    int error = 0;
    archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        SYS_LOG_WARN(SysLogger(), "Zip", "Cannot create archive '%s': %s", path.c_str(),
                     zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        std::remove(path.c_str());
        return;
    }
    archivePath = path;
}

bool Zip::IsOpen() const { return archive != nullptr; }

bool Zip::AddFile(const std::string& sourcePath) { return AddFileAs(sourcePath, LastPathComponent(sourcePath)); }

bool Zip::AddFileAs(const std::string& sourcePath, const std::string& nameInArchive)
{
    if (!archive || nameInArchive.empty())
        return false;
    ByteBuffer data;
    if (!ReadWholeFile(sourcePath, data)) {
        SYS_LOG_WARN(SysLogger(), "Zip", "Cannot read '%s' for archive '%s'", sourcePath.c_str(), archivePath.c_str());
        return false;
    }
    // The archive reads the buffer when it is written and never frees it:
    // the buffer stays with this object until then.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    if (!source) {
        SYS_LOG_WARN(SysLogger(), "Zip", "Cannot add '%s' to archive '%s': %s", sourcePath.c_str(),
                     archivePath.c_str(), zip_strerror(archive));
        return false;
    }
    if (zip_file_add(archive, nameInArchive.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        SYS_LOG_WARN(SysLogger(), "Zip", "Cannot add '%s' to archive '%s': %s", sourcePath.c_str(),
                     archivePath.c_str(), zip_strerror(archive));
        return false;
    }
    contents.push_back(std::move(data));
    return true;
}

void Zip::Close()
{
    if (!archive)
        return;
    const bool empty = zip_get_num_entries(archive, 0) == 0;
    if (zip_close(archive) != 0) {
        SYS_LOG_WARN(SysLogger(), "Zip", "Cannot write archive '%s': %s", archivePath.c_str(), zip_strerror(archive));
        zip_discard(archive);
    } else if (empty && !WriteEmptyArchive(archivePath)) {
        SYS_LOG_WARN(SysLogger(), "Zip", "Cannot write archive '%s'", archivePath.c_str());
    }
    archive = nullptr;
    archivePath.clear();
    contents.clear();
}

} // namespace SYS
