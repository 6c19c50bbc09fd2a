/*
 * Builds a mutex that its owning thread may lock again, from a plain mutex plus an owner id and
 * depth that a second, briefly held mutex guards. Each Lock needs an Unlock on the same thread;
 * the scope lock pairs them and does nothing when no instance exists.
 */
#include "library/dev/src/dpy/TextureLoadingMutex.h"

namespace DPY {

void TextureLoadingMutex::Lock()
{
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> guard(stateMutex);
        if (owner == self) {
            ++count;
            return;
        }
    }
    // Waited for without stateMutex, which the owner needs in Unlock before it can release inner.
    inner.lock();
    std::lock_guard<std::mutex> guard(stateMutex);
    owner = self;
    count = 1;
}

void TextureLoadingMutex::Unlock()
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // Only the owner may release it; an unbalanced unlock must not free
    // another thread's lock.
    if (owner != std::this_thread::get_id() || count == 0)
        return;
    if (--count == 0) {
        owner = std::thread::id();
        inner.unlock();
    }
}

uint32_t TextureLoadingMutex::GetRecursionCount() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return count;
}

bool TextureLoadingMutex::IsOwnedByCurrentThread() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return owner == std::this_thread::get_id();
}

TextureLoadingLock::TextureLoadingLock() : mutex(TextureLoadingMutex::PeekInstance())
{
    if (mutex)
        mutex->Lock();
}

TextureLoadingLock::~TextureLoadingLock()
{
    if (mutex)
        mutex->Unlock();
}

} // namespace DPY
