#pragma once

#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

namespace XML { class Element; }

namespace SND {

class Emitter;

// Reference distance, max distance and rolloff of the inverse distance law.
class DistanceAttenuation
{
public:
    DistanceAttenuation() = default;
    virtual ~DistanceAttenuation() = default;
    DistanceAttenuation(const DistanceAttenuation&) = default;
    DistanceAttenuation& operator=(const DistanceAttenuation&) = default;

    float GetReferenceDistance() const { return referenceDistance; }
    float GetMaxDistance() const { return maxDistance; }
    float GetRolloff() const { return rolloff; }
    void SetReferenceDistance(float value) { referenceDistance = value; }
    void SetMaxDistance(float value) { maxDistance = value; }
    void SetRolloff(float value) { rolloff = value; }

    // The rolloff that gives `gain` at `distance` under the current model;
    // the current rolloff when the distance is not beyond the reference one.
    float ComputeRolloffForAttenuationDistance(float distance, float gain) const;
    void SetAttenuationDistance(float distance) { rolloff = ComputeRolloffForAttenuationDistance(distance, 0.05f); }
    void SetHalfDistance(float distance) { rolloff = ComputeRolloffForAttenuationDistance(distance, 0.5f); }

private:
    float referenceDistance = 1.0f;
    float maxDistance = std::numeric_limits<float>::max();
    float rolloff = 1.0f;
};

// The OpenAL listener with the values last given to it.
class Listener
{
public:
    virtual ~Listener() = default;

    void SetTransform(const SPM::Mtx4x3& value);
    void SetVelocity(const SPM::V3d& value);
    const SPM::Mtx4x3& GetTransform() const { return transform; }
    const SPM::V3d& GetVelocity() const { return velocity; }

private:
    SPM::Mtx4x3 transform;
    SPM::V3d velocity;
};

// A named pool of voices: its limit, which voice gives way, its category
// (the music or the sound switch and volume), 2D or 3D, its attenuation.
class EmitterGroup
{
public:
    static const char* const kMusicCategory;

    explicit EmitterGroup(const std::string& name);
    // Its emitters are reset and left to the collector: holders find them inactive.
    virtual ~EmitterGroup();
    EmitterGroup(const EmitterGroup&) = delete;
    EmitterGroup& operator=(const EmitterGroup&) = delete;

    const std::string& GetName() const { return name; }

    // An available emitter, a new one under the limit, else (steal) the least
    // recently played one; null only when full and not stealing.
    Emitter* GetFreeEmitter(bool steal);
    void AddEmitter(Emitter* emitter);
    void ReadXml(const XML::Element& element);

    // 0: no limit. A lower limit drops the emitters past it.
    void SetMaxSounds(unsigned value);
    unsigned GetMaxSounds() const { return maxSounds; }
    void Set2D(bool value);
    bool Is2D() const { return is2D; }
    void SetCategory(const std::string& value);
    const std::string& GetCategory() const { return category; }
    bool IsMusic() const { return category == kMusicCategory; }
    void SetVolume(float value);
    float GetVolume() const { return volume; }
    // The manager's music or sound switch, as the category says, and the group's own.
    bool IsEnabled() const;
    void SetEnabled(bool value);
    DistanceAttenuation& GetAttenuation() { return attenuation; }
    const DistanceAttenuation& GetAttenuation() const { return attenuation; }

    void StopAll();
    void StopSound(const std::string& soundName);
    void SetPositionAll(const SPM::V3d& position);
    void SetVelocityAll(const SPM::V3d& velocity);
    bool AreAllIdle() const;
    unsigned GetEmitterCount() const { return static_cast<unsigned>(emitters.size()); }
    const std::set<Emitter*>& GetEmitters() const { return emitters; }
    void ForEachEmitter(const std::function<void(Emitter&)>& operation) const;

    void LogState() const;

private:
    void Retire(Emitter* emitter);

    std::string name;
    bool enabled = true;
    unsigned maxSounds = 1;
    DistanceAttenuation attenuation;
    bool is2D = true;
    std::string category = "undefined";
    float volume = 1.0f;
    std::set<Emitter*> emitters;
};

// The sound manager's groups by name (case-sensitive).
class EmitterManager
{
public:
    EmitterManager() = default;
    virtual ~EmitterManager();
    EmitterManager(const EmitterManager&) = delete;
    EmitterManager& operator=(const EmitterManager&) = delete;

    // A new group at the manager's sound volume (replacing one of that name).
    EmitterGroup* CreateGroup(const std::string& name);
    EmitterGroup* GetOrCreateGroup(const std::string& name);
    EmitterGroup* FindGroup(const std::string& name) const;
    Emitter* FindFreeEmitter(const std::string& name);
    Emitter* GetEmitter(const std::string& name, bool steal);
    unsigned GetGroupEmitterCount(const std::string& name) const;
    unsigned CountEmitters() const;
    bool AreAllIdle() const;
    void DeleteAllGroups();
    const std::map<std::string, EmitterGroup*>& GetGroups() const { return groups; }

    void SetPositionOf2DEmitters(const SPM::V3d& position);
    void SetVelocityOf2DEmitters(const SPM::V3d& velocity);
    void SetMusicVolume(float value);
    void SetSoundVolume(float value);
    void StopAll();
    void StopAllNow();
    void StopAllMusics();
    void StopAllSounds();
    void ForEachEmitter(const std::function<void(Emitter&)>& operation) const;
    void ForEachSoundGroup(const std::function<void(EmitterGroup&)>& operation) const;
    void ForEachMusicGroup(const std::function<void(EmitterGroup&)>& operation) const;

    void LogState() const;

private:
    std::map<std::string, EmitterGroup*> groups;
};

} // namespace SND
