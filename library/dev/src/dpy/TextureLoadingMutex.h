#pragma once

#include <cstdint>
#include <mutex>
#include <thread>

#include "library/dev/src/sys/Singleton.h"

namespace DPY {

// Keeps background texture loads and device resets out of the frame: the
// main loop thread holds it from BeginRender to EndRender. Recursive per
// thread so a frame may load textures synchronously. There is no try-lock.
class TextureLoadingMutex : public SYS::Singleton<TextureLoadingMutex>
{
public:
    void Lock();
    void Unlock();

    // For checks: the recursion count and whether the caller owns it.
    uint32_t GetRecursionCount() const;
    bool IsOwnedByCurrentThread() const;

private:
    friend class SYS::Singleton<TextureLoadingMutex>;
    TextureLoadingMutex() = default;

    mutable std::mutex stateMutex;
    uint32_t count = 0;
    std::thread::id owner;
    std::mutex inner;
};

// Locks the process's texture-loading mutex for a scope, when it exists.
class TextureLoadingLock
{
public:
    TextureLoadingLock();
    ~TextureLoadingLock();
    TextureLoadingLock(const TextureLoadingLock&) = delete;
    TextureLoadingLock& operator=(const TextureLoadingLock&) = delete;

private:
    TextureLoadingMutex* mutex;
};

} // namespace DPY
