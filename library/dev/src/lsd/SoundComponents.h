#pragma once

#include <limits>
#include <map>
#include <string>

#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/snd/EmitterGroup.h"
#include "library/dev/src/sys/Symbol.h"

namespace SND { class Emitter; }

namespace LSD {

// Named sound sources that sit at the element's position. The emitters
// belong to their groups; the map only borrows them.
class SoundEmitterComponent : public ElementComponent
{
public:
    struct SymbolOrder
    {
        bool operator()(SYS::Symbol a, SYS::Symbol b) const { return a.GetIndex() < b.GetIndex(); }
    };
    using Sources = std::map<SYS::Symbol, SND::Emitter*, SymbolOrder>;

    // Group of a source whose name names no group.
    static const char* const kDefaultGroup;

    // Its work follows the element's moves: nothing to do each frame.
    SoundEmitterComponent()
    {
        SetWantsCompute(false);
        SetWantsRendered(false);
    }
    ~SoundEmitterComponent() override;
    const std::string& GetName() const override;
    void OnMatrixChanged(const SPM::Mtx4x3& matrix) override;
    void OnPositionChanged(const SPM::V3d& position) override;
    void Reset() override;

    // The source's emitter, made anew when missing or its source went;
    // stopped, with neutral gain and pitch. Null when no voice is free.
    SND::Emitter* GetSource(SYS::Symbol source);
    SND::Emitter* FindSource(SYS::Symbol source) const;
    // An unknown sound plays the manager's null sound.
    SND::Emitter* PlaySound(const std::string& sound, SYS::Symbol source);
    void StopSource(SYS::Symbol source);
    // The rolloff halves the gain at `half`.
    void SetSourceAttenuation(SYS::Symbol source, float min, float half, float max);
    void ApplyAttenuation(const SND::DistanceAttenuation& attenuation, SYS::Symbol source);
    // Stops every source, keeping them.
    void StopAll();
    // Stops and gives back every source.
    void ReleaseAll();
    const Sources& GetSources() const { return sources; }

private:
    SND::Emitter* CreateSource(SYS::Symbol source);

    Sources sources;
};

// Starts the element's ambience when the listener comes within range and
// stops it when the listener leaves.
class AmbientSoundComponent : public ElementComponent
{
public:
    static const char* const kSource;

    AmbientSoundComponent() = default;
    const std::string& GetName() const override;
    void Compute() override;
    void ReadFromXml(const XML::Element& entry) override;
    void OnElementInitialized() override;
    void Reset() override;

    // Nothing without a sound name.
    void Activate();
    void Deactivate();
    bool IsActive() const { return active; }
    bool IsPlaying() const { return playing; }
    const std::string& GetSoundName() const { return soundName; }
    float GetMaxRange() const { return maxRange; }
    const SND::DistanceAttenuation& GetAttenuation() const { return attenuation; }

private:
    std::string soundName;
    float maxRange = std::numeric_limits<float>::max();
    bool active = false;
    bool playing = false;
    SND::DistanceAttenuation attenuation;
};

// Carries the sound listener with its element.
class SoundListenerComponent : public ElementComponent
{
public:
    const std::string& GetName() const override;
    void OnMatrixChanged(const SPM::Mtx4x3& matrix) override;
    void OnPositionChanged(const SPM::V3d& position) override;
    // The element hands its angles over in degrees.
    void OnRotationChanged(const SPM::V3d& degrees) override;
};

} // namespace LSD
