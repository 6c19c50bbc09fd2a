#include "gui/AnimationHandler.h"

#include <boost/signals2/signal.hpp>

namespace GUI {

struct AnimationHandler::Signal
{
    boost::signals2::signal<void(Widget*, float)> animate;
};

AnimationHandler::AnimationHandler() = default;
AnimationHandler::~AnimationHandler() = default;

void AnimationHandler::Update(Widget* widget, float seconds)
{
    elapsed += seconds;
    if (elapsed < delay)
        return;
    const float total = elapsed;
    elapsed = 0.0f;
    const std::shared_ptr<Signal> held = signal;
    if (held && !held->animate.empty())
        held->animate(widget, total);
}

boost::signals2::connection AnimationHandler::Connect(const Slot& slot)
{
    if (!signal)
        signal = std::make_shared<Signal>();
    return signal->animate.connect(slot);
}

bool AnimationHandler::HasSlots() const
{
    return signal && signal->animate.num_slots() != 0;
}

void AnimationHandler::DeleteSignal()
{
    signal.reset();
}

} // namespace GUI
