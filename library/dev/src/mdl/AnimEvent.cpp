/*
 * A clip's timed events are held in one list sorted by time, and those a time step passes are
 * fired on an EventLauncher. The step is first wrapped into the clip's duration, then the list is
 * scanned in order, and each event's own Fire picks the launcher call. The sorting done in
 * AddEvent is what lets the scan stop early, so an event needs its time before it is added. The
 * player deletes the events it holds, and a cloned player gets copies of them.
 */
#include "library/dev/src/mdl/AnimEvent.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "library/dev/src/mdl/EventLauncher.h"
#include "library/dev/src/spm/Mtx4x3.h"

namespace MDL {

const char* AnimEvent::GetTypeName(int32_t type)
{
    switch (type) {
    case eEffect:
        return "Effect";
    case eSound:
        return "Sound";
    case eCustom:
        return "Custom";
    default:
        return "Error";
    }
}

std::string AnimEvent::Prefix() const
{
    std::ostringstream text;
    // The time is multiplied by 1000, so a sound at 0.5 begins with "Sound:500".
    text << GetTypeName(eventType) << ":" << time * 1000.0f;
    return text.str();
}

void PlayEffectEvent::Fire(EventLauncher& launcher) const
{
    const SYS::Symbol hotPoint = SYS::Symbol::FromString(hotPointName);
    // inWorldSpace counts only when the effect is not attached, and the launcher receives its
    // negation: true here arrives as false.
    if (attachToHotPoint)
        launcher.PlayEffect(effectName, hotPoint, SPM::Mtx4x3::Identity());
    else
        launcher.PlayEffectInWorld(effectName, hotPoint, !inWorldSpace);
}

std::string PlayEffectEvent::ToString() const
{
    return Prefix() + ":" + effectName + ":" + hotPointName + ":" + (attachToHotPoint ? "1" : "0") + ":" +
           (inWorldSpace ? "1" : "0");
}

void PlaySoundEvent::Fire(EventLauncher& launcher) const
{
    launcher.PlaySound(soundName);
}

std::string PlaySoundEvent::ToString() const
{
    return Prefix() + ":" + soundName;
}

void CustomEvent::Fire(EventLauncher& launcher) const
{
    launcher.PlayCustom(customKey.ToString());
}

std::string CustomEvent::ToString() const
{
    return Prefix() + ":" + customKey.ToString();
}

float WrapTime(float t, float d)
{
    // fmod keeps the sign of t, hence the correction: with d = 1, 2.5 gives 0.5, and -0.25 first
    // stays -0.25, then becomes 0.75. d must not be zero, as the remainder would be NaN.
    float r = std::fmod(t, d);
    if (r < 0.0f)
        r += d;
    return r;
}

AnimEventPlayer::~AnimEventPlayer()
{
    for (AnimEvent* const event : events)
        delete event;
}

// Takes ownership of the event; null is ignored. The sort is stable, so events with equal times
// fire in the order they were added. A later SetTime on an event does not move it in the list.
void AnimEventPlayer::AddEvent(AnimEvent* event)
{
    if (!event)
        return;
    events.push_back(event);
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimEvent* a, const AnimEvent* b) { return a->GetTime() < b->GetTime(); });
}

void AnimEventPlayer::AddPlayEffectEvent(float time, const std::string& effect, const std::string& hotPoint,
                                         bool attach, bool inWorldSpace)
{
    PlayEffectEvent* const event = new PlayEffectEvent;
    event->SetTime(time);
    event->effectName = effect;
    event->hotPointName = hotPoint;
    event->attachToHotPoint = attach;
    event->inWorldSpace = inWorldSpace;
    AddEvent(event);
}

void AnimEventPlayer::AddPlaySoundEvent(float time, const std::string& sound)
{
    PlaySoundEvent* const event = new PlaySoundEvent;
    event->SetTime(time);
    event->soundName = sound;
    AddEvent(event);
}

void AnimEventPlayer::AddCustomEvent(float time, const std::string& name)
{
    CustomEvent* const event = new CustomEvent;
    event->SetTime(time);
    event->SetCustomKey(name);
    AddEvent(event);
}

bool AnimEventPlayer::RemoveEvent(int32_t type, float time, const std::string& text, const std::string& hotPoint,
                                  bool attach, bool inWorldSpace)
{
    // Removes the first match only. Times match when less than 0.0001 apart, so 0.50005 finds an
    // event at 0.5. What text is compared with depends on the event's class; the hot point and
    // both flags matter for effects alone.
    for (auto it = events.begin(); it != events.end(); ++it) {
        const AnimEvent* const event = *it;
        if (event->GetEventType() != type || std::fabs(event->GetTime() - time) >= 0.0001f)
            continue;
        bool matches = false;
        if (const auto* const custom = dynamic_cast<const CustomEvent*>(event))
            matches = custom->GetCustomKey().ToString() == text;
        else if (const auto* const effect = dynamic_cast<const PlayEffectEvent*>(event))
            matches = effect->effectName == text && effect->hotPointName == hotPoint &&
                      effect->attachToHotPoint == attach && effect->inWorldSpace == inWorldSpace;
        else if (const auto* const sound = dynamic_cast<const PlaySoundEvent*>(event))
            matches = sound->soundName == text;
        if (matches) {
            delete event;
            events.erase(it);
            return true;
        }
    }
    return false;
}

float AnimEventPlayer::GetCustomEventTime(const std::string& name) const
{
    // With several events of the same name, the earliest one answers, because the list is sorted;
    // -1 means none was found.
    for (const AnimEvent* const event : events)
        if (const auto* const custom = dynamic_cast<const CustomEvent*>(event))
            if (custom->GetCustomKey().ToString() == name)
                return event->GetTime();
    return -1.0f;
}

AnimEventPlayer* AnimEventPlayer::Clone() const
{
    AnimEventPlayer* const copy = new AnimEventPlayer;
    for (const AnimEvent* const event : events)
        copy->AddEvent(event->Clone());
    return copy;
}

void AnimEventPlayer::FireEvents(float newTime, float oldTime, EventLauncher* launcher, float duration) const
{
    // A clip without length has no interval to fire in.
    if (newTime <= oldTime || !launcher || !(duration > 0.0f))
        return;
    // With a duration of 2, a step from 2.5 to 3.0 becomes 0.5 to 1.0, and events within those
    // bounds fire.
    const float lo = WrapTime(oldTime, duration);
    const float hi = WrapTime(newTime, duration);
    for (const AnimEvent* const event : events) {
        if (event->GetTime() < lo)
            continue;
        if (event->GetTime() > hi)
            break;
        event->Fire(*launcher);
    }
}

} // namespace MDL
