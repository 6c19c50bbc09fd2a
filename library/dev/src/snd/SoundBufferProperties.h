#pragma once

#include <string>

#include "library/dev/src/sys/GarbageCollector.h"

namespace XML { class Element; }

namespace SND {

class AbstractSound;
class DistanceAttenuation;
class SoundBufferProperties;

// Where a definition's sound comes from.
class BufferInput
{
public:
    virtual ~BufferInput() = default;
    virtual AbstractSound* CreateSound(SoundBufferProperties* properties) = 0;
    virtual const std::string& GetFileName() const = 0;
    virtual bool Exists(const std::string& directory) const = 0;
};

// A file beside the definitions, made by the format handler of its extension.
class FileBufferInput : public BufferInput
{
public:
    explicit FileBufferInput(const std::string& path) : path(path) {}
    AbstractSound* CreateSound(SoundBufferProperties* properties) override;
    const std::string& GetFileName() const override { return path; }
    bool Exists(const std::string& directory) const override;

private:
    std::string path;
};

// Another sound by name: the alias shares the aliased sound object.
class AliasBufferInput : public BufferInput
{
public:
    explicit AliasBufferInput(const std::string& alias) : alias(alias) {}
    AbstractSound* CreateSound(SoundBufferProperties* properties) override;
    const std::string& GetFileName() const override;
    bool Exists(const std::string&) const override { return true; }
    const std::string& GetAlias() const { return alias; }

private:
    std::string alias;
};

// A named sound definition, from which the manager makes the sound on first
// use. Collected: the registry dropping it leaves it to the sounds made from it.
class SoundBufferProperties : public SYS::GcObject
{
public:
    SoundBufferProperties() = default;
    ~SoundBufferProperties() override;
    SoundBufferProperties(const SoundBufferProperties&) = delete;
    SoundBufferProperties& operator=(const SoundBufferProperties&) = delete;

    // "single", anything else but "playlist" and no type at all: a basic definition.
    static SoundBufferProperties* CreateProperties(const std::string& type);

    virtual AbstractSound* CreateSound() = 0;
    virtual void ReadFilesAndAdditionalProperties(const XML::Element*) {}
    virtual bool FileExists() const;

    // Reads the definition's properties, then its files.
    void ReadProperties(const XML::Element& element);
    // A definition without a name takes the file's stem.
    void SetDirectory(const std::string& value);
    void SetFile(const std::string& path);
    void SetAlias(const std::string& alias);

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    BufferInput* GetInput() const { return input; }
    const std::string& GetDirectory() const { return directory; }
    bool IsStream() const { return stream; }
    void SetStream(bool value) { stream = value; }
    bool IsLoop() const { return loop; }
    void SetLoop(bool value) { loop = value; }
    float GetFadeInTime() const { return fadeInTime; }
    float GetFadeOutTime() const { return fadeOutTime; }
    void SetFadeInTime(float value) { fadeInTime = value; }
    void SetFadeOutTime(float value) { fadeOutTime = value; }
    float GetVolumeMin() const { return volumeMin; }
    float GetVolumeMax() const { return volumeMax; }
    float GetPitchMin() const { return pitchMin; }
    float GetPitchMax() const { return pitchMax; }
    // Null unless an attenuation property was read.
    DistanceAttenuation* GetAttenuation() const { return attenuation; }

protected:
    // Looping, sorted ranges and attenuation onto a made sound.
    void ApplyTo(AbstractSound& sound);
    // What a playlist's entries take from it: directory, stream, fades, volumes.
    void CopyEntrySettingsTo(SoundBufferProperties& entry) const;

    std::string name;
    BufferInput* input = nullptr;
    std::string directory;
    bool stream = false;
    bool loop = false;
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    float volumeMin = 1.0f;
    float volumeMax = 1.0f;
    float pitchMin = 1.0f;
    float pitchMax = 1.0f;
    DistanceAttenuation* attenuation = nullptr;
};

// A single sound from a file or an alias.
class BasicSoundProperties : public SoundBufferProperties
{
public:
    AbstractSound* CreateSound() override;
    void ReadFilesAndAdditionalProperties(const XML::Element* element) override;
};

// A compound sound: its "file" and "alias" children become definitions of
// their own, named "<name>&&<index>", with this one's settings copied.
class PlaylistProperties : public SoundBufferProperties
{
public:
    AbstractSound* CreateSound() override;
    void ReadFilesAndAdditionalProperties(const XML::Element* element) override;
    bool FileExists() const override { return true; }

    unsigned GetEntryCount() const { return entryCount; }
    const std::string& GetPlayOrder() const { return playOrder; }
    unsigned GetMinPlayingPeriod() const { return minPlayingPeriod; }
    unsigned GetMaxPlayingPeriod() const { return maxPlayingPeriod; }

private:
    unsigned entryCount = 0;
    std::string playOrder;
    unsigned minPlayingPeriod = 0;
    unsigned maxPlayingPeriod = 0;
};

} // namespace SND
