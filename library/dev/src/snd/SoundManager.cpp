#include "snd/SoundManager.h"

#include <algorithm>
#include <limits>

#include "lua/ScriptValues.h"
#include "luaplus/LuaObject.h"
#include "sys/Log.h"
#include "sys/MultiFileSystem.h"
#include "xml/Document.h"
#include "xml/LoadXmlOrBinaryFile.h"

namespace SND {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.SND");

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
    ++playCount;
    playStamp = nextPlayStamp++;
    if (!sound)
        return;
    SYS_LOG_DEBUG(logger, "Emitter", "Playing %s", sound->GetName().c_str());
    state = ePlaying;
}

void Emitter::Stop()
{
    ++stopCount;
    playingCallbackActive = false;
    if (sound && state != eInitial)
        state = eStopped;
}

void Emitter::Pause()
{
    ++pauseCount;
    if (sound && state == ePlaying)
        state = ePaused;
}

void Emitter::Rewind()
{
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
    if (maxSounds != 0 && emitters.size() > maxSounds)
        emitters.resize(maxSounds);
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

const char* const SoundManager::kMusicGroupName = "music";

SoundManager::SoundManager() = default;

bool SoundManager::CreateDevice(const std::string& name, SYS::Window*)
{
    // No audio back end yet: the choice is kept so that the device can be
    // opened the same way once there is one.
    deviceName = name;
    deviceOpen = false;
    return true;
}

std::string SoundManager::GetDeviceDescription() const
{
    return "none";
}

void SoundManager::StopMusic()
{
    for (auto& entry : groups)
        entry.second->StopAll();
}

void SoundManager::StopSounds()
{
    for (auto& entry : groups)
        if (entry.first != kMusicGroupName)
            entry.second->StopAll();
}

void SoundManager::SetPlayInBackground(bool value)
{
    playInBackground = value;
}

void SoundManager::SetMusicVolume(float value)
{
    musicVolume = value;
    GetGroup(kMusicGroupName).SetVolume(value);
}

void SoundManager::SetSoundVolume(float value)
{
    soundVolume = value;
    for (auto& entry : groups)
        if (entry.first != kMusicGroupName)
            entry.second->SetVolume(value);
}

EmitterGroup& SoundManager::GetGroup(const std::string& name)
{
    std::unique_ptr<EmitterGroup>& group = groups[name];
    if (!group) {
        group.reset(new EmitterGroup(name));
        group->SetVolume(name == kMusicGroupName ? musicVolume : soundVolume);
    }
    return *group;
}

EmitterGroup* SoundManager::FindGroup(const std::string& name) const
{
    const auto found = groups.find(name);
    return found == groups.end() ? nullptr : found->second.get();
}

Emitter* SoundManager::GetEmitter(const std::string& group, bool steal)
{
    return GetGroup(group).GetFreeEmitter(steal);
}

void SoundManager::PlayOnGroup(const std::string& group, const std::string& soundName)
{
    Emitter* const emitter = GetGroup(group).GetFreeEmitter(true);
    if (!emitter)
        return;
    emitter->Rewind();
    emitter->SetBuffer(GetSoundOrNull(soundName));
    emitter->Play();
}

void SoundManager::DestroyEmitters()
{
    groups.clear();
}

AbstractSound* SoundManager::Get(const std::string& name)
{
    if (!HasSoundProperties(name))
        return nullptr;
    std::unique_ptr<AbstractSound>& sound = sounds[name];
    if (!sound)
        sound.reset(new AbstractSound(name));
    return sound.get();
}

AbstractSound* SoundManager::GetSoundOrNull(const std::string& name)
{
    AbstractSound* const sound = Get(name);
    return sound ? sound : &nullSound;
}

bool SoundManager::AddSoundProperties(const std::string& name)
{
    if (!soundNames.insert(name).second) {
        SYS_LOG_WARN(logger, "SoundManager", "Registering an already existing sound property %s", name.c_str());
        return false;
    }
    return true;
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
            if (source->GetAttribute("name", name))
                GetGroup(name);
        }
    }
    loadedDefinitionFiles.push_back(path);
    return true;
}

void SoundManager::Shutdown()
{
    StopMusic();
    groups.clear();
}

void SoundManager::Release()
{
    if (SoundManager* const manager = PeekInstance())
        manager->Shutdown();
    ReleaseInstance();
}

} // namespace SND
