/*
 * Keeps named sound sources on an element, switches an ambience by listener range and carries the
 * listener along with an element. Emitters are borrowed from the sound manager's groups, held per
 * source symbol and handed back by StopSource or ReleaseAll. The ambience holds no emitter itself:
 * it goes through the emitter component of the same element under one fixed source name. Without a
 * sound manager no source is created.
 */
#include "library/dev/src/lsd/SoundComponents.h"

#include <cmath>
#include <string>

#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/xml/Document.h"

namespace LSD {

const char* const SoundEmitterComponent::kDefaultGroup = "3DElementsSource";
// The ambience shares the element's source map under this key, so another PlaySound with the
// source "Ambient" would take over the same emitter.
const char* const AmbientSoundComponent::kSource = "Ambient";

namespace {

bool HasLiveSource(const SND::Emitter* emitter)
{
    return emitter && emitter->HasValidSource();
}

// The emitter back to its group, free for anyone.
void GiveBackEmitter(SND::Emitter* emitter)
{
    emitter->SetAttenuation(nullptr);
    emitter->SetReusable(true);
}

// Listener matrices with a non-finite position are dropped.
void ApplyListener(const SPM::Mtx4x3& matrix)
{
    if (!matrix.pos.IsFinite())
        return;
    if (SND::SoundManager* const sounds = SND::SoundManager::PeekInstance())
        sounds->SetListenerTransform(matrix);
}

} // namespace

SoundEmitterComponent::~SoundEmitterComponent()
{
    ReleaseAll();
}

const std::string& SoundEmitterComponent::GetName() const
{
    static const std::string name = "SoundEmitter";
    return name;
}

// Looks for a free emitter in the group named like the source, then in kDefaultGroup when that
// group does not exist or has none free. For "Ambient" that means the group "Ambient" first, then
// "3DElementsSource". Returns null, with the map unchanged, when neither yields one.
SND::Emitter* SoundEmitterComponent::CreateSource(SYS::Symbol source)
{
    SND::SoundManager* const sounds = SND::SoundManager::PeekInstance();
    if (!sounds)
        return nullptr;
    SND::EmitterManager& groups = sounds->GetEmitterManager();
    SND::Emitter* emitter = nullptr;
    if (SND::EmitterGroup* const named = groups.FindGroup(source.ToString()))
        emitter = named->GetFreeEmitter(true);
    if (!emitter) {
        SND::EmitterGroup* const fallback = groups.GetOrCreateGroup(kDefaultGroup);
        emitter = fallback ? fallback->GetFreeEmitter(true) : nullptr;
    }
    if (!emitter)
        return nullptr;
    emitter->Reserve();
    // OnPositionChanged reaches sources only when the element moves, so a new one has to be placed
    // here or it would miss an element at rest.
    if (element)
        emitter->SetPosition(element->GetWorldPosition());
    sources[source] = emitter;
    if (element) {
        LuaPlus::LuaObject object = element->GetLuaObject();
        // Scripts reach the emitter as SoundSources[source] in the element's Lua table; the outer
        // table is made once and shared by later sources.
        if (object.IsTable()) {
            LuaPlus::LuaObject tables = object.GetByName("SoundSources");
            if (!tables.IsTable())
                tables = object.CreateTable("SoundSources");
            LuaPlus::LuaObject table = tables.CreateTable(source.ToString().c_str());
            emitter->RegisterLuaMethods(table);
        }
    }
    return emitter;
}

// A playing source is stopped too, so fetching it just to change a setting ends its sound. The
// attenuation is not touched here and survives the call.
SND::Emitter* SoundEmitterComponent::GetSource(SYS::Symbol source)
{
    const auto found = sources.find(source);
    SND::Emitter* emitter = found == sources.end() ? nullptr : found->second;
    if (!HasLiveSource(emitter))
        emitter = CreateSource(source);
    if (!emitter)
        return nullptr;
    emitter->Stop();
    // The own factors back to neutral; the sound's own volume and pitch stay.
    emitter->SetGain(1.0f);
    emitter->SetPitch(1.0f);
    return emitter;
}

SND::Emitter* SoundEmitterComponent::FindSource(SYS::Symbol source) const
{
    const auto found = sources.find(source);
    return found == sources.end() ? nullptr : found->second;
}

SND::Emitter* SoundEmitterComponent::PlaySound(const std::string& sound, SYS::Symbol source)
{
    SND::Emitter* const emitter = GetSource(source);
    if (!HasLiveSource(emitter))
        return nullptr;
    SND::SoundManager* const sounds = SND::SoundManager::PeekInstance();
    if (!sounds)
        return nullptr;
    emitter->Stop();
    emitter->SetBuffer(sounds->GetSoundOrNull(sound));
    emitter->Play();
    return emitter;
}

// An unknown source is ignored. After the erase FindSource gives null, and the next GetSource
// borrows an emitter anew, which may be a different one.
void SoundEmitterComponent::StopSource(SYS::Symbol source)
{
    const auto found = sources.find(source);
    if (found == sources.end())
        return;
    SND::Emitter* const emitter = found->second;
    emitter->Stop();
    GiveBackEmitter(emitter);
    sources.erase(found);
}

void SoundEmitterComponent::SetSourceAttenuation(SYS::Symbol source, float min, float half, float max)
{
    SND::DistanceAttenuation attenuation;
    attenuation.SetReferenceDistance(min);
    attenuation.SetMaxDistance(max);
    attenuation.SetHalfDistance(half);
    ApplyAttenuation(attenuation, source);
}

void SoundEmitterComponent::ApplyAttenuation(const SND::DistanceAttenuation& attenuation, SYS::Symbol source)
{
    SND::Emitter* const emitter = GetSource(source);
    if (!HasLiveSource(emitter))
        return;
    emitter->SetAttenuation(&attenuation);
    emitter->ApplyAttenuation();
}

void SoundEmitterComponent::StopAll()
{
    for (const auto& entry : sources)
        entry.second->Stop();
}

// Shared by the destructor and Reset; a second call finds an empty map and does nothing. Emitters
// are stopped while still held, before others may take them.
void SoundEmitterComponent::ReleaseAll()
{
    StopAll();
    for (const auto& entry : sources)
        GiveBackEmitter(entry.second);
    sources.clear();
}

void SoundEmitterComponent::OnMatrixChanged(const SPM::Mtx4x3& matrix)
{
    OnPositionChanged(matrix.pos);
}

void SoundEmitterComponent::OnPositionChanged(const SPM::V3d& position)
{
    for (const auto& entry : sources) {
        if (HasLiveSource(entry.second))
            entry.second->SetPosition(position);
    }
}

void SoundEmitterComponent::Reset()
{
    ReleaseAll();
}

const std::string& AmbientSoundComponent::GetName() const
{
    static const std::string name = "AmbientSound";
    return name;
}

void AmbientSoundComponent::ReadFromXml(const XML::Element& entry)
{
    if (const XML::Element* const sound = entry.FindChild("sound")) {
        std::string text;
        if (sound->GetText(text))
            soundName = text;
    }
}

// Needs the sound name from ReadFromXml, so it must run after it; with no name the ranges keep
// their defaults.
void AmbientSoundComponent::OnElementInitialized()
{
    if (soundName.empty() || !element)
        return;
    static const SYS::Symbol minKey = SYS::Symbol::FromCString("MinRange");
    static const SYS::Symbol halfKey = SYS::Symbol::FromCString("HalfRange");
    static const SYS::Symbol maxKey = SYS::Symbol::FromCString("MaxRange");
    maxRange = float(element->GetAttribute(maxKey));
    attenuation.SetReferenceDistance(float(element->GetAttribute(minKey)));
    attenuation.SetHalfDistance(float(element->GetAttribute(halfKey)));
    // The attenuation gets no practical upper limit because the cut-off is made in Compute, which
    // stops the source beyond maxRange.
    attenuation.SetMaxDistance(std::numeric_limits<float>::max());
}

void AmbientSoundComponent::Activate()
{
    if (soundName.empty())
        return;
    active = true;
    // Evaluated at once, so a listener already in range need not wait for the next Compute.
    Compute();
}

void AmbientSoundComponent::Deactivate()
{
    SoundEmitterComponent* const emitters = element ? element->GetSoundEmitterComponent() : nullptr;
    if (!emitters)
        return;
    SYS_LOG_INFO(Logger(), "AmbientSound", "Stop ambient sound %s", soundName.c_str());
    emitters->StopSource(SYS::Symbol::FromCString(kSource));
    playing = false;
    active = false;
}

// Acts only when the range test disagrees with the playing flag. With maxRange 20, a distance of
// 20 starts the sound, 20 again changes nothing and 20.5 stops it. A NaN distance fails both
// comparisons and leaves the state as it is.
void AmbientSoundComponent::Compute()
{
    if (!active || !element || soundName.empty())
        return;
    SND::SoundManager* const sounds = SND::SoundManager::PeekInstance();
    if (!sounds)
        return;
    // Exact root: the range boundary itself counts as within.
    const float distance =
        std::sqrt(SPM::V3d::SquaredDistance(element->GetWorldPosition(), sounds->GetListenerTransform().pos));
    SoundEmitterComponent* const emitters = element->GetSoundEmitterComponent();
    if (!emitters)
        return;
    const SYS::Symbol source = SYS::Symbol::FromCString(kSource);
    if (playing && maxRange < distance) {
        SYS_LOG_INFO(Logger(), "AmbientSound", "Stop ambient sound %s", soundName.c_str());
        emitters->StopSource(source);
        playing = false;
    } else if (!playing && maxRange >= distance) {
        SYS_LOG_INFO(Logger(), "AmbientSound", "Start ambient sound %s", soundName.c_str());
        // The order matters: ApplyAttenuation fetches the source through GetSource, which stops
        // it, so after PlaySound it would silence the new sound. The rolloff is set again at each
        // start because StopSource clears it when giving the emitter back.
        emitters->ApplyAttenuation(attenuation, source);
        emitters->PlaySound(soundName, source);
        playing = true;
    }
}

void AmbientSoundComponent::Reset()
{
    active = false;
    playing = false;
}

const std::string& SoundListenerComponent::GetName() const
{
    static const std::string name = "SoundListenerFollow";
    return name;
}

void SoundListenerComponent::OnMatrixChanged(const SPM::Mtx4x3& matrix)
{
    ApplyListener(matrix);
}

void SoundListenerComponent::OnPositionChanged(const SPM::V3d& position)
{
    SND::SoundManager* const sounds = SND::SoundManager::PeekInstance();
    if (!sounds)
        return;
    // Starts from the current listener transform, so a pure move keeps the rotation set earlier.
    SPM::Mtx4x3 matrix = sounds->GetListenerTransform();
    matrix.pos = position;
    ApplyListener(matrix);
}

void SoundListenerComponent::OnRotationChanged(const SPM::V3d& degrees)
{
    SND::SoundManager* const sounds = SND::SoundManager::PeekInstance();
    if (!sounds)
        return;
    SPM::Mtx4x3 matrix = sounds->GetListenerTransform();
    // The rotation builder takes degrees, as the element hands them over.
    static_cast<SPM::Mtx3&>(matrix).SetFromEulerAngles(degrees.x, degrees.y, degrees.z);
    ApplyListener(matrix);
}

} // namespace LSD
