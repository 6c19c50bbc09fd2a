/*
 * Turns a definition element into the settings of a sound, and those settings into the sound on
 * demand. ReadProperties takes the shared values and then lets the basic or playlist kind read its
 * files; CreateSound later gets the object from a format handler, another sound's name or a
 * playlist class, and ApplyTo puts the settings on it. A playlist's children become separate
 * definitions registered with the sound manager, and the playlist finds them again by name, so
 * both sides must number them alike.
 */
#include "platform/luaplus/LuaDispatch.h"
#include "library/dev/src/snd/SoundBufferProperties.h"

#include <algorithm>

#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>

#include "library/dev/src/snd/AbstractSound.h"
#include "library/dev/src/snd/EmitterGroup.h"
#include "library/dev/src/snd/Playlist.h"
#include "library/dev/src/snd/SndLog.h"
#include "library/dev/src/snd/SoundFormatHandler.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/XmlProperty.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace SND {

namespace {

// Forward slashes, "." elements dropped and "x/.." folded.
std::string NormalizeDefinitionPath(const std::string& text)
{
    // Backslashes go first because a path takes them as separators only on Windows:
    // "music\day\..\night.ogg" becomes "music/night.ogg". Empty text gives ".".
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

// Null without a manager or when no handler takes the path. The stream flag picks which kind of
// sound is made, so it must be set before this call.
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

const std::string& AliasBufferInput::GetFileName() const
{
    static const std::string noFile;
    return noFile;
}

// Makes no new object: the sound is the aliased one itself, so this definition is set on an object
// that the other name also gives.
AbstractSound* AliasBufferInput::CreateSound(SoundBufferProperties* properties)
{
    SoundManager* const manager = SoundManager::PeekInstance();
    AbstractSound* const sound = manager ? manager->Get(alias) : nullptr;
    if (sound)
        sound->SetProperties(properties);
    return sound;
}

SoundBufferProperties* SoundBufferProperties::CreateProperties(const std::string& type)
{
    if (type == "playlist")
        return new PlaylistProperties;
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

void SoundBufferProperties::SetAlias(const std::string& alias)
{
    delete input;
    input = new AliasBufferInput(alias);
}

void SoundBufferProperties::ReadProperties(const XML::Element& element)
{
    using detail::ReadXmlProperty;
    ReadXmlProperty(element, false, "stream", stream);
    ReadXmlProperty(element, false, "loop", loop);
    ReadXmlProperty(element, false, "fadein", fadeInTime);
    ReadXmlProperty(element, false, "fadeout", fadeOutTime);
    // The single value overrides both ends: fadein 1, fadeout 2 and fade 3 give 3 and 3. Without
    // it the two stay as read.
    float fade = fadeInTime;
    if (ReadXmlProperty(element, false, "fade", fade))
        fadeInTime = fadeOutTime = fade;
    ReadXmlProperty(element, false, "volume_min", volumeMin);
    ReadXmlProperty(element, false, "volume_max", volumeMax);
    float gain = volumeMin;
    // "gain" is tried first, and when it is present "volume" is not read at all. Either one
    // replaces the range: volume_min 0.5 with volume 0.8 gives 0.8 to 0.8.
    if (ReadXmlProperty(element, false, "gain", gain) || ReadXmlProperty(element, false, "volume", gain))
        volumeMin = volumeMax = gain;
    ReadXmlProperty(element, false, "pitch_min", pitchMin);
    ReadXmlProperty(element, false, "pitch_max", pitchMax);

    // Collected in a local that starts from the defaults and kept only if one of the five
    // properties was found, so a definition that names none adds no attenuation.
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
    // Last, because a playlist copies the stream flag, fades and volumes read above into its
    // entries.
    ReadFilesAndAdditionalProperties(&element);
}

// Loop and pitch are left out. On a playlist, loop repeats the whole list; an entry that looped
// would keep its source playing, and the playlist moves on only when the source stops.
void SoundBufferProperties::CopyEntrySettingsTo(SoundBufferProperties& entry) const
{
    entry.directory = directory;
    entry.stream = stream;
    entry.fadeInTime = fadeInTime;
    entry.fadeOutTime = fadeOutTime;
    entry.volumeMin = volumeMin;
    entry.volumeMax = volumeMax;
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
    const XML::Element* const alias = element->FindChild("alias");
    if (file && alias)
        SYS_LOG_WARN(logger, "SoundBufferProperties", "Sound %s defined both as a file and alias. Using file def.",
                     name.c_str());
    // A file wins over an alias. With neither, the input is left as it was, and a definition that
    // has none makes no sound.
    if (file) {
        const std::string path = NormalizeDefinitionPath(file->GetText());
        if (name.empty())
            name = StemOf(path);
        SetFile(path);
    } else if (alias) {
        const std::string aliased = alias->GetText();
        if (name.empty())
            name = aliased;
        SetAlias(aliased);
    }
}

namespace {

// Periods are counts of play requests: a fraction is dropped, a negative or
// unreadable number is none.
unsigned PeriodFromFloat(float value)
{
    return LuaPlus::SaturatingCount<unsigned>(value);
}

} // namespace

AbstractSound* PlaylistProperties::CreateSound()
{
    Playlist* sound = nullptr;
    // A period decides before the play order: with one set, "random" and "shuffle" both mean a
    // random pick, and any other order takes the entries in turn. Without one, an unknown order
    // gives a plain list played in order.
    if (minPlayingPeriod != 0) {
        OccasionalSound* const occasional = new OccasionalSound;
        occasional->SetPeriods(minPlayingPeriod, maxPlayingPeriod);
        occasional->SetShuffle(playOrder == "shuffle" || playOrder == "random");
        sound = occasional;
    } else if (playOrder == "random") {
        sound = new RandomSound;
    } else if (playOrder == "auto_shuffle") {
        sound = new ShuffleSound;
    } else if (playOrder == "series") {
        sound = new SequenceSound;
    } else {
        sound = new Playlist;
        sound->SetShuffle(playOrder == "shuffle");
    }
    sound->SetName(name);
    sound->SetEntryCount(entryCount);
    sound->SetProperties(this);
    ApplyTo(*sound);
    return sound;
}

void PlaylistProperties::ReadFilesAndAdditionalProperties(const XML::Element* element)
{
    if (!element)
        return;
    using detail::ReadXmlProperty;
    ReadXmlProperty(*element, false, "play_order", playOrder);
    float period = 0.0f;
    // One period alone fixes both: a minimum of 3 gives 3 to 3, and a maximum of 5 beside it makes
    // that 3 to 5. A maximum of 5 alone gives 5 to 5.
    if (ReadXmlProperty(*element, false, "min_playing_period", period))
        minPlayingPeriod = maxPlayingPeriod = PeriodFromFloat(period);
    period = 0.0f;
    if (ReadXmlProperty(*element, false, "max_playing_period", period)) {
        maxPlayingPeriod = PeriodFromFloat(period);
        if (minPlayingPeriod == 0)
            minPlayingPeriod = maxPlayingPeriod;
    }
    // Above the maximum the roll could never succeed again.
    if (minPlayingPeriod > maxPlayingPeriod) {
        SYS_LOG_WARN(logger, "PlaylistProperties",
                     "Sound %s: min_playing_period %u is above max_playing_period %u, using %u", name.c_str(),
                     minPlayingPeriod, maxPlayingPeriod, maxPlayingPeriod);
        // Minimum 6 with maximum 4 becomes 4 to 4. A maximum of 0 brings both to 0, and
        // CreateSound then goes by the play order alone.
        minPlayingPeriod = maxPlayingPeriod;
    }

    SoundManager* const manager = SoundManager::PeekInstance();
    entryCount = 0;
    for (const XML::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        // Other children are passed over without using up a number, so the names run without gaps
        // from 0 to entryCount - 1, as Playlist::SetEntryCount builds them.
        const bool isFile = child->IsNamed("file");
        if (!isFile && !child->IsNamed("alias"))
            continue;
        BasicSoundProperties* const entry = new BasicSoundProperties;
        entry->SetName((boost::format("%1%&&%2%") % name % entryCount).str());
        // The entry gets the directory as it stands now; a later SetDirectory on the playlist does
        // not reach it.
        CopyEntrySettingsTo(*entry);
        if (isFile)
            entry->SetFile(NormalizeDefinitionPath(child->GetText()));
        else
            entry->SetAlias(child->GetText());
        if (manager)
            manager->AddSoundProperties(entry);
        ++entryCount;
    }
}

} // namespace SND
