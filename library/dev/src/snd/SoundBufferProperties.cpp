#include "snd/SoundBufferProperties.h"

#include <algorithm>

#include <boost/filesystem/path.hpp>

#include "snd/AbstractSound.h"
#include "snd/EmitterGroup.h"
#include "snd/SndLog.h"
#include "snd/SoundFormatHandler.h"
#include "snd/SoundManager.h"
#include "snd/XmlProperty.h"
#include "sys/DiskFileSystem.h"
#include "sys/MultiFileSystem.h"

namespace SND {

namespace {

// Forward slashes, "." elements dropped and "x/.." folded.
std::string NormalizeDefinitionPath(const std::string& text)
{
    std::string slashed = text;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::string normal = boost::filesystem::path(slashed).lexically_normal().generic_string();
    return normal.empty() ? std::string(".") : normal;
}

std::string StemOf(const std::string& path)
{
    return boost::filesystem::path(path).stem().string();
}

} // namespace

bool FileBufferInput::Exists(const std::string& directory) const
{
    return SYS::MultiFileSystem::Instance().Exists(SYS::JoinPath(directory, path));
}

AbstractSound* FileBufferInput::CreateSound(SoundBufferProperties* properties)
{
    SoundManager* const manager = SoundManager::PeekInstance();
    AbstractSoundFormatHandler* const handler = manager ? manager->FindFormatHandler(path) : nullptr;
    if (!handler)
        return nullptr;
    return properties->IsStream() ? handler->CreateStream(properties) : handler->CreateBuffer(properties);
}

SoundBufferProperties::~SoundBufferProperties()
{
    delete input;
    delete attenuation;
}

SoundBufferProperties* SoundBufferProperties::CreateProperties(const std::string&)
{
    // Playlists come with the compound sounds; until then every type is a single sound.
    return new BasicSoundProperties;
}

bool SoundBufferProperties::FileExists() const
{
    return input && input->Exists(directory);
}

void SoundBufferProperties::SetDirectory(const std::string& value)
{
    directory = value;
    if (name.empty() && input)
        name = StemOf(input->GetFileName());
}

void SoundBufferProperties::SetFile(const std::string& path)
{
    delete input;
    input = new FileBufferInput(path);
}

void SoundBufferProperties::ReadProperties(const XML::Element& element)
{
    using detail::ReadXmlProperty;
    ReadXmlProperty(element, false, "stream", stream);
    ReadXmlProperty(element, false, "loop", loop);
    ReadXmlProperty(element, false, "fadein", fadeInTime);
    ReadXmlProperty(element, false, "fadeout", fadeOutTime);
    float fade = fadeInTime;
    if (ReadXmlProperty(element, false, "fade", fade))
        fadeInTime = fadeOutTime = fade;
    ReadXmlProperty(element, false, "volume_min", volumeMin);
    ReadXmlProperty(element, false, "volume_max", volumeMax);
    float gain = volumeMin;
    if (ReadXmlProperty(element, false, "gain", gain) || ReadXmlProperty(element, false, "volume", gain))
        volumeMin = volumeMax = gain;
    ReadXmlProperty(element, false, "pitch_min", pitchMin);
    ReadXmlProperty(element, false, "pitch_max", pitchMax);

    DistanceAttenuation read;
    bool found = false;
    float value = read.GetReferenceDistance();
    if (ReadXmlProperty(element, false, "min_distance", value)) {
        read.SetReferenceDistance(value);
        found = true;
    }
    value = read.GetMaxDistance();
    if (ReadXmlProperty(element, false, "max_distance", value)) {
        read.SetMaxDistance(value);
        found = true;
    }
    value = read.GetRolloff();
    if (ReadXmlProperty(element, false, "rolloff", value)) {
        read.SetRolloff(value);
        found = true;
    }
    value = 0.0f;
    if (ReadXmlProperty(element, false, "attenuation_distance", value)) {
        read.SetAttenuationDistance(value);
        found = true;
    }
    value = 0.0f;
    if (ReadXmlProperty(element, false, "half_distance", value)) {
        read.SetHalfDistance(value);
        found = true;
    }
    if (found) {
        if (!attenuation)
            attenuation = new DistanceAttenuation;
        *attenuation = read;
    }
    ReadFilesAndAdditionalProperties(&element);
}

void SoundBufferProperties::ApplyTo(AbstractSound& sound)
{
    sound.SetLooping(loop);
    sound.SetVolumeRange(volumeMin, volumeMax);
    sound.SetPitchRange(pitchMin, pitchMax);
    sound.SetDistanceAttenuation(attenuation);
}

AbstractSound* BasicSoundProperties::CreateSound()
{
    AbstractSound* const sound = input ? input->CreateSound(this) : nullptr;
    if (!sound)
        return nullptr;
    if (!sound->GetProperties())
        sound->SetProperties(this);
    ApplyTo(*sound);
    return sound;
}

void BasicSoundProperties::ReadFilesAndAdditionalProperties(const XML::Element* element)
{
    if (!element)
        return;
    const XML::Element* const file = element->FindChild("file");
    if (!file)
        return;
    if (element->FindChild("alias"))
        SYS_LOG_WARN(logger, "SoundBufferProperties", "Sound %s defined both as a file and alias. Using file def.",
                     name.c_str());
    const std::string path = NormalizeDefinitionPath(file->GetText());
    if (name.empty())
        name = StemOf(path);
    SetFile(path);
}

} // namespace SND
