/*
 * Serves files of the multi file system to the web engine through numeric handles. Open checks and
 * maps the path, then stores the file in one table shared by the streams; Read and Close look the
 * handle up there. A single mutex guards that table and the handle counter.
 */
#include "library/dev/src/wdx/VfsStream.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/wdx/WdxLog.h"
#include "library/dev/src/wdx/WebServices.h"

namespace WDX {

namespace {

struct OpenStreamFiles
{
    std::mutex mutex;
    std::map<int64_t, std::unique_ptr<SYS_MemFile>> files;
    int64_t lastHandle = 0;
};

OpenStreamFiles& StreamFiles()
{
    // Allocated once and not deleted, so engine threads still reading while statics are destroyed
    // find it intact.
    static OpenStreamFiles* const files = new OpenStreamFiles;
    return *files;
}

// Pages name files below the data roots only: no absolute path, drive or
// step up the tree.
bool IsSafeRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    // Compares whole path parts: "a/../b" gives "a" and then "..", which is refused, while "a..b"
    // passes.
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

int64_t RefuseOpen(const std::string& path)
{
    SYS_LOG_ERROR(logger, "VfsStream", "Can't open file : %s", path.c_str());
    errno = ENOENT;
    return -1;
}

} // namespace

VfsStream::~VfsStream() = default;

int64_t VfsStream::Open(const std::u16string& widePath)
{
    std::string path;
    bool narrow = true;
    for (const char16_t unit : widePath) {
        if (unit > 0x7F)
            narrow = false;
        // Only for the log line of a refused path: U+00E9 becomes "i" here, and narrow is already
        // false.
        path += static_cast<char>(unit & 0x7F);
    }
    if (!narrow || !IsSafeRelativePath(path))
        return RefuseOpen(path);
    // Runs after the path check, since a data root may itself be absolute. A path "x\y" becomes
    // the root of "x" followed by "/y".
    const std::size_t separator = path.find('\\');
    if (separator != std::string::npos) {
        const std::string root = GetDataRoot(path.substr(0, separator));
        if (!root.empty())
            path = root + path.substr(separator);
    }
    for (char& c : path)
        if (c == '\\')
            c = '/';
    SYS_MemFile* const file = SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path);
    if (!file)
        return RefuseOpen(path);
    OpenStreamFiles& files = StreamFiles();
    std::lock_guard<std::mutex> lock(files.mutex);
    const int64_t handle = ++files.lastHandle;
    files.files[handle].reset(file);
    return handle;
}

void VfsStream::Close(int64_t handle)
{
    if (handle == 0)
        return;
    // Declared outside the locked block, so the file is destroyed after the mutex is released.
    std::unique_ptr<SYS_MemFile> closed;
    OpenStreamFiles& files = StreamFiles();
    {
        std::lock_guard<std::mutex> lock(files.mutex);
        const auto found = files.files.find(handle);
        if (found == files.files.end())
            return;
        closed = std::move(found->second);
        files.files.erase(found);
    }
}

int64_t VfsStream::Read(int64_t handle, char* buffer, int64_t count)
{
    if (!buffer || count <= 0)
        return 0;
    OpenStreamFiles& files = StreamFiles();
    // Held through the copy, so Close on another thread can't destroy the file during the read.
    std::lock_guard<std::mutex> lock(files.mutex);
    const auto found = files.files.find(handle);
    if (found == files.files.end())
        return 0;
    const unsigned wanted = count > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<unsigned>(count);
    return found->second->Read(buffer, wanted);
}

std::size_t VfsStream::GetOpenFileCount()
{
    OpenStreamFiles& files = StreamFiles();
    std::lock_guard<std::mutex> lock(files.mutex);
    return files.files.size();
}

} // namespace WDX
