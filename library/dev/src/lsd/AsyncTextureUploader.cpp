/*
 * Runs a single worker that takes upload tasks from a locked queue and sends them with no lock
 * held. The queue lock guards the queue and the sleep, the task lock guards the current task, and
 * where both are needed the queue lock comes first.
 */
#include "library/dev/src/lsd/AsyncTextureUploader.h"

#include "library/dev/src/lsd/LsdLog.h"

namespace LSD {

AsyncTextureUploader::AsyncTextureUploader() : SYS::Thread(GetThreadName())
{
    // Started in the body, when all members the worker uses are already built.
    Start();
    exitStop = std::make_unique<SYS::ThreadOwnerRegistration>(SYS::ThreadOwnerRank::kTextureUpload,
                                                              [this] { StopThread(); });
}

AsyncTextureUploader::~AsyncTextureUploader()
{
    // The exit callback captures this object, so it is withdrawn before the object is torn down.
    exitStop.reset();
    StopThread();
}

void AsyncTextureUploader::StopThread()
{
    {
        std::lock_guard<std::recursive_mutex> guard(queueLock);
        // Set under the queue lock, so it cannot slip in between the worker's check and its wait
        // and lose the wake-up.
        stopping = true;
        std::lock_guard<std::recursive_mutex> task(taskLock);
        queue.clear();
        wake.notify_one();
    }
    // Waits for the task in progress.
    Join();
}

bool AsyncTextureUploader::UploadTexture(const std::string& textureName, const std::string& address,
                                         const std::map<std::string, std::string>& cookies)
{
    std::lock_guard<std::recursive_mutex> guard(queueLock);
    if (stopping)
        return false;
    if (textureName.empty()) {
        SYS_LOG_ERROR(Logger(), "AsyncTextureUploader", "AsyncTextureUploader() : Empty texture name");
        return false;
    }
    auto task = std::make_unique<UploadTask>(textureName, address);
    task->GetCookies() = cookies;
    queue.push_back(std::move(task));
    wake.notify_one();
    return true;
}

std::size_t AsyncTextureUploader::GetQueuedCount() const
{
    std::lock_guard<std::recursive_mutex> guard(queueLock);
    return queue.size();
}

void AsyncTextureUploader::MainLoop()
{
    while (!stopping) {
        std::unique_lock<std::recursive_mutex> lock(queueLock);
        if (queue.empty()) {
            if (stopping)
                break;
            // The wait gives up the lock while sleeping. It can also return without a notify,
            // hence the second check below.
            wake.wait(lock);
        }
        if (stopping || queue.empty())
            continue;
        {
            std::lock_guard<std::recursive_mutex> task(taskLock);
            current = std::move(queue.front());
        }
        queue.pop_front();
        // Released before the upload, so callers can queue more during a slow transfer.
        lock.unlock();
        current->Upload();
        std::lock_guard<std::recursive_mutex> task(taskLock);
        current.reset();
    }
}

} // namespace LSD
