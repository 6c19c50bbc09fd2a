#include "snd/SoundManager.h"
#include "snd/SndLog.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <AL/al.h>
#include <AL/alc.h>
#include <boost/filesystem/path.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include "lua/ScriptValues.h"
#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"
#include "snd/SoundDevice.h"
#include "sys/Log.h"
#include "sys/MultiFileSystem.h"
#include "sys/Window.h"
#include "xml/Document.h"
#include "xml/LoadXmlOrBinaryFile.h"

namespace SND {


namespace {

// Orders the plays, as the game time of the last play would.
uint32_t nextPlayStamp = 1;

} // namespace

void AbstractSound::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    table.SetLightUserData("__object", this);
    table.RegisterObjectDirect("GetName", static_cast<AbstractSound*>(nullptr), &AbstractSound::GetName);
}

void Emitter::SetBuffer(AbstractSound* newSound)
{
    if (state == ePlaying || state == ePaused)
        state = eStopped;
    playingCallbackActive = false;
    sound = newSound;
    playTime = 0.0f;
}

void Emitter::SetSoundByName(const std::string& name)
{
    if (SoundManager* const manager = SoundManager::PeekInstance())
        SetBuffer(manager->GetSoundOrNull(name));
}

void Emitter::PlaySound(const std::string& name)
{
    SoundManager* const manager = SoundManager::PeekInstance();
    if (!manager)
        return;
    AbstractSound* const named = manager->GetSoundOrNull(name);
    Rewind();
    SetBuffer(named);
    Play();
}

std::string Emitter::GetSoundName() const
{
    return sound ? sound->GetName() : std::string();
}

void Emitter::Play()
{
    if (group && !group->IsEnabled())
        return;
    ++playCount;
    playStamp = nextPlayStamp++;
    if (!sound)
        return;
    SYS_LOG_DEBUG(logger, "Emitter", "Playing %s", sound->GetName().c_str());
    state = ePlaying;
}

void Emitter::Stop()
{
    if (group && !group->IsEnabled())
        return;
    ++stopCount;
    playingCallbackActive = false;
    if (sound && state != eInitial)
        state = eStopped;
}

void Emitter::Pause()
{
    if (group && !group->IsEnabled())
        return;
    ++pauseCount;
    if (sound && state == ePlaying)
        state = ePaused;
}

void Emitter::Reset()
{
    state = eInitial;
    sound = nullptr;
    group = nullptr;
    reusable = false;
    playingCallbackActive = false;
    pausedForFocus = false;
    playTime = 0.0f;
}

void Emitter::Retire(std::unique_ptr<Emitter> emitter)
{
    static std::vector<std::unique_ptr<Emitter>> retired;
    if (!emitter)
        return;
    emitter->Reset();
    retired.push_back(std::move(emitter));
}

void Emitter::PauseForFocus()
{
    if (!IsPlaying())
        return;
    Pause();
    pausedForFocus = true;
}

void Emitter::ResumeAfterFocus()
{
    if (!pausedForFocus)
        return;
    pausedForFocus = false;
    Play();
}

void Emitter::Rewind()
{
    if (group && !group->IsEnabled())
        return;
    playingCallbackActive = false;
    playTime = 0.0f;
    if (sound)
        state = eInitial;
}

bool Emitter::IsIdle() const
{
    return !sound || sound->IsEmpty() || state == eStopped || state == eInitial;
}

float Emitter::GetEffectiveGain() const
{
    return (group ? group->GetVolume() : 1.0f) * gain;
}

void Emitter::SetPlayTime(float seconds)
{
    if (sound)
        playTime = seconds;
}

int Emitter::PushSoundTable(lua_State* L)
{
    if (!sound) {
        lua_pushnil(L);
        return 1;
    }
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    sound->RegisterLuaMethods(table);
    table.Push(L);
    return 1;
}

void Emitter::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Emitter* const self = nullptr;
    table.SetLightUserData("__object", this);
    table.RegisterObjectDirect("Play", self, &Emitter::Play);
    table.RegisterObjectDirect("Pause", self, &Emitter::Pause);
    table.RegisterObjectDirect("Rewind", self, &Emitter::Rewind);
    table.RegisterObjectDirect("Stop", self, &Emitter::Stop);
    table.RegisterObjectDirect("SetSound", self, &Emitter::SetSoundByName);
    table.RegisterObjectDirect("PlaySound", self, &Emitter::PlaySound);
    table.RegisterObjectDirect("GetVolume", self, &Emitter::GetEffectiveGain);
    table.RegisterObjectDirect("GetRawVolume", self, &Emitter::GetGain);
    table.RegisterObjectDirect("SetVolume", self, &Emitter::SetGain);
    table.RegisterObjectDirect("SetPitch", self, &Emitter::SetPitch);
    table.RegisterObjectDirect("SetPos", self, &Emitter::SetPosition);
    table.RegisterObjectDirect("SetVelocity", self, &Emitter::SetVelocity);
    table.RegisterObjectDirect("IsPlaying", self, &Emitter::IsPlaying);
    table.RegisterObjectDirect("IsStopped", self, &Emitter::IsStopped);
    table.RegisterObjectDirect("IsPaused", self, &Emitter::IsPaused);
    table.RegisterObjectDirect("Reserve", self, &Emitter::Reserve);
    table.RegisterObjectDirect("GetPlayTime", self, &Emitter::GetPlayTime);
    table.RegisterObjectDirect("SetPlayTime", self, &Emitter::SetPlayTime);
    table.RegisterObjectFunctor("GetSound", &Emitter::PushSoundTable);
}

void EmitterGroup::SetMaxSounds(unsigned value)
{
    maxSounds = value;
    while (maxSounds != 0 && emitters.size() > maxSounds) {
        Emitter::Retire(std::move(emitters.back()));
        emitters.pop_back();
    }
}

Emitter* EmitterGroup::GetFreeEmitter(bool steal)
{
    Emitter* best = nullptr;
    uint32_t bestStamp = std::numeric_limits<uint32_t>::max();
    for (const std::unique_ptr<Emitter>& emitter : emitters) {
        if (emitter->IsAvailable())
            return emitter.get();
        if (emitter->GetPlayStamp() < bestStamp) {
            best = emitter.get();
            bestStamp = emitter->GetPlayStamp();
        }
    }
    if (maxSounds != 0 && emitters.size() >= maxSounds && best)
        return steal ? best : nullptr;
    emitters.emplace_back(new Emitter(this));
    return emitters.back().get();
}

void EmitterGroup::StopAll()
{
    ++stopCount;
    for (const std::unique_ptr<Emitter>& emitter : emitters)
        emitter->Stop();
}

void EmitterGroup::StopSound(const std::string& soundName)
{
    for (const std::unique_ptr<Emitter>& emitter : emitters)
        if (emitter->GetSoundName() == soundName)
            emitter->Stop();
}

const char* const EmitterGroup::kMusicCategory = "music";

EmitterGroup::~EmitterGroup()
{
    RetireEmitters();
}

void EmitterGroup::RetireEmitters()
{
    for (std::unique_ptr<Emitter>& emitter : emitters)
        Emitter::Retire(std::move(emitter));
    emitters.clear();
}

bool EmitterGroup::IsEnabled() const
{
    const SoundManager* const manager = SoundManager::PeekInstance();
    if (!manager)
        return true;
    return IsMusic() ? manager->IsMusicEnable() : manager->IsSoundEnable();
}

SoundManager::SoundManager()
{
    SYS_LOG_INFO(logger, "SoundManager", "Initializing Sound Manager");
    nullSound.reset(new NullBuffer());
    ResetSettings();
    ListAvailableDevices();
    PrintAvailableDevices();
}

SoundManager::~SoundManager()
{
    focusConnection.disconnect();
    Shutdown();
    for (auto& entry : availableDevices)
        delete entry.second;
    availableDevices.clear();
    if (device) {
        // The device's Close destroys the context it made.
        if (context && context != device->GetContext()) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        delete device;
    }
    device = nullptr;
    context = nullptr;
}

std::string SoundManager::ChooseDeviceName(const std::string& name)
{
    if (name == "MMSYSTEM" || name == "Wave File Writer" || name == "loopback")
        return name;
    if (name == "Default")
        return std::string();
    return "Generic Software";
}

namespace {

// OpenAL Soft names its devices after its back ends; the Windows driver
// names of the table stand for its default device.
std::string OpenedName(const std::string& chosen)
{
    if (chosen == "Generic Software" || chosen == "MMSYSTEM")
        return std::string();
    return chosen;
}

} // namespace

void SoundManager::CreateDevice(const std::string& name, SYS::Window* window)
{
    if (!device) {
        const std::string chosen = ChooseDeviceName(name);
        alGetError();
        if (chosen.empty())
            SYS_LOG_INFO(logger, "SoundManager", "Opening default sound device");
        else
            SYS_LOG_INFO(logger, "SoundManager", "Opening sound device %s", chosen.c_str());
        // The collector registers OpenAL's threads when they allocate, so the
        // thread-monitoring switch around the open is not needed here.
        device = new SoundDevice(OpenedName(chosen));
        deviceChoice = chosen;
        device->Open();
        if (!device->IsOpen()) {
            SYS_LOG_ERROR(logger, "SoundManager", "Can't create OpenAL device %s", chosen.c_str());
        } else if (!(context = device->GetOrCreateContext())) {
            SYS_LOG_ERROR(logger, "SoundManager", "Can't create OpenAL context (error %X)", alGetError());
            device->Close();
        } else {
            alcMakeContextCurrent(context);
            if (const ALenum error = alGetError())
                SYS_LOG_ERROR(logger, "SoundManager", "Unknown error %X in OpenAL initialization", error);
            device->ComputeCapabilities();
            alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
            SetListenerTransform(SPM::Mtx4x3());
            SetListenerVelocity(SPM::V3d());
            ApplyListenerGain();
            auto text = [](ALenum which) {
                const ALchar* const value = alGetString(which);
                return value ? value : "";
            };
            SYS_LOG_INFO(logger, "SoundManager", "Current sound device: %s", device->GetName().c_str());
            SYS_LOG_INFO(logger, "SoundManager", "Capabilities:  sources: %d mono, %d stereo - version %d.%d",
                         device->monoSources, device->stereoSources, device->majorVersion, device->minorVersion);
            SYS_LOG_INFO(logger, "SoundManager", "Sound Context Renderer: %s - version %s", text(AL_RENDERER),
                         text(AL_VERSION));
            SYS_LOG_INFO(logger, "SoundManager", "Sound Context Vendor: %s", text(AL_VENDOR));
            SYS_LOG_INFO(logger, "SoundManager", "Sound Context Extensions: %s", text(AL_EXTENSIONS));
            if (window) {
                SYS::Window* const focusWindow = window;
                focusConnection = window->ConnectFocusChanged([this, focusWindow] { OnWindowFocusChanged(*focusWindow); });
            }
        }
    }
    // The null sound is made once, with the manager: emitters may hold it,
    // and nothing would free a replaced one safely.
    alGetError();
}

void SoundManager::ListAvailableDevices()
{
    const ALCchar* names = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    while (names && *names) {
        const std::string name(names);
        names += name.size() + 1;
        SoundDevice* const listed = new SoundDevice(name);
        // A listing again keeps the earlier entry alive for whoever holds it.
        availableDevices[name] = listed;
        if (!listed->ComputeCapabilities())
            SYS_LOG_INFO(logger, "SoundManager", "Can't compute device %s capabilities", name.c_str());
    }
}

void SoundManager::PrintAvailableDevices() const
{
    SYS_LOG_INFO(logger, "SoundManager", "Available devices list:");
    for (const auto& entry : availableDevices) {
        const SoundDevice& listed = *entry.second;
        SYS_LOG_INFO(logger, "SoundManager", "    %s (version %d.%d - sources: %d mono, %d stereo)", entry.first.c_str(),
                     listed.majorVersion, listed.minorVersion, listed.monoSources, listed.stereoSources);
    }
    if (const ALCchar* const defaultName = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER))
        SYS_LOG_INFO(logger, "SoundManager", "Default sound device: %s", defaultName);
}

std::string SoundManager::GetDeviceName() const
{
    if (!device)
        return std::string();
    // An unopened device keeps the name it was asked for.
    return device->IsOpen() ? device->GetName() : deviceChoice;
}

bool SoundManager::HasContext() const
{
    return context && device && device->IsOpen();
}

std::string SoundManager::GetDeviceInfos() const
{
    if (!HasContext())
        return "none";
    const ALchar* const vendor = alGetString(AL_VENDOR);
    char text[512];
    std::snprintf(text, sizeof(text), "%s (version %d.%d - sources: %d mono, %d stereo - vendor: %s)",
                  device->GetName().c_str(), device->majorVersion, device->minorVersion, device->monoSources,
                  device->stereoSources, vendor ? vendor : "");
    return text;
}

void SoundManager::StartRecording()
{
    if (device && device->IsOpen())
        alcCaptureStart(device->GetHandle());
}

void SoundManager::StopRecording()
{
    if (device && device->IsOpen())
        alcCaptureStop(device->GetHandle());
}

void SoundManager::CaptureSamples(void* buffer, int sampleCount)
{
    if (device && device->IsOpen())
        alcCaptureSamples(device->GetHandle(), buffer, sampleCount);
}

void SoundManager::SetDoppler(float factor, float velocity)
{
    alDopplerFactor(factor);
    alDopplerVelocity(velocity);
}

void SoundManager::SetListenerTransform(const SPM::Mtx4x3& transform)
{
    if (!transform.pos.IsFinite())
        return;
    listenerTransform = transform;
    if (!HasContext())
        return;
    alListener3f(AL_POSITION, transform.pos.x, transform.pos.y, transform.pos.z);
    const ALfloat orientation[] = {transform.at.x, transform.at.y, transform.at.z,
                                   transform.up.x, transform.up.y, transform.up.z};
    alListenerfv(AL_ORIENTATION, orientation);
    for (auto& entry : groups)
        if (entry.second->Is2D())
            for (const std::unique_ptr<Emitter>& emitter : entry.second->GetEmitters())
                emitter->SetPosition(transform.pos);
}

void SoundManager::SetListenerVelocity(const SPM::V3d& velocity)
{
    if (!velocity.IsFinite())
        return;
    listenerVelocity = velocity;
    if (HasContext())
        alListener3f(AL_VELOCITY, velocity.x, velocity.y, velocity.z);
    for (auto& entry : groups)
        if (entry.second->Is2D())
            for (const std::unique_ptr<Emitter>& emitter : entry.second->GetEmitters())
                emitter->SetVelocity(velocity);
}

void SoundManager::ApplyListenerGain()
{
    if (HasContext())
        alListenerf(AL_GAIN, masterVolume * focusGain);
}

void SoundManager::SetVolume(float value)
{
    masterVolume = value;
    ApplyListenerGain();
}

void SoundManager::SetMusicVolume(float value)
{
    musicVolume = value;
    for (auto& entry : groups)
        if (entry.second->IsMusic())
            entry.second->SetVolume(value);
}

void SoundManager::SetSoundVolume(float value)
{
    soundVolume = value;
    for (auto& entry : groups)
        if (!entry.second->IsMusic())
            entry.second->SetVolume(value);
}

void SoundManager::EnableMusic(bool value)
{
    if (!value)
        StopAllMusics();
    musicEnabled = value;
}

void SoundManager::EnableSound(bool value)
{
    if (!value)
        StopAllSounds();
    soundEnabled = value;
}

void SoundManager::ForceMusicOff()
{
    StopAllMusics();
    musicForcedOff = true;
}

void SoundManager::ForceSoundOff()
{
    StopAllSounds();
    soundForcedOff = true;
}

void SoundManager::SetBackgroundPlayEnabled(bool value)
{
    backgroundPlayEnabled = value;
    if (value)
        for (auto& entry : groups)
            for (const std::unique_ptr<Emitter>& emitter : entry.second->GetEmitters())
                emitter->ResumeAfterFocus();
}

void SoundManager::ResetSettings()
{
    masterVolume = musicVolume = soundVolume = focusGain = 1.0f;
    musicEnabled = soundEnabled = true;
    soundForcedOff = musicForcedOff = false;
    soundLoadingEnabled = true;
    backgroundPlayEnabled = true;
    referenceSounds = false;
    searchRoots.clear();
    ApplyListenerGain();
}

void SoundManager::AddSearchRoot(const std::string& path)
{
    if (!path.empty())
        searchRoots.insert(searchRoots.begin(), path);
}

void SoundManager::RemoveSearchRoot(const std::string& path)
{
    if (path.empty())
        return;
    const boost::filesystem::path removed(path);
    searchRoots.erase(std::remove_if(searchRoots.begin(), searchRoots.end(),
                                     [&](const std::string& root) { return boost::filesystem::path(root) == removed; }),
                      searchRoots.end());
}

void SoundManager::OnWindowFocusChanged(SYS::Window& window)
{
    const bool active = window.ShouldRun();
    bool focused;
    {
        boost::recursive_mutex::scoped_lock lock(window.GetLock());
        focused = window.IsActive();
    }
    ApplyWindowFocus(active, focused);
}

void SoundManager::ApplyWindowFocus(bool active, bool focused)
{
    if (!active) {
        for (auto& entry : groups)
            for (const std::unique_ptr<Emitter>& emitter : entry.second->GetEmitters())
                emitter->PauseForFocus();
        return;
    }
    for (auto& entry : groups)
        for (const std::unique_ptr<Emitter>& emitter : entry.second->GetEmitters())
            emitter->ResumeAfterFocus();
    if (backgroundPlayEnabled)
        return;
    focusGain = focused ? 1.0f : 0.0f;
    ApplyListenerGain();
}

EmitterGroup* SoundManager::GetOrCreateGroup(const std::string& name)
{
    std::unique_ptr<EmitterGroup>& group = groups[name];
    if (!group) {
        group.reset(new EmitterGroup(name));
        group->SetVolume(soundVolume);
    }
    return group.get();
}

EmitterGroup* SoundManager::FindGroup(const std::string& name) const
{
    const auto found = groups.find(name);
    return found == groups.end() ? nullptr : found->second.get();
}

Emitter* SoundManager::GetEmitter(const std::string& group, bool steal)
{
    return GetOrCreateGroup(group)->GetFreeEmitter(steal);
}

void SoundManager::PlayOnGroup(const std::string& group, const std::string& soundName)
{
    Emitter* const emitter = GetOrCreateGroup(group)->GetFreeEmitter(true);
    if (!emitter)
        return;
    emitter->Rewind();
    emitter->SetBuffer(GetSoundOrNull(soundName));
    emitter->Play();
}

void SoundManager::StopGroup(const std::string& group)
{
    GetOrCreateGroup(group)->StopAll();
}

void SoundManager::StopSoundOnGroup(const std::string& group, const std::string& soundName)
{
    GetOrCreateGroup(group)->StopSound(soundName);
}

void SoundManager::StopAll()
{
    for (auto& entry : groups)
        for (const std::unique_ptr<Emitter>& emitter : entry.second->GetEmitters())
            emitter->Stop();
}

void SoundManager::StopAllSounds()
{
    for (auto& entry : groups)
        if (!entry.second->IsMusic())
            entry.second->StopAll();
}

void SoundManager::StopAllMusics()
{
    for (auto& entry : groups)
        if (entry.second->IsMusic())
            for (const std::unique_ptr<Emitter>& emitter : entry.second->GetEmitters())
                emitter->Stop();
    for (auto& entry : groups)
        entry.second->StopAll();
}

void SoundManager::StopAllNow()
{
    // No fades yet: a stop is already immediate.
    StopAll();
}

void SoundManager::DestroyEmitters()
{
    for (auto& entry : groups)
        entry.second->RetireEmitters();
    groups.clear();
}

AbstractSound* SoundManager::Get(const std::string& name)
{
    const auto cached = sounds.find(name);
    if (cached != sounds.end())
        return cached->second.get();
    if (!soundLoadingEnabled || !HasSoundProperties(name))
        return nullptr;
    std::unique_ptr<AbstractSound>& sound = sounds[name];
    sound.reset(new AbstractSound(name));
    if (referenceSounds)
        references.insert(name);
    return sound.get();
}

AbstractSound* SoundManager::GetSoundOrNull(const std::string& name)
{
    AbstractSound* const sound = Get(name);
    return sound ? sound : nullSound.get();
}

bool SoundManager::AddSoundProperties(const std::string& name)
{
    if (!soundNames.insert(name).second) {
        SYS_LOG_ERROR(logger, "SoundManager", "Registering an already existing sound property %s", name.c_str());
        return false;
    }
    // Referencing preloads at registration.
    if (referenceSounds)
        Get(name);
    return true;
}

void SoundManager::ForceSoundReferences(bool value)
{
    referenceSounds = value;
    if (!value)
        references.clear();
}

void SoundManager::LoadSound(const std::string& name)
{
    GetSoundOrNull(name);
}

Emitter* SoundManager::FindFreeEmitter(const std::string& group)
{
    EmitterGroup* const found = FindGroup(group);
    return found ? found->GetFreeEmitter(true) : nullptr;
}

bool SoundManager::AreAllEmittersIdle() const
{
    for (const auto& entry : groups)
        for (const std::unique_ptr<Emitter>& emitter : entry.second->GetEmitters())
            if (!emitter->IsIdle())
                return false;
    return true;
}

unsigned SoundManager::CountEmitters() const
{
    unsigned count = 0;
    for (const auto& entry : groups)
        count += static_cast<unsigned>(entry.second->GetEmitterCount());
    return count;
}

void SoundManager::DeleteAllSoundProperties()
{
    soundNames.clear();
    loadedDefinitionFiles.clear();
}

std::vector<std::string> SoundManager::GetSoundNameList() const
{
    return std::vector<std::string>(soundNames.begin(), soundNames.end());
}

bool SoundManager::LoadSoundDefinitions(const std::string& path)
{
    if (!SYS::MultiFileSystem::Instance().Exists(path)) {
        SYS_LOG_WARN(logger, "SoundManager", "The file does not exist or is corrupt : %s", path.c_str());
        return false;
    }
    std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(path));
    const XML::Element* const root = document ? document->GetRoot() : nullptr;
    if (!root) {
        SYS_LOG_WARN(logger, "SoundManager", "The file does not exist or is corrupt : %s", path.c_str());
        return false;
    }
    for (const XML::Element* resource = root->FindChild("qresource"); resource;
         resource = resource->FindNextSibling("qresource")) {
        for (const XML::Element* sound = resource->FindChild("sound"); sound; sound = sound->FindNextSibling("sound")) {
            std::string name;
            if (sound->GetAttribute("name", name) && !name.empty())
                AddSoundProperties(name);
        }
        for (const XML::Element* source = resource->FindChild("source"); source;
             source = source->FindNextSibling("source")) {
            std::string name;
            if (!source->GetAttribute("name", name))
                continue;
            EmitterGroup* const group = GetOrCreateGroup(name);
            std::string category;
            if (source->GetAttribute("category", category)) {
                group->SetCategory(category);
                group->SetVolume(group->IsMusic() ? musicVolume : soundVolume);
            }
        }
    }
    loadedDefinitionFiles.push_back(path);
    return true;
}

void SoundManager::LogState() const
{
    if (device)
        SYS_LOG_INFO(logger, "SoundManager", "Sound Engine - Current device: %s", GetDeviceName().c_str());
    else
        SYS_LOG_INFO(logger, "SoundManager", "Sound Engine - No device");
    SYS_LOG_INFO(logger, "SoundManager", "* Emitters");
    for (const auto& entry : groups)
        SYS_LOG_INFO(logger, "SoundManager", "  - Emitter group: %s (%u/%u emitters - category: %s)",
                     entry.first.c_str(), static_cast<unsigned>(entry.second->GetEmitterCount()),
                     entry.second->GetMaxSounds(), entry.second->GetCategory().c_str());
    SYS_LOG_INFO(logger, "SoundManager", "* Sounds");
    for (const auto& entry : sounds)
        SYS_LOG_INFO(logger, "SoundManager", "  - Sound %s", entry.first.c_str());
}

void SoundManager::RegisterLuaMethods(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    luaTable.reset(new LuaPlus::LuaObject(globals.CreateTable("SND")));
    LuaPlus::LuaObject& table = *luaTable;
    table.SetLightUserData("__object", this);
    SoundManager* const self = nullptr;
    table.RegisterObjectDirect("GetDeviceName", self, &SoundManager::GetDeviceName);
    table.RegisterObjectDirect("GetDeviceInfos", self, &SoundManager::GetDeviceInfos);
    table.RegisterObjectDirect("EnableMusic", self, &SoundManager::EnableMusic);
    table.RegisterObjectDirect("EnableSound", self, &SoundManager::EnableSound);
    table.RegisterObjectDirect("EnableSoundLoading", self, &SoundManager::EnableSoundLoading);
    table.RegisterObjectDirect("ForceSoundReferences", self, &SoundManager::ForceSoundReferences);
    table.RegisterObjectDirect("ShouldReferenceSounds", self, &SoundManager::ShouldReferenceSounds);
    table.RegisterObjectDirect("EnableSoundPreload", self, &SoundManager::ForceSoundReferences);
    table.RegisterObjectDirect("LoadSound", self, &SoundManager::LoadSound);
    table.RegisterObjectDirect("SetVolume", self, &SoundManager::SetVolume);
    table.RegisterObjectDirect("SetMusicVolume", self, &SoundManager::SetMusicVolume);
    table.RegisterObjectDirect("SetSoundVolume", self, &SoundManager::SetSoundVolume);
    table.RegisterObjectDirect("GetVolume", self, &SoundManager::GetVolume);
    table.RegisterObjectDirect("GetMusicVolume", self, &SoundManager::GetMusicVolume);
    table.RegisterObjectDirect("GetSoundVolume", self, &SoundManager::GetSoundVolume);
    table.RegisterObjectFunctor("GetEmitter", &SoundManager::LuaGetEmitter);
    table.RegisterObjectDirect("StopAll", self, &SoundManager::StopAll);
    table.RegisterObjectDirect("StopAllMusics", self, &SoundManager::StopAllMusics);
    table.RegisterObjectDirect("StopAllSounds", self, &SoundManager::StopAllSounds);
    table.RegisterObjectDirect("StartRecording", self, &SoundManager::StartRecording);
    table.RegisterObjectDirect("StopRecording", self, &SoundManager::StopRecording);
    table.RegisterObjectFunctor("CreateSoundBuffer", &SoundManager::LuaCreateSoundBuffer);
    table.RegisterObjectFunctor("CreateSound", &SoundManager::LuaCreateSoundBuffer);
    table.RegisterObjectDirect("IsMusicEnable", self, &SoundManager::IsMusicEnable);
    table.RegisterObjectDirect("IsSoundEnable", self, &SoundManager::IsSoundEnable);
    table.RegisterObjectDirect("IsBackgroundPlayEnabled", self, &SoundManager::IsBackgroundPlayEnabled);
    table.RegisterObjectDirect("SetBackgroundPlayEnabled", self, &SoundManager::SetBackgroundPlayEnabled);
    table.RegisterObjectDirect("LogState", self, &SoundManager::LogState);
    table.RegisterObjectFunctor("GetSoundNameList", &SoundManager::LuaGetSoundNameList);
}

int SoundManager::LuaGetEmitter(lua_State* L)
{
    // A number is taken as its text; another type is the usual argument error.
    const std::string group = luaL_checkstring(L, 2);
    const bool steal = lua_isboolean(L, 3) && lua_toboolean(L, 3);
    Emitter* const emitter = GetEmitter(group, steal);
    if (!emitter) {
        lua_pushnil(L);
        return 1;
    }
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    emitter->RegisterLuaMethods(table);
    table.Push(L);
    return 1;
}

int SoundManager::LuaCreateSoundBuffer(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_getfield(L, 2, "name");
    const std::string name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    if (name.empty() || HasSoundProperties(name))
        return 0;
    AddSoundProperties(name);
    return 0;
}

int SoundManager::LuaGetSoundNameList(lua_State* L)
{
    const std::vector<std::string> names = GetSoundNameList();
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        lua_pushstring(L, names[i].c_str());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

void SoundManager::Shutdown()
{
    // Scripts keeping the table must not reach a manager that is going away.
    // The Lua state may already be gone, and its table with it.
    if (luaTable && luaTable->IsTable())
        luaTable->SetNil("__object");
    luaTable.reset();
    StopAllNow();
    DestroyEmitters();
    sounds.clear();
    references.clear();
    ResetSettings();
    DeleteAllSoundProperties();
}

} // namespace SND
