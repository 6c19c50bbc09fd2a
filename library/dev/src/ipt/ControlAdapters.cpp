/*
 * Computes the state of derived controls from the wrapped control's present state and what Update
 * remembered of earlier frames. IsOn must therefore be read before the frame's Update: afterwards
 * the remembered state has caught up and a press or release edge is gone.
 */
#include "library/dev/src/ipt/InputClock.h"
#include "library/dev/src/ipt/IptLog.h"
#include "library/dev/src/ipt/ControlAdapters.h"

#include <algorithm>

#include "library/dev/src/ipt/Device.h"
#include "library/dev/src/sys/Timer.h"

namespace IPT {

void BinaryControlPressed::Update()
{
    previous = wrapped.IsOn();
}

bool BinaryControlPressed::IsOn() const
{
    return wrapped.IsOn() && !previous;
}

void BinaryControlReleased::Update()
{
    const bool old = previous;
    previous = wrapped.IsOn();
    // Only the off-to-on change stamps the time, so holding the control does not shorten the
    // measured press.
    if (!old && previous)
        pressTime = Now();
}

bool BinaryControlReleased::IsOn() const
{
    if (wrapped.IsOn() || !previous)
        return false;
    const float pressed = static_cast<float>(pressTime);
    const float now = static_cast<float>(Now());
    // With a minimum of 300, a press stamped at 1000 and let go at 1250 is refused, since 1300 is
    // past 1250. The default maximum sets no practical limit.
    return pressed + minimumPressedTime <= now && now <= pressed + maximumPressedTime;
}

void BinaryControlDoubleClicked::Update()
{
    const uint32_t now = Now();
    if (wrapped.IsOn()) {
        ++onFrames;
        lastOnTime = now;
    } else if (onFrames != 0 && now - lastOnTime > kWindow) {
        onFrames = 0;
        lastOnTime = 0;
    }
}

bool BinaryControlDoubleClicked::IsOn() const
{
    // On at 1000 and again at 1100 reports at 1100; that frame's Update raises the count to 2,
    // which ends the report.
    return wrapped.IsOn() && onFrames == 1 && Now() - lastOnTime < kWindow;
}

// State 0 waits for a press, 1 times it, 3 waits for a second press and 4 rests until 210 ms have
// passed. Pressed at 1000 and released at 1080, with no second press, the result becomes 1 in the
// first Update at or after 1210.
void BinaryControlOnDoubleClickAdapter::Update()
{
    const bool on = wrapped.IsOn();
    const uint32_t now = Now();
    const uint32_t d = now - timeStamp;
    switch (state) {
    case 0:
        if (on) {
            timeStamp = now;
            state = 1;
        }
        break;
    case 1:
        if (d >= kWait) {
            state = 4;
        } else if (d < kClick) {
            if (!on)
                state = 3;
        } else if (!on) {
            result = 1;
            state = 4;
        }
        break;
    case 3:
        if (on) {
            state = 4;
        } else if (d >= kWait) {
            result = 1;
            // A zero stamp makes the elapsed time in state 4 the clock value itself, so the next
            // Update normally clears the result.
            timeStamp = 0;
            state = 4;
        }
        break;
    case 4:
        if (d >= kWait) {
            result = 0;
            state = 0;
            timeStamp = 0;
        }
        break;
    default:
        break;
    }
}

bool Analogic2BinaryControlAdapter::IsOn() const
{
    // The limit is the float 0.4 widened to double, so a value of exactly 0.4f stays off.
    return static_cast<double>(wrapped.GetValue()) > static_cast<double>(0.4f);
}

void AllBinaryControl::Add(BinaryControl_ABC& control)
{
    if (std::find(controls.begin(), controls.end(), &control) == controls.end())
        controls.push_back(&control);
}

bool AllBinaryControl::IsOn() const
{
    // all_of is true for an empty list, so without this test a chord with no controls would be on.
    if (controls.empty())
        return false;
    return std::all_of(controls.begin(), controls.end(), [](const BinaryControl_ABC* c) { return c->IsOn(); });
}

Device* AllBinaryControl::GetDevice() const
{
    return &EmptyDevice::GetShared();
}

std::string AllBinaryControl::GetName() const
{
    if (controls.empty())
        return std::string();
    if (controls.size() == 1)
        return controls.front()->GetName();
    std::string name = "( " + controls.front()->GetName() + " )";
    for (std::size_t i = 1; i < controls.size(); ++i)
        name += "+( " + controls[i]->GetName() + " )";
    return name;
}

} // namespace IPT
