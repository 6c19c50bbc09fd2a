/*
 * Emulates lock-key toggles and simulated key presses on SDL's modifier state, and maps named
 * POSIX shared memory. Simulated events are logged in a process-wide list. A block is opened under
 * a name built from the process prefix, and closing it also removes that name.
 */
#include "platform/winuser/Keyboard.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <SDL.h>

namespace WinUser {

namespace {

std::mutex recordLock;
// Allocated once and never destroyed, so code running during static destruction still finds a live
// list.
std::vector<KeyEvent>& Recorded()
{
    static std::vector<KeyEvent>* events = new std::vector<KeyEvent>;
    return *events;
}

SDL_Keymod LockModifier(uint32_t virtualKey)
{
    switch (virtualKey) {
    case 20: return KMOD_CAPS;
    case 144: return KMOD_NUM;
    case 145: return KMOD_SCROLL;
    default: return KMOD_NONE;
    }
}

} // namespace

int16_t GetKeyState(uint32_t virtualKey)
{
    const SDL_Keymod modifier = LockModifier(virtualKey);
    return modifier != KMOD_NONE && (SDL_GetModState() & modifier) ? 1 : 0;
}

void keybd_event(uint8_t virtualKey, uint8_t scanCode, uint32_t flags, uintptr_t)
{
    {
        std::lock_guard<std::mutex> hold(recordLock);
        Recorded().push_back({virtualKey, scanCode, flags});
    }
    // The press is only recorded and the release flips the toggle, so a full down and up pair
    // changes it once.
    const SDL_Keymod modifier = LockModifier(virtualKey);
    if (modifier != KMOD_NONE && (flags & kKeyEventKeyUp))
        SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() ^ modifier));
}

const std::vector<KeyEvent>& RecordedKeyEvents()
{
    return Recorded();
}

void ClearRecordedKeyEvents()
{
    std::lock_guard<std::mutex> hold(recordLock);
    Recorded().clear();
}

namespace {
std::mutex prefixLock;
std::string& NamePrefix()
{
    static std::string prefix;
    return prefix;
}
} // namespace

void SharedMemoryBlock::SetNamePrefix(const std::string& prefix)
{
    std::lock_guard<std::mutex> hold(prefixLock);
    NamePrefix() = prefix;
}

std::string SharedMemoryBlock::PlatformName(const std::string& name)
{
    std::string result;
    {
        std::lock_guard<std::mutex> hold(prefixLock);
        result = "/" + NamePrefix() + name;
    }
    // Starts at 1 to keep the leading slash that shm_open expects. Prefix "t1-" and name "a/b"
    // give "/t1-a_b".
    for (std::size_t i = 1; i < result.size(); ++i)
        if (result[i] == '/')
            result[i] = '_';
    return result;
}

bool SharedMemoryBlock::Open(const std::string& name, std::size_t blockSize, std::string& error)
{
    Close();
    const std::string path = PlatformName(name);
    // Without O_EXCL an existing block of this name is joined rather than refused, which is how
    // two processes come to share it.
    const int fd = shm_open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info;
    // Checked before resizing or mapping, so a block that fails is left as it was found.
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        error = "owned by another user or open to others";
        ::close(fd);
        return false;
    }
    if (ftruncate(fd, static_cast<off_t>(blockSize)) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // The mapping stays valid after the descriptor is closed.
    void* mapped = mmap(nullptr, blockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        error = std::strerror(errno);
        return false;
    }
    data = mapped;
    size = blockSize;
    // Kept for Close, since the prefix may have changed by then.
    platformName = path;
    return true;
}

void SharedMemoryBlock::Close()
{
    if (!data)
        return;
    munmap(data, size);
    shm_unlink(platformName.c_str());
    data = nullptr;
    size = 0;
}

} // namespace WinUser
