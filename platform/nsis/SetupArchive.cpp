/*
 * Unpacks a zip package into a destination folder. InstallArchive first runs every entry's name
 * and mode through ValidateEntry, so a refusal there leaves the disk untouched, and then creates
 * folders and files in archive order. WriteEntry puts each file under a temporary name and renames
 * it into place. A failure in that second pass stops the run, and entries written before it stay.
 */
#include "platform/nsis/SetupArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <zip.h>

namespace Setup {

namespace {

struct ArchiveCloser
{
    // The archive is only read, so it is closed by discarding, which never writes it back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The upper 16 bits of a Unix entry's attributes are its mode: 0x81ED0000 gives 0x81ED, octal
// 0100755. Entries from other systems give 0, which the callers take as no mode known.
uint32_t UnixModeOf(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return 0;
    return attributes >> 16;
}

bool WriteEntry(zip_t* archive, zip_uint64_t index, const std::string& target, uint32_t mode, std::string& error)
{
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive, index, 0), zip_fclose);
    if (!file) {
        error = std::string("cannot read the entry: ") + zip_strerror(archive);
        return false;
    }
    // The temporary file sits beside the target because rename cannot cross file systems.
    const std::string temporary = target + ".setup-XXXXXX";
    // mkostemp replaces the X characters in place, so it needs a writable, zero-ended copy; that
    // copy then holds the real name for rename and unlink.
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof(buffer));
        if (n < 0) {
            error = "the entry is damaged";
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // write may take only part of the block or be interrupted by a signal, so it goes on from
        // the bytes already done.
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t written = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                error = std::string("cannot write: ") + std::strerror(errno);
                ok = false;
                break;
            }
            done += written;
        }
        if (!ok)
            break;
    }
    // Only the question of being executable is taken from the archive: any execute bit gives 0755,
    // everything else 0644. Special bits such as set-user-ID are dropped.
    const mode_t permissions = (mode & 0111) ? 0755 : 0644;
    // mkostemp creates the file for its owner alone, hence the fchmod. The data is synced before
    // the rename, so that a crash does not leave the final name on a file whose contents never
    // reached the disk.
    if (ok && (::fchmod(fd, permissions) != 0 || ::fsync(fd) != 0)) {
        error = std::string("cannot sync: ") + std::strerror(errno);
        ok = false;
    }
    ::close(fd);
    // The old file stays whole until the new one replaces it at once.
    if (ok && ::rename(name.data(), target.c_str()) != 0) {
        error = "cannot replace " + target + ": " + std::strerror(errno);
        ok = false;
    }
    // On failure the temporary file is removed and the target keeps its old contents.
    if (!ok)
        ::unlink(name.data());
    return ok;
}

} // namespace

bool ValidateEntry(const std::string& name, uint32_t unixMode, std::string& reason)
{
    if (name.empty()) {
        reason = "empty name";
        return false;
    }
    if (name[0] == '/') {
        reason = "absolute name";
        return false;
    }
    for (const char c : name) {
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            reason = "backslash or control character in the name";
            return false;
        }
    }
    const bool folder = name.back() == '/';
    const std::string path = folder ? name.substr(0, name.size() - 1) : name;
    std::size_t start = 0;
    // The bound includes the size itself so that an empty last part is seen too: "a//" loses one
    // slash, and the part after the remaining one is refused.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") {
            reason = "\"" + part + "\" in the name";
            return false;
        }
        start = slash + 1;
    }
    const uint32_t type = unixMode & S_IFMT;
    // A mode of 0 or one without type bits passes, as not every archive records them; otherwise
    // only regular files and folders do.
    if (unixMode != 0 && type != 0 && type != S_IFREG && type != S_IFDIR) {
        reason = S_ISLNK(unixMode) ? "a link" : "a device or special file";
        return false;
    }
    // InstallArchive tells folders by the trailing slash alone and would write this entry as a
    // file.
    if (type == S_IFDIR && !folder) {
        reason = "a folder without its trailing slash";
        return false;
    }
    return true;
}

InstallResult InstallArchive(const std::string& archivePath, const std::string& destination,
                             const std::string& launcherProgram, const std::function<void(int)>& progress)
{
    InstallResult result;
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        result.code = kBadArchive;
        result.message = "\"" + archivePath + "\" is no installation package: " + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return result;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // Every entry is checked before anything is written.
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw names are the stored bytes without conversion. The second loop asks for them the
        // same way, so the name that was checked is the one used.
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        std::string reason;
        if (!name || !ValidateEntry(name, UnixModeOf(archive.get(), static_cast<zip_uint64_t>(i)), reason)) {
            result.code = kRefusedEntry;
            result.message = std::string("Refused entry \"") + (name ? name : "") + "\": " + reason;
            return result;
        }
    }
    std::error_code fsError;
    // Resolves links in the part of the path that exists; the destination itself may still be
    // missing.
    const std::filesystem::path root = std::filesystem::weakly_canonical(destination, fsError);
    const std::filesystem::path launcher =
        launcherProgram.empty() ? std::filesystem::path() : std::filesystem::weakly_canonical(launcherProgram, fsError);
    if (progress)
        progress(0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        const bool folder = name.back() == '/';
        const std::filesystem::path target = root / (folder ? name.substr(0, name.size() - 1) : name);
        // A folder of the destination that is a link may lead elsewhere.
        const std::filesystem::path parent = std::filesystem::weakly_canonical(target.parent_path(), fsError);
        // A parent equal to the root gives ".", one below it gives a plain path such as "bin", and
        // one outside starts with "..".
        const std::string relative = parent.lexically_relative(root).string();
        if (relative.compare(0, 2, "..") == 0) {
            result.code = kRefusedEntry;
            result.message = "Refused entry \"" + name + "\": it leaves the destination";
            return result;
        }
        std::filesystem::create_directories(folder ? target : target.parent_path(), fsError);
        if (fsError) {
            result.code = kWriteFailed;
            result.message = "Cannot create the folder of \"" + name + "\": " + fsError.message();
            return result;
        }
        if (!folder) {
            std::string writeError;
            if (!WriteEntry(archive.get(), static_cast<zip_uint64_t>(i), target.string(),
                            UnixModeOf(archive.get(), static_cast<zip_uint64_t>(i)), writeError)) {
                result.code = kWriteFailed;
                result.message = "\"" + name + "\": " + writeError;
                return result;
            }
            // Both paths are resolved before comparing, so the launcher is recognised even when it
            // was named through a link.
            if (!launcher.empty() && std::filesystem::weakly_canonical(target, fsError) == launcher)
                result.replacedLauncher = true;
        }
        // The share of entries, not of bytes: three entries report 33, 66 and 100.
        if (progress)
            progress(static_cast<int>((i + 1) * 100 / count));
    }
    // An archive without entries never enters the loop, so the final 100 is reported here.
    if (progress && count == 0)
        progress(100);
    return result;
}

} // namespace Setup
