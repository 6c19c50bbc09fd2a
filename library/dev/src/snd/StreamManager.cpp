/*
 * Runs a background thread that keeps streamed sounds fed and playing callbacks ticking. Starting
 * or ending a stream does not touch the active set directly: AddStream and RemoveStream queue the
 * change, and the next RunPass applies it before updating the sounds. ForgetSound instead waits
 * for the pass lock and clears a sound from all three sets at once. Callbacks sit under a lock of
 * their own and are ticked after the streams in the same pass.
 */
#include "library/dev/src/snd/StreamManager.h"

#include <iterator>
#include <vector>

#include "library/dev/src/snd/AbstractSound.h"
#include "library/dev/src/snd/Emitter.h"

namespace SND {

// A fixed step: fades move by the same amount whatever the thread's lateness.
const float StreamManager::kTickMs = 100.0f;

StreamManager::StreamManager()
    : SYS::Thread("SND::StreamManager")
    , exitStop(std::make_unique<SYS::ThreadOwnerRegistration>(SYS::ThreadOwnerRank::kSoundStreaming,
                                                              [this] { SetRunning(false); }))
{
}

StreamManager::~StreamManager()
{
    // The registration's callback captures this, so it has to go before the members it would use.
    exitStop.reset();
    SetRunning(false);
}

void StreamManager::AddStream(AbstractSound* sound, Emitter* emitter)
{
    std::lock_guard<std::recursive_mutex> guard(pendingLock);
    pendingAdditions.insert(Stream(sound, emitter));
    // The latest request wins: a removal followed by an addition before the next pass leaves just
    // the addition, so an active stream simply stays active.
    pendingRemovals.erase(Stream(sound, emitter));
}

void StreamManager::RemoveStream(AbstractSound* sound, Emitter* emitter)
{
    std::lock_guard<std::recursive_mutex> guard(pendingLock);
    pendingRemovals.insert(Stream(sound, emitter));
    pendingAdditions.erase(Stream(sound, emitter));
}

bool StreamManager::IsStreamed(AbstractSound* sound, Emitter* emitter)
{
    std::lock_guard<std::recursive_mutex> guard(pendingLock);
    const Stream stream(sound, emitter);
    // A queued removal counts at once, even while the pair is still in the active set.
    if (pendingRemovals.count(stream))
        return false;
    return active.count(stream) != 0 || pendingAdditions.count(stream) != 0;
}

void StreamManager::ForgetSound(AbstractSound* sound)
{
    std::lock_guard<std::recursive_mutex> pass(passLock);
    std::lock_guard<std::recursive_mutex> guard(pendingLock);
    for (std::set<Stream>* streams : {&active, &pendingAdditions, &pendingRemovals})
        for (auto it = streams->begin(); it != streams->end();)
            it = it->first == sound ? streams->erase(it) : std::next(it);
}

void StreamManager::Connect(PlayingCallback& callback)
{
    std::lock_guard<std::recursive_mutex> guard(signalLock);
    callbacks.insert(&callback);
    callback.connected = true;
}

void StreamManager::Disconnect(PlayingCallback& callback)
{
    std::lock_guard<std::recursive_mutex> guard(signalLock);
    if (!callback.connected)
        return;
    callback.OnStop();
    callback.connected = false;
    callbacks.erase(&callback);
}

void StreamManager::SetRunning(bool value)
{
    if (running == value)
        return;
    // The flag changes first: MainLoop would return at once if Start ran while it was false, and
    // Join would wait forever if it were still true.
    running = value;
    if (value) {
        Start();
        started = true;
    } else if (started) {
        Join();
        started = false;
    }
}

void StreamManager::RunPass()
{
    {
        std::lock_guard<std::recursive_mutex> pass(passLock);
        // Sounds are updated from a copy once the pending lock is released, since an update may
        // queue changes and take the sound's own lock, which comes before the pending lock.
        std::vector<Stream> updated;
        {
            std::lock_guard<std::recursive_mutex> guard(pendingLock);
            for (const Stream& stream : pendingRemovals)
                active.erase(stream);
            pendingRemovals.clear();
            active.insert(pendingAdditions.begin(), pendingAdditions.end());
            pendingAdditions.clear();
            updated.assign(active.begin(), active.end());
        }
        // A sound destroyed by an update (on this thread) leaves the set.
        for (const Stream& stream : updated)
            if (stream.first && stream.second && active.count(stream))
                stream.first->Update(*stream.second);
    }

    std::lock_guard<std::recursive_mutex> guard(signalLock);
    // A callback may end itself or another one during the tick.
    const std::vector<PlayingCallback*> ticked(callbacks.begin(), callbacks.end());
    for (PlayingCallback* callback : ticked)
        if (callbacks.count(callback))
            callback->Update(kTickMs);
}

void StreamManager::MainLoop()
{
    while (running) {
        SYS::Thread::Sleep(100);
        // Tested again because a stop may arrive during the sleep; the pass is then skipped.
        if (running)
            RunPass();
    }
}

} // namespace SND
