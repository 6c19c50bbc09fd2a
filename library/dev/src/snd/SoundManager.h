#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <AL/alc.h>
#include <boost/signals2/connection.hpp>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/snd/AbstractSound.h"
#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/EmitterGroup.h"
#include "library/dev/src/snd/MusicPlayer.h"
#include "library/dev/src/snd/StreamManager.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/ResourceManager.h"
#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Unicode.h"

struct lua_State;
namespace LuaPlus { class LuaObject; class LuaState; }
namespace SYS { class Window; }
namespace XML { class Element; }

namespace SND {

class AbstractSoundFormatHandler;
class BasicSoundProperties;
class SoundBufferProperties;
class SoundDevice;

// The sound manager: device, listener, emitter groups, the stream thread,
// the sound definitions, the format handlers and the cache of loaded sounds
// (held weakly: a sound lives while an emitter or a compound sound uses it).
// Reference-counted: every GetInstance adds a reference, ReleaseInstance drops one.
class SoundManager : public SYS::ResourceManager<AbstractSound, std::string, SYS::CaseInsensitiveLess>,
                     public SYS::Singleton<SoundManager>, public virtual LuaPlus::Bound
{
public:
    ~SoundManager() override;

    // Opens the output device for that name on the window (may be null):
    // "Default" the system's default device, "MMSYSTEM", "Wave File Writer"
    // and "loopback" themselves, anything else "Generic Software". A second
    // call only renews the null sound.
    void CreateDevice(const std::string& name, SYS::Window* window);
    // The OpenAL device name a configured name opens ("" the default device).
    static std::string ChooseDeviceName(const std::string& name);
    void ListAvailableDevices();
    void PrintAvailableDevices() const;
    const std::map<std::string, SoundDevice*>& GetAvailableDevices() const { return availableDevices; }
    // "" without a device.
    std::string GetDeviceName() const;
    // "%s (version %d.%d - sources: %d mono, %d stereo - vendor: %s)", or "none".
    std::string GetDeviceInfos() const;
    bool HasContext() const;
    SoundDevice* GetDevice() const { return device; }
    void StartRecording();
    void StopRecording();
    void CaptureSamples(void* buffer, int sampleCount);
    void SetDoppler(float factor, float velocity);

    // Ignored unless the position (the velocity) is finite; the 2D groups' emitters follow.
    void SetListenerTransform(const SPM::Mtx4x3& transform);
    void SetListenerVelocity(const SPM::V3d& velocity);
    const SPM::Mtx4x3& GetListenerTransform() const { return listener.GetTransform(); }
    const SPM::V3d& GetListenerVelocity() const { return listener.GetVelocity(); }
    Listener& GetListener() { return listener; }

    // Master volume; the listener gain is it times the focus gain.
    void SetVolume(float value);
    float GetVolume() const { return masterVolume; }
    void SetMusicVolume(float value);
    float GetMusicVolume() const { return musicVolume; }
    void SetSoundVolume(float value);
    float GetSoundVolume() const { return soundVolume; }
    float GetFocusGain() const { return focusGain; }

    void EnableMusic(bool value);
    void EnableSound(bool value);
    // Only ResetSettings clears the forced state.
    void ForceMusicOff();
    void ForceSoundOff();
    bool IsMusicEnable() const { return musicEnabled && !musicForcedOff; }
    bool IsSoundEnable() const { return soundEnabled && !soundForcedOff; }
    bool IsMusicForcedOff() const { return musicForcedOff; }
    bool IsSoundForcedOff() const { return soundForcedOff; }
    void EnableSoundLoading(bool value) { soundLoadingEnabled = value; }
    bool IsSoundLoadingEnabled() const { return soundLoadingEnabled; }
    void SetBackgroundPlayEnabled(bool value);
    bool IsBackgroundPlayEnabled() const { return backgroundPlayEnabled; }
    void ResetSettings();
    // On: every sound registered is loaded at once and loaded sounds are
    // referenced; off empties the references.
    void ForceSoundReferences(bool value);
    bool ShouldReferenceSounds() const { return referenceSounds; }
    bool IsReferenced(const std::string& name);
    // Loads the sound and every sound it is made of ahead of their use.
    void LoadSound(const std::string& name);

    // Searched front to back; "" is ignored.
    void AddSearchRoot(const std::string& path);
    void RemoveSearchRoot(const std::string& path);
    const std::vector<std::string>& GetSearchRoots() const { return searchRoots; }
    // The first search root under which directory/file exists, else directory/file.
    std::string ResolvePath(const std::string& directory, const std::string& fileName) const;

    // Connected to the window's focus signal by CreateDevice.
    void OnWindowFocusChanged(SYS::Window& window);
    // The focus rule on the two values read from the window: whether it keeps
    // running, and whether it has the focus.
    void ApplyWindowFocus(bool active, bool focused);

    EmitterManager& GetEmitterManager() { return emitterManager; }
    StreamManager& GetStreamManager() { return streamManager; }
    MusicPlayer& GetMusicPlayer() { return musicPlayer; }
    EmitterGroup* GetOrCreateGroup(const std::string& name) { return emitterManager.GetOrCreateGroup(name); }
    EmitterGroup* FindGroup(const std::string& name) const { return emitterManager.FindGroup(name); }
    const std::map<std::string, EmitterGroup*>& GetGroups() const { return emitterManager.GetGroups(); }

    // Like GetEmitter with stealing, but null when no group has that name.
    Emitter* FindFreeEmitter(const std::string& group) { return emitterManager.FindFreeEmitter(group); }
    bool AreAllEmittersIdle() const { return emitterManager.AreAllIdle(); }
    unsigned CountEmitters() const { return emitterManager.CountEmitters(); }
    // A free emitter of the group (created when missing), or null.
    Emitter* GetEmitter(const std::string& group, bool steal) { return emitterManager.GetEmitter(group, steal); }
    // The named sound (the null sound when unknown) on a free emitter of the
    // group, stealing the oldest voice when all are busy.
    void PlayOnGroup(const std::string& group, const std::string& soundName);
    void StopGroup(const std::string& group);
    void StopSoundOnGroup(const std::string& group, const std::string& soundName);
    void StopAll() { emitterManager.StopAll(); }
    // Every group but the music groups.
    void StopAllSounds() { emitterManager.StopAllSounds(); }
    // The music groups, then every group.
    void StopAllMusics() { emitterManager.StopAllMusics(); }
    void StopAllNow() { emitterManager.StopAllNow(); }
    // Every emitter reset and every group deleted.
    void DestroyEmitters();

    // The cached sound, else the null sound.
    AbstractSound* GetSoundOrNull(const std::string& name);
    AbstractSound* GetNullSound() { return nullSound; }
    // Makes the sound of a definition, uncached (the cache's Get calls it);
    // null for an unknown name or with loading disabled.
    AbstractSound* Load(const std::string& name) override;
    void Remove(const std::string& name) override;
    void Clear() override;

    // Replaces a definition of the same name (logged); preloads when referencing.
    void AddSoundProperties(SoundBufferProperties* properties);
    bool HasSoundProperties(const std::string& name) const;
    SoundBufferProperties* FindSoundProperties(const std::string& name) const;
    void RemoveSoundProperties(const std::string& name);
    void DeleteAllSoundProperties();
    BasicSoundProperties* CreateBasicSoundProperties(const std::string& name, const std::string& root,
                                                     const std::string& path);
    // The names of the registered definitions, byte-wise ascending.
    std::vector<std::string> GetSoundNameList() const;

    // Adds the "sound" definitions and "source" groups of each "qresource"
    // of the file; a missing or broken file is skipped without a message.
    void LoadSoundDefinitions(const std::string& path);
    void ReadSoundResource(const XML::Element& element, const std::string& directory);
    // The files read by LoadSoundDefinitions since the definitions were last deleted.
    const std::vector<std::string>& GetLoadedDefinitionFiles() const { return loadedDefinitionFiles; }

    // Takes the handler when it is available (else deletes it).
    void RegisterSoundFormatHandler(const std::string& name, AbstractSoundFormatHandler* handler);
    AbstractSoundFormatHandler* FindFormatHandler(const std::string& path) const;
    bool HasFormatHandler(const std::string& path) const { return FindFormatHandler(path) != nullptr; }
    AbstractSoundFormatHandler* GetFormatHandler(const std::string& name) const;

    // The loop thread's frame step: deletes the sources of finalised emitters.
    void Update();
    // Finalisers call it from any thread; the loop thread deletes the source
    // if it was made on the device still open.
    static void ReleaseSourceLater(unsigned source, std::uint32_t generation);
    // Counts the manager devices closed. OpenAL's buffer and source numbers
    // die with their device and the next device hands the same numbers out
    // again: a sound or emitter collected later than its device deletes its
    // number only while the generation it was made in is current.
    static std::uint32_t GetDeviceGeneration();

    void LogState() const;

    // The global table "SND": "__object" and the manager's script functions.
    void RegisterLuaMethods(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject* GetLuaTable() const { return luaTable.get(); }

    // Stops and drops every emitter, sound and setting; the device stays.
    void Shutdown();

protected:
    // Shuts down while the instance is still reachable: emitters and sounds
    // reach the stream manager through it to stop their callbacks.
    void PreReleaseInstance() override { Shutdown(); }

private:
    friend class SYS::Singleton<SoundManager>;
    SoundManager();

    // Lua functions reading their own arguments.
    int LuaGetEmitter(lua_State* L);
    int LuaCreateSoundBuffer(lua_State* L);
    int LuaGetSoundNameList(lua_State* L);
    void ApplyListenerGain();
    void LoadSoundOnce(const std::string& name, std::vector<std::string>& visited);
    static void DeleteReleasedSources();

    SoundDevice* device = nullptr;
    // The name chosen for the device; kept when it could not be opened.
    std::string deviceChoice;
    ALCcontext* context = nullptr;
    StreamManager streamManager;
    EmitterManager emitterManager;
    Listener listener;
    // Byte-wise order; the entries are collected objects, dropped, not deleted.
    std::map<std::string, SoundBufferProperties*> soundProperties;
    NullBuffer* nullSound = nullptr;
    float masterVolume = 1.0f;
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;
    float focusGain = 1.0f;
    bool musicEnabled = true;
    bool soundEnabled = true;
    bool soundForcedOff = false;
    bool musicForcedOff = false;
    bool soundLoadingEnabled = true;
    bool referenceSounds = false;
    bool backgroundPlayEnabled = true;
    std::vector<std::string> searchRoots;
    std::unique_ptr<LuaPlus::LuaObject> luaTable;
    // Written by Load (the stream thread too): touched under the cache lock only.
    std::map<std::string, AbstractSound*> references;
    std::map<std::string, SoundDevice*> availableDevices;
    boost::signals2::scoped_connection focusConnection;
    std::map<std::string, AbstractSoundFormatHandler*> formatHandlers;
    std::vector<std::string> loadedDefinitionFiles;
    // Last: it lets go of its song before the rest goes.
    MusicPlayer musicPlayer;
};

} // namespace SND
