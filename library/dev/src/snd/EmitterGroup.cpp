/*
 * Pools OpenAL voices in named groups and passes volume, position, attenuation and stop requests
 * down to them. A request enters the manager by group name, which finds or creates the group, and
 * the group then reuses, creates or steals an emitter. Groups are owned by the manager's map and
 * deleted with it, while emitters are only retired and left to the collector. The listener state
 * and the music and sound settings come from the SoundManager singleton, and each use here copes
 * with its absence. The category string decides whether a group follows the music or the sound
 * settings.
 */
#include "library/dev/src/snd/EmitterGroup.h"

#include <cstdint>
#include <iterator>
#include <limits>

#include <AL/al.h>

#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/SndLog.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/XmlProperty.h"
#include "library/dev/src/xml/Document.h"

namespace SND {


// Solves the inverse distance law gain = r / (r + rolloff * (distance - r)) for rolloff. With r =
// 2, distance 6 and gain 0.5 this gives 2 / 4 * 1 = 0.5, and back again 2 / (2 + 0.5 * 4) = 0.5.
// The gain must not be 0, since it is a divisor.
float DistanceAttenuation::ComputeRolloffForAttenuationDistance(float distance, float gain) const
{
    const float r = referenceDistance;
    // Strictly beyond the reference distance, so distance - r below cannot be zero.
    if (distance > 0.0f && distance > r) {
        const ALint model = alGetInteger(AL_DISTANCE_MODEL);
        if (model == AL_INVERSE_DISTANCE_CLAMPED || model == AL_INVERSE_DISTANCE)
            return (r / (distance - r)) * ((1.0f - gain) / gain);
        // The formula holds for the inverse models only; under another model the rolloff stays as
        // it is, without a log line.
        return rolloff;
    }
    SYS_LOG_ERROR(logger, "DistanceAttenuation", "Attenuation distance should be greater than min distance");
    return rolloff;
}

// Keeps a copy for GetTransform, then passes position and orientation to the listener of the
// current OpenAL context.
void Listener::SetTransform(const SPM::Mtx4x3& value)
{
    transform = value;
    alListener3f(AL_POSITION, value.pos.x, value.pos.y, value.pos.z);
    // OpenAL wants six floats in this order: the "at" vector, then the "up" vector.
    const ALfloat orientation[] = {value.at.x, value.at.y, value.at.z, value.up.x, value.up.y, value.up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void Listener::SetVelocity(const SPM::V3d& value)
{
    velocity = value;
    alListener3f(AL_VELOCITY, value.x, value.y, value.z);
}

// IsMusic compares the whole string with case, so a category such as "Music" counts as sound.
const char* const EmitterGroup::kMusicCategory = "music";

EmitterGroup::EmitterGroup(const std::string& name) : name(name) {}

// The emitters outlive the group, so each is retired before the set forgets it.
EmitterGroup::~EmitterGroup()
{
    for (Emitter* emitter : emitters)
        Retire(emitter);
    emitters.clear();
}

void EmitterGroup::Retire(Emitter* emitter)
{
    // Never deleted here: the engine, a level element or a script may still
    // hold it; the collector finalises it once nothing does.
    emitter->Retire();
}

// The first available emitter wins, even after busy ones have been passed over. With a limit of 2
// and both voices busy at stamps 7 and 3, stealing returns the one at 3. It comes back as it
// stands, with no stop made here.
Emitter* EmitterGroup::GetFreeEmitter(bool steal)
{
    Emitter* best = nullptr;
    uint32_t bestStamp = std::numeric_limits<uint32_t>::max();
    for (Emitter* emitter : emitters) {
        if (emitter->IsAvailable())
            return emitter;
        if (emitter->GetPlayStamp() < bestStamp) {
            best = emitter;
            bestStamp = emitter->GetPlayStamp();
        }
    }
    // A limit of 0 skips this test, so an unlimited group makes a new emitter whenever all of its
    // own are busy.
    if (maxSounds != 0 && emitters.size() >= maxSounds && best)
        return steal ? best : nullptr;
    Emitter* const created = new Emitter(this);
    AddEmitter(created);
    return created;
}

// Puts the emitter at the listener with neutral gain and pitch before it joins the set. The limit
// is not checked here; GetFreeEmitter does that before it calls.
void EmitterGroup::AddEmitter(Emitter* emitter)
{
    const SoundManager* const manager = SoundManager::PeekInstance();
    if (manager) {
        emitter->SetPosition(manager->GetListenerTransform().pos);
        emitter->SetVelocity(manager->GetListenerVelocity());
    }
    emitter->SetGain(1.0f);
    emitter->SetPitch(1.0f);
    emitter->ApplyAttenuation();
    emitters.insert(emitter);
}

// A setter runs only when its property was read, so a missing one keeps the group's present value.
// The order matters: min_distance must be set before the two distances that derive a rolloff from
// it.
void EmitterGroup::ReadXml(const XML::Element& element)
{
    std::string newCategory;
    if (detail::ReadXmlProperty(element, true, "category", newCategory))
        SetCategory(newCategory);
    unsigned max = 1;
    if (detail::ReadXmlProperty(element, true, "max_sounds", max))
        SetMaxSounds(max);
    bool flat = true;
    // The second spelling is looked up only when the first is not found.
    if (detail::ReadXmlProperty(element, true, "2d", flat) || detail::ReadXmlProperty(element, true, "is2d", flat))
        Set2D(flat);
    const float lowest = std::numeric_limits<float>::lowest();
    float value = 1.0f;
    if (detail::ReadXmlProperty(element, true, "min_distance", value))
        attenuation.SetReferenceDistance(value);
    value = std::numeric_limits<float>::max();
    if (detail::ReadXmlProperty(element, true, "max_distance", value))
        attenuation.SetMaxDistance(value);
    value = 1.0f;
    if (detail::ReadXmlProperty(element, true, "rolloff", value))
        attenuation.SetRolloff(value);
    value = lowest;
    // Replaces the rolloff just read by one that leaves a gain of 0.05 at this distance. With a
    // reference distance of 1 and a distance of 20 that is 1 / 19 * 19 = 1.
    if (detail::ReadXmlProperty(element, true, "attenuation_distance", value))
        attenuation.SetAttenuationDistance(value);
    value = lowest;
    // Read last, so a usable half_distance wins over both rolloff and attenuation_distance.
    if (detail::ReadXmlProperty(element, true, "half_distance", value))
        attenuation.SetHalfDistance(value);
    // Emitters made before this call do not follow the attenuation by themselves; they have to
    // apply it again.
    for (Emitter* emitter : emitters)
        emitter->ApplyAttenuation();
}

void EmitterGroup::SetMaxSounds(unsigned value)
{
    maxSounds = value;
    if (value == 0 || emitters.size() <= value)
        return;
    // The set is ordered by pointer, not by age or use. With 5 emitters and a limit of 3, the last
    // two in that order are retired and then erased.
    auto first = std::next(emitters.begin(), value);
    for (auto it = first; it != emitters.end(); ++it)
        Retire(*it);
    emitters.erase(first, emitters.end());
}

void EmitterGroup::Set2D(bool value)
{
    is2D = value;
    const SoundManager* const manager = SoundManager::PeekInstance();
    // Without a manager there is no listener to follow, so only the flag changes.
    if (!manager)
        return;
    for (Emitter* emitter : emitters) {
        emitter->SetPosition(manager->GetListenerTransform().pos);
        emitter->SetVelocity(manager->GetListenerVelocity());
    }
}

void EmitterGroup::SetCategory(const std::string& value)
{
    category = value;
    // CreateGroup starts each group at the sound volume, so one that becomes music must take the
    // music volume here. Any other category leaves the volume alone.
    if (IsMusic())
        if (const SoundManager* const manager = SoundManager::PeekInstance())
            SetVolume(manager->GetMusicVolume());
}

// The volume is stored first, so GetVolume already gives the new value while the emitters reapply
// their gain.
void EmitterGroup::SetVolume(float value)
{
    volume = value;
    for (Emitter* emitter : emitters)
        emitter->ApplyGain();
}

bool EmitterGroup::IsEnabled() const
{
    const SoundManager* const manager = SoundManager::PeekInstance();
    // With no manager the global switch counts as on, and only the group's own flag decides.
    const bool on = !manager || (IsMusic() ? manager->IsMusicEnable() : manager->IsSoundEnable());
    return on && enabled;
}

// Switching off rewinds the emitters; switching on again only sets the flag and restarts nothing.
void EmitterGroup::SetEnabled(bool value)
{
    if (!value)
        for (Emitter* emitter : emitters)
            emitter->Rewind();
    enabled = value;
}

void EmitterGroup::StopAll()
{
    for (Emitter* emitter : emitters)
        emitter->Stop();
}

void EmitterGroup::StopSound(const std::string& soundName)
{
    for (Emitter* emitter : emitters)
        if (emitter->GetSoundName() == soundName)
            emitter->Stop();
}

void EmitterGroup::SetPositionAll(const SPM::V3d& position)
{
    for (Emitter* emitter : emitters)
        emitter->SetPosition(position);
}

void EmitterGroup::SetVelocityAll(const SPM::V3d& velocity)
{
    for (Emitter* emitter : emitters)
        emitter->SetVelocity(velocity);
}

// An empty group counts as idle.
bool EmitterGroup::AreAllIdle() const
{
    for (const Emitter* emitter : emitters)
        if (!emitter->IsIdle())
            return false;
    return true;
}

// The operation must not remove emitters from this group, for instance through SetMaxSounds:
// erasing the current one would invalidate the loop's iterator.
void EmitterGroup::ForEachEmitter(const std::function<void(Emitter&)>& operation) const
{
    for (Emitter* emitter : emitters)
        operation(*emitter);
}

void EmitterGroup::LogState() const
{
    // A limit of 0 means unlimited, so such a group with three emitters shows as 3/0.
    SYS_LOG_INFO(logger, "EmitterGroup", "  - Emitter group: %s (%u/%u emitters - category: %s)", name.c_str(),
                 GetEmitterCount(), maxSounds, category.c_str());
    for (const Emitter* emitter : emitters)
        emitter->LogState();
}

EmitterManager::~EmitterManager()
{
    DeleteAllGroups();
}

EmitterGroup* EmitterManager::CreateGroup(const std::string& name)
{
    // The index operator adds a null slot for a new name, and deleting null does nothing. For a
    // known name the old group is destroyed, so pointers to it held elsewhere become invalid.
    EmitterGroup*& slot = groups[name];
    delete slot;
    slot = new EmitterGroup(name);
    if (const SoundManager* const manager = SoundManager::PeekInstance())
        slot->SetVolume(manager->GetSoundVolume());
    return slot;
}

EmitterGroup* EmitterManager::GetOrCreateGroup(const std::string& name)
{
    const auto found = groups.find(name);
    return found != groups.end() ? found->second : CreateGroup(name);
}

EmitterGroup* EmitterManager::FindGroup(const std::string& name) const
{
    const auto found = groups.find(name);
    return found == groups.end() ? nullptr : found->second;
}

// Steals when the group is full but does not create a group: an unknown name gives null.
// GetEmitter creates the group instead.
Emitter* EmitterManager::FindFreeEmitter(const std::string& name)
{
    EmitterGroup* const group = FindGroup(name);
    return group ? group->GetFreeEmitter(true) : nullptr;
}

Emitter* EmitterManager::GetEmitter(const std::string& name, bool steal)
{
    return GetOrCreateGroup(name)->GetFreeEmitter(steal);
}

unsigned EmitterManager::GetGroupEmitterCount(const std::string& name) const
{
    const EmitterGroup* const group = FindGroup(name);
    return group ? group->GetEmitterCount() : 0;
}

unsigned EmitterManager::CountEmitters() const
{
    unsigned count = 0;
    for (const auto& entry : groups)
        count += entry.second->GetEmitterCount();
    return count;
}

bool EmitterManager::AreAllIdle() const
{
    for (const auto& entry : groups)
        if (!entry.second->AreAllIdle())
            return false;
    return true;
}

void EmitterManager::DeleteAllGroups()
{
    // Emptied first: retiring emitters may ask for the emitter count.
    std::map<std::string, EmitterGroup*> deleted;
    deleted.swap(groups);
    // Pointers obtained earlier from FindGroup or CreateGroup are invalid from here on.
    for (auto& entry : deleted)
        delete entry.second;
}

// 3D groups are skipped, as their emitters keep positions of their own.
void EmitterManager::SetPositionOf2DEmitters(const SPM::V3d& position)
{
    for (auto& entry : groups)
        if (entry.second->Is2D())
            entry.second->SetPositionAll(position);
}

void EmitterManager::SetVelocityOf2DEmitters(const SPM::V3d& velocity)
{
    for (auto& entry : groups)
        if (entry.second->Is2D())
            entry.second->SetVelocityAll(velocity);
}

void EmitterManager::SetMusicVolume(float value)
{
    ForEachMusicGroup([value](EmitterGroup& group) { group.SetVolume(value); });
}

void EmitterManager::SetSoundVolume(float value)
{
    ForEachSoundGroup([value](EmitterGroup& group) { group.SetVolume(value); });
}

void EmitterManager::StopAll()
{
    ForEachEmitter([](Emitter& emitter) { emitter.Stop(); });
}

void EmitterManager::StopAllNow()
{
    ForEachEmitter([](Emitter& emitter) { emitter.StopNow(); });
}

void EmitterManager::StopAllMusics()
{
    ForEachMusicGroup([](EmitterGroup& group) { group.ForEachEmitter([](Emitter& emitter) { emitter.Stop(); }); });
    for (auto& entry : groups)
        entry.second->StopAll();
}

void EmitterManager::StopAllSounds()
{
    ForEachSoundGroup([](EmitterGroup& group) { group.StopAll(); });
}

// The operation must not create or delete groups while the map is being walked.
void EmitterManager::ForEachEmitter(const std::function<void(Emitter&)>& operation) const
{
    for (const auto& entry : groups)
        entry.second->ForEachEmitter(operation);
}

void EmitterManager::ForEachSoundGroup(const std::function<void(EmitterGroup&)>& operation) const
{
    for (const auto& entry : groups)
        if (!entry.second->IsMusic())
            operation(*entry.second);
}

void EmitterManager::ForEachMusicGroup(const std::function<void(EmitterGroup&)>& operation) const
{
    for (const auto& entry : groups)
        if (entry.second->IsMusic())
            operation(*entry.second);
}

void EmitterManager::LogState() const
{
    for (const auto& entry : groups)
        entry.second->LogState();
}

} // namespace SND
