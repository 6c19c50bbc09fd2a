/*
 * Owns the OpenAL device and context and ties together named sound definitions, the sounds loaded
 * from them, emitter groups, volumes and the script table. Definitions come from XML or Lua
 * through AddSoundProperties; Load turns one into a sound, and GetSoundOrNull puts the null sound
 * in place of a failure so that playback code needs no null test. Source ids can be queued from
 * another thread and are deleted in Update, matched against a device generation so that ids of a
 * destroyed device are dropped. Shutdown stops and empties everything but keeps the device, which
 * only the destructor deletes, after the last source is gone.
 */
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/SndLog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <mutex>
#include <set>

#include <AL/al.h>
#include <AL/alc.h>
#include <boost/filesystem/path.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundDevice.h"
#include "library/dev/src/snd/SoundFormatHandler.h"
#include "library/dev/src/snd/SoundFormats.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace SND {

namespace {

// Sources of emitters the collector finalised, deleted on the loop thread.
struct ReleasedSources
{
    // Guards sources. It is held only for one push or one swap, not during OpenAL calls.
    std::mutex mutex;
    // Each with the device generation that made it.
    std::vector<std::pair<unsigned, std::uint32_t>> sources;
};

// Goes up when the destructor deletes a device. An id queued under the old value then no longer
// matches, which matters because a later device may give the same number to another source.
std::atomic<std::uint32_t> deviceGeneration{0};

// Allocated once and not freed, so a finaliser that runs during static destruction still finds a
// live queue and mutex.
ReleasedSources& Released()
{
    static ReleasedSources* released = new ReleasedSources;
    return *released;
}

// The result keeps its dot and its case: "music/theme.ogg" gives ".ogg". The leaf is cut off first
// so that a dot in a folder name does not count: "v1.2/theme" gives an empty string.
std::string ExtensionOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of("/\\");
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string::size_type dot = leaf.rfind('.');
    return dot == std::string::npos ? std::string() : leaf.substr(dot);
}

// Works on the text alone, without looking at the disk: "snd\fx\..\music" becomes "snd/music". An
// empty directory becomes ".", so the result is never empty.
std::string NormalizedDirectory(const std::string& text)
{
    std::string slashed = text;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::string normal = boost::filesystem::path(slashed).lexically_normal().generic_string();
    // A trailing separator leaves a "." behind.
    if (normal.size() > 1 && normal.compare(normal.size() - 2, 2, "/.") == 0)
        normal.erase(normal.size() - 2);
    return normal.empty() ? std::string(".") : normal;
}

} // namespace

SoundManager::SoundManager()
{
    SYS_LOG_INFO(logger, "SoundManager", "Initializing Sound Manager");
    // Made before anything can ask for a sound, so GetSoundOrNull has something to return even in
    // a run that never opens a device.
    nullSound = new NullBuffer;
    ResetSettings();
    // The device list waits for the first device: listing opens every
    // device, which a run with sound and music forced off must not do.
    RegisterSoundFormatHandler("Wav", new WavFormatHandler);
    RegisterSoundFormatHandler("Ogg", new OggFormatHandler);
    RegisterSoundFormatHandler("Mp3", new Mp3FormatHandler);
}

// The order matters. The focus callback captures this, so it is disconnected first; Shutdown then
// stops and resets the emitters while the context still exists; the device goes last because
// deleting sources needs its context.
SoundManager::~SoundManager()
{
    focusConnection.disconnect();
    Shutdown();
    streamManager.SetRunning(false);
    for (auto& entry : formatHandlers)
        delete entry.second;
    formatHandlers.clear();
    for (auto& entry : availableDevices)
        delete entry.second;
    availableDevices.clear();
    // Shutdown has drained this queue once already. Sources queued since then must go now, while
    // their context is alive and their generation still matches.
    DeleteReleasedSources();
    if (device) {
        // The device's Close destroys the context it made.
        if (context && context != device->GetContext()) {
            // OpenAL expects a context to be detached before it is destroyed.
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        delete device;
        ++deviceGeneration;
    }
    device = nullptr;
    context = nullptr;
}

// Three names pass through and "Default" becomes the empty string. Anything else, an empty name
// included, becomes "Generic Software", which OpenedName in turn makes empty: a configured "Foo"
// is logged as "Generic Software" but opened as the default device.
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

// Opens at most one device. One that failed to open is kept as well, so a later call does not try
// again and only renews the null sound; HasContext tells a working device from a failed one.
void SoundManager::CreateDevice(const std::string& name, SYS::Window* window)
{
    // Music plays under "nosound"; with "nomusic" as well nothing can play,
    // so no audio device is opened at all and a run that must stay silent
    // never reaches OpenAL's back ends. Everything else runs as with a
    // device that failed to open.
    if (!device && soundForcedOff && musicForcedOff)
        SYS_LOG_INFO(logger, "SoundManager", "Sound and music are off: no sound device opened");
    else if (!device) {
        // Listing opens each device, so a list that is already filled is reused.
        if (availableDevices.empty()) {
            ListAvailableDevices();
            PrintAvailableDevices();
        }
        const std::string chosen = ChooseDeviceName(name);
        // Reads away an older error, so that the check after the context becomes current does not
        // report it.
        alGetError();
        if (chosen.empty())
            SYS_LOG_INFO(logger, "SoundManager", "Opening default sound device");
        else
            SYS_LOG_INFO(logger, "SoundManager", "Opening sound device %s", chosen.c_str());
        // The collector registers OpenAL's threads when they allocate, so the
        // thread-monitoring switch around the open is not needed here.
        device = new SoundDevice(OpenedName(chosen));
        // Keeps the chosen name rather than the opened one, which may be empty. GetDeviceName
        // falls back to it while the device is not open.
        deviceChoice = chosen;
        device->Open();
        if (!device->IsOpen()) {
            SYS_LOG_ERROR(logger, "SoundManager", "Can't create OpenAL device %s", chosen.c_str());
        } else if (!(context = device->GetOrCreateContext())) {
            SYS_LOG_ERROR(logger, "SoundManager", "Can't create OpenAL context (error %X)", alGetError());
            // The context is null on this path, so HasContext stays false and later volume changes
            // only update the fields.
            device->Close();
        } else {
            // The distance model, listener and gain calls below act on the current context, so
            // this has to come before them.
            alcMakeContextCurrent(context);
            if (const ALenum error = alGetError())
                SYS_LOG_ERROR(logger, "SoundManager", "Unknown error %X in OpenAL initialization", error);
            device->ComputeCapabilities();
            alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
            SetListenerTransform(SPM::Mtx4x3());
            SetListenerVelocity(SPM::V3d());
            // Volumes set before the device existed were only stored, since ApplyListenerGain does
            // nothing without a context. This call makes them take effect.
            ApplyListenerGain();
            // alGetString returns null on an error, and a null pointer must not reach a %s.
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
            if (!streamManager.IsRunning())
                streamManager.SetRunning(true);
            if (window) {
                SYS::Window* const focusWindow = window;
                // Reached only once the device and context work, so without them focus changes are
                // not followed. The callback keeps this and a plain window pointer, neither of
                // which it owns.
                focusConnection = window->ConnectFocusChanged([this, focusWindow] { OnWindowFocusChanged(*focusWindow); });
            }
        }
    }
    alGetError();
    // Collected: emitters still holding the previous one keep it alive.
    nullSound = new NullBuffer;
}

void SoundManager::ListAvailableDevices()
{
    const ALCchar* names = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    while (names && *names) {
        const std::string name(names);
        // OpenAL packs the names one after the other, each ended by a zero, with an empty name
        // closing the list. For "A\0B\0\0" the first step moves two characters to "B", the second
        // two more to the final zero, where the loop stops.
        names += name.size() + 1;
        SoundDevice* const listed = new SoundDevice(name);
        // A listing again keeps the earlier entry alive for whoever holds it.
        availableDevices[name] = listed;
        // The entry is already in the list, so a device whose capabilities cannot be read is still
        // kept and printed.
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

// All three parts are needed, because a failed opening leaves a device object behind without a
// usable context.
bool SoundManager::HasContext() const
{
    return context && device && device->IsOpen();
}

std::string SoundManager::GetDeviceInfos() const
{
    if (!HasContext())
        return "none";
    const ALchar* const vendor = alGetString(AL_VENDOR);
    // A longer text is cut at 511 characters, since snprintf leaves room for the closing zero.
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

// A position that is not finite is dropped, and the listener and the 2D emitters both keep their
// last good one. The 2D emitters follow the listener so that the distance between them stays zero
// and does not attenuate them.
void SoundManager::SetListenerTransform(const SPM::Mtx4x3& transform)
{
    if (!transform.pos.IsFinite())
        return;
    listener.SetTransform(transform);
    emitterManager.SetPositionOf2DEmitters(transform.pos);
}

// Giving 2D emitters the velocity of the listener leaves no relative motion, and so no Doppler
// shift. As with the transform, a value that is not finite changes nothing.
void SoundManager::SetListenerVelocity(const SPM::V3d& velocity)
{
    if (!velocity.IsFinite())
        return;
    listener.SetVelocity(velocity);
    emitterManager.SetVelocityOf2DEmitters(velocity);
}

// The two factors are kept apart so that muting does not lose the volume: 0.8 with a focus gain of
// 0 gives 0, and 0.8 comes back once the focus gain is 1 again.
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
    emitterManager.SetMusicVolume(value);
}

void SoundManager::SetSoundVolume(float value)
{
    soundVolume = value;
    emitterManager.SetSoundVolume(value);
}

// Disabling stops the music that is playing. Enabling changes only the flag and restarts nothing.
void SoundManager::EnableMusic(bool value)
{
    if (!value)
        StopAllMusics();
    musicEnabled = value;
}

void SoundManager::EnableSound(bool value)
{
    if (!value)
        emitterManager.ForEachSoundGroup([](EmitterGroup& group) { group.StopAll(); });
    soundEnabled = value;
}

// EnableMusic does not lift this flag; ResetSettings does. To keep CreateDevice from opening a
// device, both this and ForceSoundOff must have been called before it.
void SoundManager::ForceMusicOff()
{
    StopAllMusics();
    musicForcedOff = true;
}

void SoundManager::ForceSoundOff()
{
    emitterManager.ForEachSoundGroup([](EmitterGroup& group) { group.StopAll(); });
    soundForcedOff = true;
}

// Turning this off only stores the flag, which ApplyWindowFocus reads at the next focus change.
void SoundManager::SetBackgroundPlayEnabled(bool value)
{
    backgroundPlayEnabled = value;
    if (value)
        emitterManager.ForEachEmitter([](Emitter& emitter) { emitter.ResumeAfterFocus(); });
}

// Serves the constructor and Shutdown alike. It also forgets the search roots and the forced-off
// flags, so a caller that relies on them must set them again afterwards.
void SoundManager::ResetSettings()
{
    masterVolume = musicVolume = soundVolume = focusGain = 1.0f;
    musicEnabled = soundEnabled = true;
    soundForcedOff = musicForcedOff = false;
    soundLoadingEnabled = true;
    // Clears only the flag. The sounds held in references go in Clear, which Shutdown calls just
    // before this.
    referenceSounds = false;
    backgroundPlayEnabled = true;
    searchRoots.clear();
    ApplyListenerGain();
}

// Turning this on affects later loads and later definitions; sounds loaded before are not added to
// the table. Turning it off drops every reference held so far.
void SoundManager::ForceSoundReferences(bool value)
{
    referenceSounds = value;
    if (!value) {
        std::lock_guard<std::recursive_mutex> guard(GetLock());
        references.clear();
    }
}

bool SoundManager::IsReferenced(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(GetLock());
    return references.count(name) != 0;
}

// New roots go to the front, so the latest one wins: after adding "base" and then "mod", "mod" is
// searched first. Duplicates are kept.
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
    // Compared as paths, element by element, so "snd//fx" also matches "snd/fx". Every matching
    // entry goes, not just the first.
    searchRoots.erase(std::remove_if(searchRoots.begin(), searchRoots.end(),
                                     [&](const std::string& root) { return boost::filesystem::path(root) == removed; }),
                      searchRoots.end());
}

// With roots "mod" and "base", directory "snd" and file "a.ogg", this tries the file below
// mod/snd, then below base/snd, and falls back to snd/a.ogg. The fallback is not tested, so the
// result may name a file that does not exist.
std::string SoundManager::ResolvePath(const std::string& directory, const std::string& fileName) const
{
    const boost::filesystem::path asPath(directory);
    // Absolute paths (a root directory, with or without a drive) are taken as they are.
    if (!asPath.has_root_directory()) {
        for (const std::string& root : searchRoots) {
            const std::string candidate = SYS::JoinPath(SYS::JoinPath(root, directory), fileName);
            if (SYS::MultiFileSystem::Instance().Exists(candidate))
                return candidate;
        }
    }
    return SYS::JoinPath(directory, fileName);
}

void SoundManager::OnWindowFocusChanged(SYS::Window& window)
{
    const bool active = window.ShouldRun();
    bool focused;
    {
        // Held only while IsActive is read, so that pausing or resuming the emitters does not
        // happen under the window's lock.
        boost::recursive_mutex::scoped_lock lock(window.GetLock());
        focused = window.IsActive();
    }
    ApplyWindowFocus(active, focused);
}

// A window that should not run pauses all emitters and leaves the gain alone. One that should run
// resumes them, and the gain follows the focus only if background play is off. Such a window
// without focus is therefore muted rather than paused, and its sounds move on in silence.
void SoundManager::ApplyWindowFocus(bool active, bool focused)
{
    if (!active) {
        emitterManager.ForEachEmitter([](Emitter& emitter) { emitter.PauseForFocus(); });
        return;
    }
    emitterManager.ForEachEmitter([](Emitter& emitter) { emitter.ResumeAfterFocus(); });
    if (backgroundPlayEnabled)
        return;
    focusGain = focused ? 1.0f : 0.0f;
    ApplyListenerGain();
}

void SoundManager::PlayOnGroup(const std::string& group, const std::string& soundName)
{
    Emitter* const emitter = GetOrCreateGroup(group)->GetFreeEmitter(true);
    // Tested before the sound is looked up, so a request that cannot be played does not load
    // anything.
    if (!emitter || !emitter->HasValidSource())
        return;
    // OpenAL rejects a new buffer on a source that is playing or paused, so the rewind has to come
    // before SetBuffer.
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

// The emitters are reset before their groups go. The queue is drained last, so sources released by
// the first two steps are deleted now instead of waiting for the next Update.
void SoundManager::DestroyEmitters()
{
    emitterManager.ForEachEmitter([](Emitter& emitter) { emitter.Reset(); });
    emitterManager.DeleteAllGroups();
    DeleteReleasedSources();
}

AbstractSound* SoundManager::GetSoundOrNull(const std::string& name)
{
    AbstractSound* const sound = Get(name);
    return sound ? sound : nullSound;
}

namespace {

// The names this thread is loading: an alias chain back to one of them
// would load without end.
thread_local std::set<std::string, SYS::CaseInsensitiveLess> loadingNames;
// A chain of aliases deeper than this is refused: each link is a nested load on the stack.
const std::size_t kMaxNestedLoads = 256;

// Marks a name as being loaded for the length of one Load call and removes it on every way out,
// early returns and exceptions included. It cannot be copied, because the copy's destructor would
// remove the mark too early.
struct LoadingScope
{
    explicit LoadingScope(const std::string& name) : name(name) { loadingNames.insert(name); }
    ~LoadingScope() { loadingNames.erase(name); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;
    const std::string name;
};

} // namespace

// Returns null if loading is off, the name is unknown or already being loaded, its file is
// missing, or CreateSound fails. A definition without a file name yields the null sound instead,
// which counts as a successful load.
AbstractSound* SoundManager::Load(const std::string& name)
{
    if (!soundLoadingEnabled)
        return nullptr;
    // Must run before LoadingScope adds the name, or each load would find itself. If alias A leads
    // to B and B back to A, the second load of A finds its name here and returns null, which ends
    // the chain. The set belongs to the thread, so two threads loading the same name do not refuse
    // each other.
    if (loadingNames.count(name) || loadingNames.size() >= kMaxNestedLoads) {
        SYS_LOG_ERROR(logger, "SoundManager", "Unable to load sound '%s'", name.c_str());
        return nullptr;
    }
    const LoadingScope loading(name);
    SoundBufferProperties* const properties = FindSoundProperties(name);
    if (!properties) {
        SYS_LOG_DEBUG(logger, "SoundManager", "No sound property '%s' found", name.c_str());
        return nullptr;
    }
    if (!properties->FileExists()) {
        if (!properties->GetInput() || properties->GetInput()->GetFileName().empty())
            return nullSound;
        return nullptr;
    }
    SYS_LOG_DEBUG(logger, "SoundManager", "Loading sound '%s'", name.c_str());
    AbstractSound* const sound = properties->CreateSound();
    if (!sound) {
        SYS_LOG_ERROR(logger, "SoundManager", "Unable to load sound '%s'", name.c_str());
        return nullptr;
    }
    if (referenceSounds) {
        // The other users of references take the same lock, so the map must not be touched without
        // it.
        std::lock_guard<std::recursive_mutex> guard(GetLock());
        references[name] = sound;
    }
    return sound;
}

// The reference has to go too, or IsReferenced would still report the name. The definition stays,
// so the sound can be loaded again.
void SoundManager::Remove(const std::string& name)
{
    SYS::ResourceManager<AbstractSound, std::string, SYS::CaseInsensitiveLess>::Remove(name);
    std::lock_guard<std::recursive_mutex> guard(GetLock());
    references.erase(name);
}

void SoundManager::Clear()
{
    SYS::ResourceManager<AbstractSound, std::string, SYS::CaseInsensitiveLess>::Clear();
    std::lock_guard<std::recursive_mutex> guard(GetLock());
    references.clear();
}

// Loads a sound and, through its part names, everything it is built from. If A lists B and C, and
// B lists A, the order is A, B, C, and the second visit to A returns at once.
void SoundManager::LoadSound(const std::string& name)
{
    std::vector<std::string> visited;
    LoadSoundOnce(name, visited);
}

void SoundManager::LoadSoundOnce(const std::string& name, std::vector<std::string>& visited)
{
    // A compound sound naming itself, or a cycle of them, is walked once.
    if (std::find(visited.begin(), visited.end(), name) != visited.end())
        return;
    visited.push_back(name);
    // A part that fails to load gives the null sound rather than a null pointer, so the walk goes
    // on with the remaining parts.
    AbstractSound* const sound = GetSoundOrNull(name);
    for (const std::string& part : sound->GetSubSoundNames())
        LoadSoundOnce(part, visited);
}

// The last definition registered under a name wins, and a null pointer is ignored.
void SoundManager::AddSoundProperties(SoundBufferProperties* properties)
{
    if (!properties)
        return;
    const std::string name = properties->GetName();
    // Indexing creates a null entry for a new name, so a slot that is not null means the name was
    // already defined.
    SoundBufferProperties*& slot = soundProperties[name];
    // The old definition is only dropped: sounds made from it keep it alive.
    if (slot)
        SYS_LOG_ERROR(logger, "SoundManager", "Registering an already existing sound property %s", name.c_str());
    // Has to be stored before the Get below, because Load looks the definition up by name.
    slot = properties;
    if (referenceSounds)
        Get(name);
}

bool SoundManager::HasSoundProperties(const std::string& name) const
{
    return FindSoundProperties(name) != nullptr;
}

SoundBufferProperties* SoundManager::FindSoundProperties(const std::string& name) const
{
    const auto found = soundProperties.find(name);
    return found == soundProperties.end() ? nullptr : found->second;
}

// Removes only the definition; a sound already loaded from it is left in place.
void SoundManager::RemoveSoundProperties(const std::string& name)
{
    soundProperties.erase(name);
}

void SoundManager::DeleteAllSoundProperties()
{
    soundProperties.clear();
    loadedDefinitionFiles.clear();
}

// Only builds the definition. The caller still has to pass it to AddSoundProperties before the
// name can be found. With an empty name SetName is not called.
BasicSoundProperties* SoundManager::CreateBasicSoundProperties(const std::string& name, const std::string& root,
                                                               const std::string& path)
{
    BasicSoundProperties* const properties = new BasicSoundProperties;
    if (!name.empty())
        properties->SetName(name);
    properties->SetFile(path);
    properties->SetDirectory(root);
    return properties;
}

std::vector<std::string> SoundManager::GetSoundNameList() const
{
    std::vector<std::string> names;
    for (const auto& entry : soundProperties)
        if (entry.second)
            names.push_back(entry.first);
    return names;
}

// A missing file, a parse error or a document without a root returns quietly, leaving the
// definitions unchanged and the path unrecorded.
void SoundManager::LoadSoundDefinitions(const std::string& path)
{
    if (!SYS::MultiFileSystem::Instance().Exists(path))
        return;
    std::unique_ptr<XML::Document> document;
    try {
        document.reset(XML::LoadXmlFromFileSystem(path));
    } catch (const std::exception&) {
        return;
    }
    const XML::Element* const root = document ? document->GetRoot() : nullptr;
    if (!root)
        return;
    // Sounds are looked up relative to the folder of the definition file: "data/snd/list.xml"
    // gives "data/snd", while a bare "list.xml" gives an empty text that becomes ".".
    const std::string::size_type slash = path.find_last_of("/\\");
    const std::string directory = NormalizedDirectory(slash == std::string::npos ? std::string() : path.substr(0, slash));
    for (const XML::Element* resource = root->FindChild("qresource"); resource;
         resource = resource->FindNextSibling("qresource"))
        ReadSoundResource(*resource, directory);
    loadedDefinitionFiles.push_back(path);
}

void SoundManager::ReadSoundResource(const XML::Element& element, const std::string& directory)
{
    const std::string folder = NormalizedDirectory(directory);
    for (const XML::Element* sound = element.FindChild("sound"); sound; sound = sound->FindNextSibling("sound")) {
        std::string name;
        std::string type;
        sound->GetAttribute("name", name);
        sound->GetAttribute("type", type);
        SoundBufferProperties* const properties = SoundBufferProperties::CreateProperties(type);
        if (!name.empty())
            properties->SetName(name);
        properties->SetDirectory(folder);
        properties->ReadProperties(*sound);
        // Comes last because it reads the name from the properties and, with references forced on,
        // loads the sound at once, so the directory and attributes must be in place.
        AddSoundProperties(properties);
    }
    for (const XML::Element* source = element.FindChild("source"); source; source = source->FindNextSibling("source")) {
        std::string name;
        source->GetAttribute("name", name);
        GetOrCreateGroup(name)->ReadXml(*source);
    }
}

// Takes ownership in every case: an unavailable handler is deleted here, a stored one by its
// replacement or by the destructor. A pointer obtained from the lookups below is therefore not
// valid after its name is registered again.
void SoundManager::RegisterSoundFormatHandler(const std::string& name, AbstractSoundFormatHandler* handler)
{
    if (!handler)
        return;
    if (!handler->IsAvailable()) {
        SYS_LOG_INFO(logger, "SoundManager", "Sound format %s is not handled", name.c_str());
        delete handler;
        return;
    }
    AbstractSoundFormatHandler*& slot = formatHandlers[name];
    // For a new name the slot is null, and deleting null does nothing.
    delete slot;
    SYS_LOG_INFO(logger, "SoundManager", "Registering %s sound format", name.c_str());
    slot = handler;
}

// Hands the extension over with its dot, or empty if there is none. If several handlers accept it,
// the first in the map's order is used.
AbstractSoundFormatHandler* SoundManager::FindFormatHandler(const std::string& path) const
{
    const std::string extension = ExtensionOf(path);
    for (const auto& entry : formatHandlers)
        if (entry.second->Handles(extension))
            return entry.second;
    return nullptr;
}

AbstractSoundFormatHandler* SoundManager::GetFormatHandler(const std::string& name) const
{
    const auto found = formatHandlers.find(name);
    return found == formatHandlers.end() ? nullptr : found->second;
}

void SoundManager::Update()
{
    DeleteReleasedSources();
}

// Touches only the queue and makes no OpenAL call, so a finaliser can use it from its own thread.
// The generation must be the one read when the source was made, not at release, or a source of a
// dead device would look current.
void SoundManager::ReleaseSourceLater(unsigned source, std::uint32_t generation)
{
    ReleasedSources& released = Released();
    std::lock_guard<std::mutex> guard(released.mutex);
    released.sources.emplace_back(source, generation);
}

std::uint32_t SoundManager::GetDeviceGeneration()
{
    return deviceGeneration.load();
}

void SoundManager::DeleteReleasedSources()
{
    std::vector<std::pair<unsigned, std::uint32_t>> sources;
    {
        ReleasedSources& released = Released();
        std::lock_guard<std::mutex> guard(released.mutex);
        // Empties the queue in one step so the lock is free during the OpenAL calls. Sources
        // queued meanwhile wait for the next pass.
        sources.swap(released.sources);
    }
    // If source 7 was queued under generation 0 and the counter is now 1, it is skipped: it went
    // away with its context, and 7 may now be someone else's. Ids the current context does not
    // know are skipped as well.
    for (std::pair<unsigned, std::uint32_t>& source : sources)
        if (source.second == GetDeviceGeneration() && alIsSource(source.first))
            alDeleteSources(1, &source.first);
}

void SoundManager::LogState() const
{
    if (device)
        SYS_LOG_INFO(logger, "SoundManager", "Sound Engine - Current device: %s", GetDeviceName().c_str());
    else
        SYS_LOG_INFO(logger, "SoundManager", "Sound Engine - No device");
    SYS_LOG_INFO(logger, "SoundManager", "* Emitters");
    emitterManager.LogState();
    SYS_LOG_INFO(logger, "SoundManager", "* Sounds");
    ForEachEntry([](const std::string& name, AbstractSound* sound) {
        if (sound)
            sound->LogState();
        else
            SYS_LOG_INFO(logger, "SoundManager", "  - Sound %s (unloaded)", name.c_str());
    });
}

void SoundManager::RegisterLuaMethods(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    luaTable.reset(new LuaPlus::LuaObject(globals.CreateTable("SND")));
    LuaPlus::LuaObject& table = *luaTable;
    LuaPlus::BindObject(table, this);
    // Serves only to give RegisterObjectDirect the class. The object a script call works on comes
    // from the table, which BindObject has tied to this.
    SoundManager* const self = nullptr;
    table.RegisterObjectDirect("GetDeviceName", self, &SoundManager::GetDeviceName);
    table.RegisterObjectDirect("GetDeviceInfos", self, &SoundManager::GetDeviceInfos);
    table.RegisterObjectDirect("EnableMusic", self, &SoundManager::EnableMusic);
    table.RegisterObjectDirect("EnableSound", self, &SoundManager::EnableSound);
    table.RegisterObjectDirect("EnableSoundLoading", self, &SoundManager::EnableSoundLoading);
    table.RegisterObjectDirect("ForceSoundReferences", self, &SoundManager::ForceSoundReferences);
    table.RegisterObjectDirect("ShouldReferenceSounds", self, &SoundManager::ShouldReferenceSounds);
    // A second script name for ForceSoundReferences, just as CreateSound below is one for
    // CreateSoundBuffer.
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
    musicPlayer.RegisterLuaMethods(table);
}

// Scripts call this with a colon, so index 1 is the table itself and the group name is at index 2.
// A third argument that is not a boolean counts as false, and the result is nil if no emitter is
// available.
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
    // A new table is made for each call, so two results for the same emitter do not compare equal
    // in a script.
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    emitter->RegisterLuaMethods(table);
    table.Push(L);
    return 1;
}

// Reads a table of fields and registers a definition from it, returning nothing to the script. A
// missing field or one of the wrong type keeps its default: empty text, false, or the fade time
// set so far.
int SoundManager::LuaCreateSoundBuffer(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    auto text = [L](const char* field) {
        lua_getfield(L, 2, field);
        // Checks the exact type because lua_isstring would accept numbers too. The text is copied
        // before the pop, after which Lua may free the original.
        const std::string value = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    };
    auto flag = [L](const char* field) {
        lua_getfield(L, 2, field);
        const bool value = lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1);
        lua_pop(L, 1);
        return value;
    };
    auto number = [L](const char* field, float& value) {
        lua_getfield(L, 2, field);
        if (lua_type(L, -1) == LUA_TNUMBER)
            value = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    };
    const std::string name = text("name");
    const std::string path = text("path");
    const std::string root = text("root");
    const bool loop = flag("loop");
    const bool stream = flag("stream");
    float fadeIn = 0.0f;
    // The general "fade" sets both times and must be read before the specific ones: fade = 2 with
    // fadein = 0.5 gives 0.5 for the fade-in and 2 for the fade-out.
    number("fade", fadeIn);
    float fadeOut = fadeIn;
    number("fadein", fadeIn);
    number("fadeout", fadeOut);
    // An existing name is left as it is, whereas AddSoundProperties would replace it, so a script
    // that runs twice keeps the first definition.
    if (name.empty() || HasSoundProperties(name))
        return 0;
    BasicSoundProperties* const properties = CreateBasicSoundProperties(name, root, path);
    properties->SetLoop(loop);
    properties->SetStream(stream);
    properties->SetFadeInTime(fadeIn);
    properties->SetFadeOutTime(fadeOut);
    AddSoundProperties(properties);
    return 0;
}

int SoundManager::LuaGetSoundNameList(lua_State* L)
{
    const std::vector<std::string> names = GetSoundNameList();
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        lua_pushstring(L, names[i].c_str());
        // Lua arrays start at 1, hence i + 1. The table sits at -2 because the string is above it,
        // and lua_rawseti pops that string again.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// Emitters hold sounds, so they are stopped and destroyed before Clear drops the sounds, and the
// definitions go after that. The device, context and format handlers stay.
void SoundManager::Shutdown()
{
    musicPlayer.ReleaseLua();
    musicPlayer.Reset();
    StopAllNow();
    DestroyEmitters();
    Clear();
    ResetSettings();
    DeleteAllSoundProperties();
    // Scripts keeping the table must not reach a manager that is going away.
    // The Lua state may already be gone, and its table with it.
    if (luaTable && luaTable->IsTable())
        luaTable->SetNil("__object");
    luaTable.reset();
}

} // namespace SND
