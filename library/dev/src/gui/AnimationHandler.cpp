#include "library/dev/src/gui/AnimationHandler.h"
#include "platform/luaplus/LuaDispatch.h"

#include <boost/signals2/signal.hpp>

namespace GUI {

struct AnimationHandler::Signal
{
    boost::signals2::signal<void(Widget*, float)> animate;
};

AnimationHandler::AnimationHandler() = default;

AnimationHandler::~AnimationHandler()
{
    DisconnectAll();
}

void AnimationHandler::SetAnimated(bool value)
{
    if (animated == value)
        return;
    animated = value;
    accumulated = 0.0f;
}

void AnimationHandler::SetAnimationDelayInMs(uint32_t ms)
{
    period = static_cast<float>(ms) / 1000.0f;
}

uint32_t AnimationHandler::GetAnimationDelayInMs() const
{
    // Converting a float beyond the range of the result is undefined: clamp.
    return LuaPlus::SaturatingCount<uint32_t>(period * 1000.0f);
}

bool AnimationHandler::IsActive() const
{
    return animated && HasSlots();
}

bool AnimationHandler::HasSlots() const
{
    return signal && signal->animate.num_slots() != 0;
}

boost::signals2::connection AnimationHandler::Connect(const Slot& slot)
{
    if (!signal)
        signal = std::make_shared<Signal>();
    return signal->animate.connect(slot);
}

void AnimationHandler::DisconnectAll()
{
    if (!signal)
        return;
    signal->animate.disconnect_all_slots();
    signal.reset();
}

void AnimationHandler::Update(Widget* widget, float dt)
{
    accumulated += dt;
    if (accumulated < period)
        return;
    const float elapsed = accumulated;
    // Reset before the call, which may delete the widget and so this handler.
    accumulated = 0.0f;
    // Held for the call: a slot may disconnect everything meanwhile.
    const std::shared_ptr<Signal> held = signal;
    if (held && held->animate.num_slots() != 0)
        held->animate(widget, elapsed);
}

} // namespace GUI
