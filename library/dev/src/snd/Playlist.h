#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/snd/AbstractSound.h"

namespace SND {

// A named list of sounds played one at a time on the emitter it is attached
// to. The entries are ordinary sounds, fetched from the sound manager by name
// when selected. One index and one current entry, shared by every emitter.
// Plays in order (or reshuffled at each start) and advances by itself at the
// end of an entry, on the stream thread.
class Playlist : public ManagedBuffer
{
public:
    Playlist() = default;
    ~Playlist() override;

    bool IsValid() const override { return true; }
    bool IsEmpty() const override { return entries.empty(); }
    const std::string& GetName() const override { return name; }
    float GetLength() const override;
    unsigned GetNumChannels() const override;
    float GetPlayTime(Emitter& emitter) override;
    void SetPlayTime(Emitter& emitter, float seconds) override;
    const std::vector<std::string>& GetSubSoundNames() const override { return entries; }

    void SetName(const std::string& value) { name = value; }
    void SetShuffle(bool value) { shuffle = value; }
    bool IsShuffle() const { return shuffle; }
    // Entries named "<name>&&0" to "<name>&&<n-1>".
    void SetEntryCount(unsigned count);
    void SetEntries(const std::vector<std::string>& names) { entries = names; }
    const std::vector<std::string>& GetEntries() const { return entries; }
    uint32_t GetIndex() const { return index; }
    AbstractSound* GetCurrent() const { return current; }

    // None past the end (the index unchanged); else the index moves there and
    // the entry comes from the manager (its null sound when the name gives none).
    AbstractSound* GetEntry(std::size_t i);

    // Step back or forward and attach the result (none at either end of a
    // list that does not loop). Locked like the sound's own operations.
    void StepPrevious(Emitter& emitter);
    void StepNext(Emitter& emitter);

    virtual void ResetOrder();
    virtual void SelectEntry(Emitter& emitter);
    virtual void Previous(Emitter& emitter);
    virtual void Next(Emitter& emitter);
    virtual bool AdvancesAtEnd() const { return true; }

protected:
    void DoAttach(Emitter& emitter) override;
    void DoDetach(Emitter& emitter) override;
    void DoPlay(Emitter& emitter) override;
    void DoStop(Emitter& emitter) override;
    void DoRewind(Emitter& emitter) override;
    void DoPause(Emitter& emitter) override;
    // The end of the current entry: the next one, at most once a tick.
    void DoUpdate(Emitter& emitter) override;

    // The old entry detached from the emitter, the new one (if any) attached.
    void SwitchTo(Emitter& emitter, AbstractSound* sound);
    // The C library's rand, as the game always shuffled.
    void Reshuffle();

    std::string name;
    bool shuffle = false;
    uint32_t index = 0;
    std::vector<std::string> entries;
    AbstractSound* current = nullptr;
};

// A random entry at each start; advances only when looping.
class RandomSound : public Playlist
{
public:
    void ResetOrder() override;
    void Previous(Emitter& emitter) override { Next(emitter); }
    void Next(Emitter& emitter) override;
    bool AdvancesAtEnd() const override { return looping; }
};

// Walks a shuffled order, one entry a start, reshuffled at each new cycle.
class ShuffleSound : public Playlist
{
public:
    void ResetOrder() override;
    void Previous(Emitter& emitter) override;
    void Next(Emitter& emitter) override;
};

// The next entry at each play request.
class SequenceSound : public Playlist
{
public:
    void ResetOrder() override {}
    void Previous(Emitter& emitter) override { SwitchTo(emitter, nullptr); }
    void Next(Emitter& emitter) override { SwitchTo(emitter, nullptr); }

protected:
    void DoPlay(Emitter& emitter) override;
};

// Plays only on some play requests: after a success, the k-th request rolls
// a success with the hazard 1 / (max - k + 1) from k = min on, so successive
// sounds are min to max requests apart.
class OccasionalSound : public Playlist
{
public:
    void SetPeriods(uint32_t minimum, uint32_t maximum)
    {
        minPeriod = minimum;
        maxPeriod = maximum;
    }
    uint32_t GetMinPeriod() const { return minPeriod; }
    uint32_t GetMaxPeriod() const { return maxPeriod; }
    bool WillPlay() const { return playFlag; }

    void ResetOrder() override {}
    void SelectEntry(Emitter& emitter) override;
    void Previous(Emitter& emitter) override { SwitchTo(emitter, nullptr); }
    void Next(Emitter& emitter) override { SwitchTo(emitter, nullptr); }

protected:
    void DoPlay(Emitter& emitter) override;

private:
    void Roll();

    uint32_t counter = 0;
    bool playFlag = true;
    uint32_t minPeriod = 0;
    uint32_t maxPeriod = 0;
};

} // namespace SND
