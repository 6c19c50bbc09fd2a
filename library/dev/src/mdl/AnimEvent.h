#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/sys/Symbol.h"

namespace MDL {

class EventLauncher;

// A timed action of an animation clip.
class AnimEvent
{
public:
    enum Type : int32_t { eNone = 0, eEffect = 1, eSound = 2, eCustom = 3 };

    AnimEvent() = default;
    explicit AnimEvent(int32_t type) : eventType(type) {}
    virtual ~AnimEvent() = default;
    virtual void Fire(EventLauncher& launcher) const = 0;
    virtual std::string ToString() const = 0;
    virtual AnimEvent* Clone() const = 0;

    int32_t GetEventType() const { return eventType; }
    float GetTime() const { return time; }
    void SetTime(float value) { time = value; }
    static const char* GetTypeName(int32_t type);

protected:
    // Type name and milliseconds, the start every text form shares.
    std::string Prefix() const;

private:
    int32_t eventType = eNone;
    float time = -1.0f;
};

class PlayEffectEvent : public AnimEvent
{
public:
    PlayEffectEvent() : AnimEvent(eEffect) {}
    void Fire(EventLauncher& launcher) const override;
    std::string ToString() const override;
    AnimEvent* Clone() const override { return new PlayEffectEvent(*this); }

    std::string effectName;
    std::string hotPointName = "ROOT";
    bool attachToHotPoint = false;
    bool inWorldSpace = false;
};

class PlaySoundEvent : public AnimEvent
{
public:
    PlaySoundEvent() : AnimEvent(eSound) {}
    void Fire(EventLauncher& launcher) const override;
    std::string ToString() const override;
    AnimEvent* Clone() const override { return new PlaySoundEvent(*this); }

    std::string soundName;
};

class CustomEvent : public AnimEvent
{
public:
    CustomEvent() : AnimEvent(eCustom) {}
    void Fire(EventLauncher& launcher) const override;
    std::string ToString() const override;
    AnimEvent* Clone() const override { return new CustomEvent(*this); }

    void SetCustomKey(const std::string& text) { customKey = SYS::Symbol::FromString(text); }
    const SYS::Symbol& GetCustomKey() const { return customKey; }

private:
    SYS::Symbol customKey;
};

// t wrapped into [0, d): the remainder, plus d when negative.
float WrapTime(float t, float d);

// The events of one clip, by ascending time; owns them.
class AnimEventPlayer
{
public:
    AnimEventPlayer() = default;
    virtual ~AnimEventPlayer();
    AnimEventPlayer(const AnimEventPlayer&) = delete;
    AnimEventPlayer& operator=(const AnimEventPlayer&) = delete;

    void AddEvent(AnimEvent* event);
    void AddPlayEffectEvent(float time, const std::string& effect, const std::string& hotPoint, bool attach,
                            bool inWorldSpace);
    void AddPlaySoundEvent(float time, const std::string& sound);
    void AddCustomEvent(float time, const std::string& name);
    bool RemoveEvent(int32_t type, float time, const std::string& text, const std::string& hotPoint, bool attach,
                     bool inWorldSpace);
    float GetCustomEventTime(const std::string& name) const;
    AnimEventPlayer* Clone() const;
    // Fires, on the launcher, the events of the wrapped interval from the
    // old time to the new one, both ends included; nothing unless time moves
    // forward.
    void FireEvents(float newTime, float oldTime, EventLauncher* launcher, float duration) const;

    const std::vector<AnimEvent*>& GetEvents() const { return events; }

private:
    std::vector<AnimEvent*> events;
};

} // namespace MDL
