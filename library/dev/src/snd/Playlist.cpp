/*
 * Runs compound sounds: an index picks an entry's name, the sound manager turns the name into a
 * sound, and that sound takes the previous one's place on the emitter. Attaching selects an entry;
 * playing registers a self-advancing playlist with the stream manager, whose ticks move on once
 * the source is no longer playing, and stop, rewind, pause and detach take it out again. The
 * derived kinds mainly change how the index moves. Selecting runs inside a SelectingScope, so that
 * playlists leading to each other cannot recurse.
 */
#include "library/dev/src/snd/Playlist.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <AL/al.h>
#include <boost/format.hpp>

#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/SndLog.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/StreamManager.h"
#include "library/dev/src/sys/Random.h"

namespace SND {

namespace {

// The compound sounds whose entry is being selected on this thread: an entry
// that leads back to one of them (an alias of its own playlist) would attach
// without end.
thread_local std::vector<const AbstractSound*> selectingPlaylists;

struct SelectingScope
{
    explicit SelectingScope(const AbstractSound* sound) { selectingPlaylists.push_back(sound); }
    ~SelectingScope() { selectingPlaylists.pop_back(); }
    SelectingScope(const SelectingScope&) = delete;
    SelectingScope& operator=(const SelectingScope&) = delete;
};

StreamManager* PlaylistStreams()
{
    SoundManager* const manager = SoundManager::PeekInstance();
    return manager ? &manager->GetStreamManager() : nullptr;
}

bool SourceIsPlaying(const Emitter& emitter)
{
    // A failed query leaves the state as set here, so it counts as not playing; so does a paused
    // source.
    ALint state = AL_INITIAL;
    alGetSourcei(emitter.GetSource(), AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

} // namespace

float Playlist::GetLength() const
{
    return current ? current->GetLength() : 0.0f;
}

unsigned Playlist::GetNumChannels() const
{
    return current ? current->GetNumChannels() : 1u;
}

float Playlist::GetPlayTime(Emitter& emitter)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return current ? current->GetPlayTime(emitter) : 0.0f;
}

void Playlist::SetPlayTime(Emitter& emitter, float seconds)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (current)
        current->SetPlayTime(emitter, seconds);
}

// The name must be set first, since it is copied into each entry: "rain" with 3 gives "rain&&0" to
// "rain&&2", the names PlaylistProperties registers for its children.
void Playlist::SetEntryCount(unsigned count)
{
    entries.clear();
    entries.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        entries.push_back((boost::format("%1%&&%2%") % name % i).str());
}

AbstractSound* Playlist::GetEntry(std::size_t i)
{
    if (i >= entries.size())
        return nullptr;
    // Moved before the lookup, so an entry that fails to load still counts as visited and the next
    // step goes past it.
    index = static_cast<uint32_t>(i);
    SoundManager* const manager = SoundManager::PeekInstance();
    if (!manager)
        return nullptr;
    AbstractSound* const sound = manager->Get(entries[i]);
    if (!sound)
        return manager->GetNullSound();
    // This playlist is tested apart because a caller may come here outside a SelectingScope. The
    // stack catches longer loops: A selects B, B's attach looks up its own entry, finds A still
    // selecting and takes the null sound.
    if (sound == this || std::find(selectingPlaylists.begin(), selectingPlaylists.end(), sound) !=
                             selectingPlaylists.end()) {
        SYS_LOG_ERROR(logger, "Playlist", "Unable to load sound '%s'", entries[i].c_str());
        return manager->GetNullSound();
    }
    return sound;
}

void Playlist::SwitchTo(Emitter& emitter, AbstractSound* sound)
{
    if (current)
        current->Detach(emitter);
    current = sound;
    if (current)
        current->Attach(emitter);
}

void Playlist::Reshuffle()
{
    for (std::size_t i = 1; i < entries.size(); ++i)
        std::swap(entries[i], entries[static_cast<std::size_t>(std::rand()) % (i + 1)]);
}

void Playlist::StepPrevious(Emitter& emitter)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    SelectingScope scope(this);
    Previous(emitter);
}

void Playlist::StepNext(Emitter& emitter)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    SelectingScope scope(this);
    Next(emitter);
}

void Playlist::ResetOrder()
{
    index = 0;
    if (shuffle)
        Reshuffle();
}

void Playlist::SelectEntry(Emitter& emitter)
{
    ResetOrder();
    SwitchTo(emitter, GetEntry(index));
}

// With 3 entries, index 1 moves to 2. From 2 a looping list starts over at 0, reshuffled if
// shuffle is on; any other ends with no current entry and the index still at 2.
void Playlist::Next(Emitter& emitter)
{
    AbstractSound* next = nullptr;
    if (std::size_t(index) + 1 < entries.size()) {
        next = GetEntry(std::size_t(index) + 1);
    } else if (looping) {
        ResetOrder();
        next = GetEntry(index);
    }
    SwitchTo(emitter, next);
}

void Playlist::Previous(Emitter& emitter)
{
    AbstractSound* previous = nullptr;
    if (index > 0) {
        previous = GetEntry(index - 1);
    } else if (looping && !entries.empty()) {
        ResetOrder();
        previous = GetEntry(entries.size() - 1);
    }
    SwitchTo(emitter, previous);
}

void Playlist::DoAttach(Emitter& emitter)
{
    SelectingScope scope(this);
    SelectEntry(emitter);
}

Playlist::~Playlist()
{
    if (StreamManager* const streams = PlaylistStreams())
        streams->ForgetSound(this);
}

void Playlist::DoDetach(Emitter& emitter)
{
    // A pair left registered would tick a playlist its emitter no longer plays.
    if (AdvancesAtEnd())
        if (StreamManager* const streams = PlaylistStreams())
            streams->RemoveStream(this, &emitter);
    if (current)
        current->Detach(emitter);
    current = nullptr;
}

void Playlist::DoPlay(Emitter& emitter)
{
    if (AdvancesAtEnd())
        if (StreamManager* const streams = PlaylistStreams())
            streams->AddStream(this, &emitter);
    if (current)
        current->Play(emitter);
}

// Unregistered before the entry stops, since a source that is not playing is what makes a tick
// advance. The selection at the end readies an entry for the next play.
void Playlist::DoStop(Emitter& emitter)
{
    if (AdvancesAtEnd())
        if (StreamManager* const streams = PlaylistStreams())
            streams->RemoveStream(this, &emitter);
    if (current)
        current->Stop(emitter);
    SelectingScope scope(this);
    SelectEntry(emitter);
}

void Playlist::DoRewind(Emitter& emitter)
{
    if (AdvancesAtEnd())
        if (StreamManager* const streams = PlaylistStreams())
            streams->RemoveStream(this, &emitter);
    if (current)
        current->Rewind(emitter);
    SelectingScope scope(this);
    SelectEntry(emitter);
}

// A paused source reads as not playing, so a tick would skip to the next entry if the pair stayed
// registered. DoPlay registers it again.
void Playlist::DoPause(Emitter& emitter)
{
    if (AdvancesAtEnd())
        if (StreamManager* const streams = PlaylistStreams())
            streams->RemoveStream(this, &emitter);
    if (current)
        current->Pause(emitter);
}

void Playlist::DoUpdate(Emitter& emitter)
{
    if (!current || SourceIsPlaying(emitter))
        return;
    current->Stop(emitter);
    {
        SelectingScope scope(this);
        Next(emitter);
    }
    if (current)
        current->Play(emitter);
}

void RandomSound::ResetOrder()
{
    index = SYS::GetRndGenerator().Rand(static_cast<uint32_t>(entries.size()));
}

void RandomSound::Next(Emitter& emitter)
{
    AbstractSound* next = nullptr;
    if (looping) {
        ResetOrder();
        next = GetEntry(index);
    }
    SwitchTo(emitter, next);
}

// The list is reshuffled on leaving position 0 and the index steps before it is used, so 3 entries
// play at positions 1, 2, 0 before the next shuffle.
void ShuffleSound::ResetOrder()
{
    // Without entries there is no position to step to.
    if (entries.empty()) {
        index = 0;
        return;
    }
    if (index == 0)
        Reshuffle();
    index = static_cast<uint32_t>((std::size_t(index) + 1) % entries.size());
}

void ShuffleSound::Next(Emitter& emitter)
{
    AbstractSound* next = nullptr;
    if (looping && !entries.empty()) {
        ResetOrder();
        next = GetEntry(index);
    }
    SwitchTo(emitter, next);
}

void ShuffleSound::Previous(Emitter& emitter)
{
    AbstractSound* previous = nullptr;
    if (looping && !entries.empty()) {
        const long long n = static_cast<long long>(entries.size());
        // ResetOrder adds one, so two are taken off to go back by one, and adding n keeps the
        // remainder from being negative. With n = 3, index 0 gives -2, then 1, and ResetOrder
        // makes it 2.
        index = static_cast<uint32_t>(((static_cast<long long>(index) - 2) % n + n) % n);
        ResetOrder();
        previous = GetEntry(index);
    }
    SwitchTo(emitter, previous);
}

// This plays the entry attached earlier; the index moved here counts for the next selection, such
// as the one in DoStop. Attached at 0 of 3, the first play sounds entry 0 and leaves the index at
// 1.
void SequenceSound::DoPlay(Emitter& emitter)
{
    if (!entries.empty())
        index = static_cast<uint32_t>((std::size_t(index) + 1) % entries.size());
    Playlist::DoPlay(emitter);
}

void OccasionalSound::SelectEntry(Emitter& emitter)
{
    SwitchTo(emitter, playFlag ? GetEntry(index) : nullptr);
}

void OccasionalSound::Roll()
{
    const uint32_t c = ++counter;
    playFlag = false;
    if (c >= minPeriod) {
        // With periods 2 and 4, request 1 fails outright, request 2 has 3 left and a chance of
        // 1/3, request 3 has 1/2, and request 4 has 1 left and succeeds because u stays below 1.
        // Testing for 0 first avoids a division by zero when both periods are 0.
        const uint32_t left = maxPeriod - (c - 1);
        const double u = SYS::GetRndGenerator().NextUInt32() * (1.0 / 4294967296.0);
        playFlag = left == 0 || u < 1.0 / left;
    }
    if (!playFlag)
        return;
    counter = 0;
    if (entries.empty())
        index = 0;
    else if (shuffle)
        index = SYS::GetRndGenerator().Rand(static_cast<uint32_t>(entries.size()));
    else
        index = static_cast<uint32_t>((std::size_t(index) + 1) % entries.size());
}

// The roll does not touch the current entry: it decides what the next selection attaches. The flag
// starts true, so the first attach selects an entry without a roll.
void OccasionalSound::DoPlay(Emitter& emitter)
{
    Roll();
    Playlist::DoPlay(emitter);
}

} // namespace SND
