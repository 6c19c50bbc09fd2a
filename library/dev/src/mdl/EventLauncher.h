/*
 * Declares the base class that decouples animation events from whatever renders and plays them. A
 * derived class supplies the look-ups, the play and stop methods turn names into nodes with them,
 * and the connected slots do the work. Emission depends on one shared flag, enabled, which starts
 * out true.
 */
#pragma once

#include <string>

#include <boost/signals2/signal.hpp>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/sys/Symbol.h"

namespace SPM {
class TNode;
}

namespace MDL {

class Shading;

// How animation events act on the world: effects at hot points, sounds and
// custom events go out as signals that the owner connects.
class EventLauncher
{
public:
    // The last slot's answer; false without slots.
    struct LastAnswer
    {
        using result_type = bool;
        // Dereferencing a signals2 slot iterator is what calls the slot, so the loop has to visit
        // each position though just the final value is kept: slots answering true, then false give
        // false.
        template <class Iterator>
        bool operator()(Iterator first, Iterator last) const
        {
            bool answer = false;
            for (; first != last; ++first)
                answer = *first;
            return answer;
        }
    };
    using PlayEffectSignal = boost::signals2::signal<void(const std::string&, SPM::TNode*, const SPM::Mtx4x3&)>;
    using StopEffectSignal = boost::signals2::signal<bool(const std::string&, SPM::TNode*), LastAnswer>;
    using PlaySoundSignal = boost::signals2::signal<void(const std::string&, const std::string&)>;
    using CustomSignal = boost::signals2::signal<void(const std::string&)>;

    EventLauncher() = default;
    virtual ~EventLauncher() = default;
    EventLauncher(const EventLauncher&) = delete;
    EventLauncher& operator=(const EventLauncher&) = delete;

    virtual Shading& GetShading() = 0;
    virtual SPM::TNode* GetHotPoint(const SYS::Symbol& name) = 0;
    // Used to find hot points when effects start or stop; null means an unknown name, and nothing
    // is emitted then.
    virtual SPM::TNode* GetNode(const SYS::Symbol& name) = 0;

    void PlayEffect(const std::string& effect, const SYS::Symbol& hotPoint, const SPM::Mtx4x3& matrix);
    void PlayEffectInWorld(const std::string& effect, const SYS::Symbol& hotPoint, bool keepOrientation);
    void StopEffect(const std::string& effect, const SYS::Symbol& hotPoint);
    void PlaySound(const std::string& sound);
    void PlayCustom(const std::string& event);

    // Events arriving while this is off are dropped, not queued; connections stay.
    void SetEnabled(bool value) { enabled = value; }
    bool IsEnabled() const { return enabled; }

    PlayEffectSignal& GetPlayEffectSignal() { return playEffect; }
    StopEffectSignal& GetStopEffectSignal() { return stopEffect; }
    PlaySoundSignal& GetPlaySoundSignal() { return playSound; }
    CustomSignal& GetCustomSignal() { return custom; }

private:
    bool enabled = true;
    PlayEffectSignal playEffect;
    StopEffectSignal stopEffect;
    PlaySoundSignal playSound;
    CustomSignal custom;
};

} // namespace MDL
