#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "library/dev/src/lsd/UploadTask.h"
#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Thread.h"

namespace LSD {

// Sends textures to web addresses on the "TextureUploader" thread, one task
// at a time in the order they were queued, so the loop never waits for the
// network. Reference-counted; the last release waits for the task in
// progress and drops the queued ones.
class AsyncTextureUploader : public SYS::Thread, public SYS::Singleton<AsyncTextureUploader>
{
public:
    static const char* GetThreadName() { return "TextureUploader"; }

    ~AsyncTextureUploader() override;
    // The same stop, the object kept (at exit).
    void StopThread();

    // Loop thread. False, with an error, for an empty texture name; ignored
    // (false) once stopping.
    bool UploadTexture(const std::string& textureName, const std::string& address,
                       const std::map<std::string, std::string>& cookies);
    // Queued and not yet started.
    std::size_t GetQueuedCount() const;

protected:
    void MainLoop() override;

private:
    friend class SYS::Singleton<AsyncTextureUploader>;
    AsyncTextureUploader();

    std::deque<std::unique_ptr<UploadTask>> queue;
    std::unique_ptr<UploadTask> current;
    mutable std::recursive_mutex queueLock;
    std::recursive_mutex taskLock;
    std::condition_variable_any wake;
    // Read by the worker outside the queue lock.
    std::atomic<bool> stopping{false};
    std::unique_ptr<SYS::ThreadOwnerRegistration> exitStop;
};

} // namespace LSD
