#pragma once

#include <atomic>
#include <mutex>
#include <memory>
#include <set>
#include <utility>

#include "library/dev/src/sys/Thread.h"

namespace SND {

class AbstractSound;
class Emitter;
class PlayingCallback;

// The stream thread: every 100 ms it applies the pending stream changes,
// services the streamed sounds and ticks the playing callbacks (fades, ends
// of sounds). Lock order: a sound's lock before the pending lock; the signal
// lock before a sound's lock.
class StreamManager : public SYS::Thread
{
public:
    using Stream = std::pair<AbstractSound*, Emitter*>;

    StreamManager();
    ~StreamManager() override;

    void AddStream(AbstractSound* sound, Emitter* emitter);
    void RemoveStream(AbstractSound* sound, Emitter* emitter);
    bool IsStreamed(AbstractSound* sound, Emitter* emitter);
    // Off every set, once no pass is using it: a streaming sound calls it
    // first thing in its destructor, or the thread could update freed memory.
    void ForgetSound(AbstractSound* sound);

    // Ticked from the next pass on.
    void Connect(PlayingCallback& callback);
    // OnStop, then off the tick, when active.
    void Disconnect(PlayingCallback& callback);

    // Starts the thread, or stops and joins it.
    void SetRunning(bool value);
    bool IsRunning() const { return running; }

    // One pass of the thread's body, without its sleep.
    void RunPass();

    static const float kTickMs;

protected:
    void MainLoop() override;

private:
    std::set<Stream> active;
    std::set<Stream> pendingAdditions;
    std::set<Stream> pendingRemovals;
    std::recursive_mutex pendingLock;
    // Held while a pass applies the pending sets and updates the streams.
    std::recursive_mutex passLock;
    std::recursive_mutex signalLock;
    std::atomic<bool> running{false};
    bool started = false;
    std::set<PlayingCallback*> callbacks;
    std::unique_ptr<SYS::ThreadOwnerRegistration> exitStop;
};

} // namespace SND
