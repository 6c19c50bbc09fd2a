#pragma once

#include <functional>
#include <memory>

#include <boost/signals2/connection.hpp>

namespace GUI {

class Widget;

// A widget's animation settings and its animate signal, made on the first
// connection so that widgets nobody animates carry none.
class AnimationHandler
{
public:
    using Slot = std::function<void(Widget*, float)>;

    AnimationHandler();
    ~AnimationHandler();
    AnimationHandler(const AnimationHandler&) = delete;
    AnimationHandler& operator=(const AnimationHandler&) = delete;

    bool IsAnimated() const { return animated; }
    void SetAnimated(bool value) { animated = value; }
    float GetDelay() const { return delay; }
    void SetDelay(float seconds) { delay = seconds; }
    float GetElapsed() const { return elapsed; }
    void ResetElapsed() { elapsed = 0.0f; }

    // Adds the time; once the delay is reached the signal gets (widget,
    // elapsed time) and the elapsed time starts again from 0.
    void Update(Widget* widget, float seconds);
    boost::signals2::connection Connect(const Slot& slot);
    bool HasSlots() const;
    void DeleteSignal();

private:
    struct Signal;

    // Shared so that an emission keeps it alive when a slot deletes it.
    std::shared_ptr<Signal> signal;
    float delay = 0.0f;
    float elapsed = 0.0f;
    bool animated = false;
};

} // namespace GUI
