#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/snd/AbstractSound.h"

struct lua_State;
namespace LuaPlus { class LuaObject; }

namespace SND {

class Emitter;

// Plays the music files of one folder, one after the other, on the emitter
// the scripts give it: previous and next, shuffle, repeat one or all, fades,
// song infos and a Lua callback at each new song. Every song is a new
// streamed sound made from fresh properties under a reserved name.
class MusicPlayer : public virtual LuaPlus::Bound
{
public:
    static const char* const kBufferName;

    MusicPlayer();
    virtual ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Lists the folder and loads its first song; does not play it.
    void SetDirectory(const std::string& directory);
    // The playable files of the folder itself (not its subfolders), in the
    // order the file system lists them.
    void AddFilesInDir(const std::string& directory);
    // Whether the folder's playable files differ from the ones listed.
    bool HasDirectoryBeenUpdated(const std::string& directory) const;
    void Clear();
    bool IsEmpty() const { return files.empty(); }
    std::size_t GetCount() const { return files.size(); }
    const std::vector<std::string>& GetFiles() const { return files; }
    const std::vector<int>& GetOrder() const { return order; }
    int GetCurrentPosition() const { return currentPosition; }

    void SetEmitter(Emitter* value) { emitter = value; }
    Emitter* GetEmitter() const { return emitter; }
    void Play();
    void Pause();
    void Stop();
    // Neither starts playback.
    void Previous();
    void Next();
    bool IsInPlay() const;
    bool IsInPause() const;
    bool IsInStop() const;

    void SetShuffleMode(bool value);
    bool IsInShuffleMode() const { return shuffle; }
    void SetRepeatingOne();
    void SetRepeatingAll();
    void SetRepeatingNone();
    bool IsRepeatingOne() const { return repeatOne; }
    bool IsRepeatingAll() const { return repeatAll; }

    void SetVolume(float value);
    float GetVolume() const;
    float GetPlayTime() const;
    void SetPlayTime(float seconds);
    // From the next song loaded on.
    void SetFadeTime(float fadeIn, float fadeOut);
    float GetFadeInTime() const { return fadeInTime; }
    float GetFadeOutTime() const { return fadeOutTime; }

    void SetNewSongCallback(const LuaPlus::LuaObject& callback);
    void OnNewSong();
    SoundInfos GetSongInfos() const;
    AbstractSound* GetCurrentSound() const { return currentSound; }

    // The game's folder under the user's music folder; empty when it is no folder.
    static std::string GetDefaultDirectory();
    static std::string GetDefaultDirectoryUTF8();

    // Loads the song at that playlist position on the emitter.
    bool SetSound(int position);
    // On the loop thread once a frame: the next song once one has ended.
    void Update();
    void Reorder();
    bool IsNextPending() const;

    // The table "MusicPlayer" inside the manager's table.
    void RegisterLuaMethods(LuaPlus::LuaObject& parent);
    void ReleaseLua();
    // Drops the song, the Lua objects and the lists; the emitter and the modes stay.
    void Reset();

private:
    void AddFile(const std::string& path);
    void Advance();
    // The emitter lets go of the song first; the collector frees it.
    void DropCurrentSound();
    int LuaSetEmitter(lua_State* L);
    int LuaGetSongInfos(lua_State* L);

    std::unique_ptr<LuaPlus::LuaObject> luaTable;
    std::unique_ptr<LuaPlus::LuaObject> newSongCallback;
    std::vector<std::string> files;
    std::vector<int> order;
    int currentPosition = 0;
    bool shuffle = false;
    bool repeatOne = false;
    bool repeatAll = false;
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    bool nextPending = false;
    Emitter* emitter = nullptr;
    AbstractSound* currentSound = nullptr;
    mutable std::recursive_mutex lock;
};

} // namespace SND
