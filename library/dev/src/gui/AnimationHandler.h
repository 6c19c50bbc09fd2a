#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <boost/signals2/connection.hpp>

namespace GUI {

class Widget;

// A widget's throttled per-frame callback: while animated, the animate
// signal gets (widget, gathered seconds) at most once a period. The signal
// is made by the first connection, so widgets nobody animates carry none.
class AnimationHandler
{
public:
    using Slot = std::function<void(Widget*, float)>;

    AnimationHandler();
    ~AnimationHandler();
    AnimationHandler(const AnimationHandler&) = delete;
    AnimationHandler& operator=(const AnimationHandler&) = delete;

    // A change resets the gathered time; the same value keeps it.
    void SetAnimated(bool value);
    bool IsSetAsAnimated() const { return animated; }
    void SetAnimationDelayInMs(uint32_t ms);
    uint32_t GetAnimationDelayInMs() const;
    float GetAccumulatedTime() const { return accumulated; }
    // Animated, with a signal that has a slot.
    bool IsActive() const;
    // A slot is connected, animated or not.
    bool HasSlots() const;

    boost::signals2::connection Connect(const Slot& slot);
    // Safe from a slot of the running emission: the slots are disconnected
    // at once, the signal is freed when the emission returns.
    void DisconnectAll();
    // Adds dt (seconds); once the period is reached, calls the slots with
    // the whole gathered time and starts again from 0.
    void Update(Widget* widget, float dt);

private:
    struct Signal;

    bool animated = false;
    float period = 0.0f;
    float accumulated = 0.0f;
    std::shared_ptr<Signal> signal;
};

} // namespace GUI
