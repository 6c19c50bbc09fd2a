/*
 * Plays a list of song files one at a time through a single emitter that is handed to it, and
 * exposes the controls to Lua. The files stay in listing order, a second list of indices gives the
 * playing order, and the current position points into that second list. Changing song loads the
 * file under one fixed buffer name and attaches it to the emitter. When a song ends, the emitter's
 * end action only raises a flag, and the next Update moves on. The mutex is recursive because
 * locked methods call one another and the Lua callback can call back into the player.
 */
#include "library/dev/src/snd/MusicPlayer.h"

#include <algorithm>
#include <cstdlib>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/SndLog.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/Unicode.h"
#include "library/dev/src/sys/UserFolders.h"

namespace SND {

// One name serves whichever song is loaded, so SetSound must remove the previous properties before
// it adds new ones.
const char* const MusicPlayer::kBufferName = "##MusicPlayerBuffer##";

namespace {

using PlayerLock = std::lock_guard<std::recursive_mutex>;

// The playable files of the folder itself, in listing order; false after a
// walk error (logged), with the files found before it.
bool ListPlayableFiles(const std::string& directory, std::vector<std::string>& out)
{
    SoundManager* const manager = SoundManager::PeekInstance();
    boost::system::error_code error;
    // The error_code overloads keep a missing or unreadable folder from throwing; the loop is then
    // skipped and the error reported below.
    boost::filesystem::directory_iterator entry(directory, error);
    const boost::filesystem::directory_iterator end;
    for (; !error && entry != end; entry.increment(error)) {
        boost::system::error_code statusError;
        // An entry that cannot be looked at is taken as a file: its extension decides.
        if (boost::filesystem::is_directory(entry->path(), statusError))
            continue;
        const std::string path = entry->path().string();
        // Without a manager no format is known, so the list stays empty though the walk succeeds.
        if (manager && manager->HasFormatHandler(path))
            out.push_back(path);
    }
    if (error) {
        SYS_LOG_ERROR(logger, "MusicPlayer", "Music Player error: %s", error.message().c_str());
        return false;
    }
    return true;
}

// The Lua face calls them with the player as its first argument.
std::string DefaultDirectoryFor(MusicPlayer&)
{
    return MusicPlayer::GetDefaultDirectory();
}

std::string DefaultDirectoryUtf8For(MusicPlayer&)
{
    return MusicPlayer::GetDefaultDirectoryUTF8();
}

} // namespace

MusicPlayer::MusicPlayer() = default;

MusicPlayer::~MusicPlayer()
{
    Reset();
}

// Loads the first song of the folder but does not start it; Play does that.
void MusicPlayer::SetDirectory(const std::string& directory)
{
    PlayerLock guard(lock);
    if (emitter)
        emitter->Stop();
    files.clear();
    order.clear();
    AddFilesInDir(directory);
    // The old position may lie past the end of the new list.
    currentPosition = 0;
    DropCurrentSound();
    if (!files.empty()) {
        if (SetSound(0))
            OnNewSong();
        // Done after SetSound(0), while the order still matches the listing: in shuffle mode the
        // loaded song stays first and only the rest is mixed.
        Reorder();
    } else if (emitter) {
        // Clears whatever the emitter holds, while DropCurrentSound detaches only this player's
        // own sound.
        emitter->SetBuffer(nullptr);
    }
}

void MusicPlayer::AddFile(const std::string& path)
{
    SoundManager* const manager = SoundManager::PeekInstance();
    if (!manager || !manager->HasFormatHandler(path))
        return;
    files.push_back(path);
    // Both lists grow together, which SetSound relies on. A fourth file gets index 3 and is played
    // last, even in shuffle mode, until the next Reorder.
    order.push_back(static_cast<int>(files.size() - 1));
}

// Appends to the list. After a walk error the files found before it are still added.
void MusicPlayer::AddFilesInDir(const std::string& directory)
{
    PlayerLock guard(lock);
    std::vector<std::string> found;
    ListPlayableFiles(directory, found);
    for (const std::string& path : found)
        AddFile(path);
}

// Compares the folder with the list entry by entry, so the same files listed in another order also
// count as a change. A folder that cannot be read counts as changed too.
bool MusicPlayer::HasDirectoryBeenUpdated(const std::string& directory) const
{
    std::vector<std::string> found;
    if (!ListPlayableFiles(directory, found))
        return true;
    // Taken only after the folder has been read, so a slow disk does not hold up the other locked
    // methods.
    PlayerLock guard(lock);
    if (found.size() != files.size())
        return true;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (boost::filesystem::path(found[i]) != boost::filesystem::path(files[i]))
            return true;
    return false;
}

// Empties the lists only: the current sound stays attached and is not stopped.
void MusicPlayer::Clear()
{
    PlayerLock guard(lock);
    files.clear();
    order.clear();
}

void MusicPlayer::Play()
{
    if (emitter)
        emitter->Play();
}

void MusicPlayer::Pause()
{
    if (emitter)
        emitter->Pause();
}

void MusicPlayer::Stop()
{
    if (emitter)
        emitter->Stop();
}

// Going back from the first song wraps to the last: with 5 files, 0 becomes -1 and then 4. The
// song is loaded but not started.
void MusicPlayer::Previous()
{
    PlayerLock guard(lock);
    if (emitter)
        emitter->Stop();
    int position = currentPosition - 1;
    if (position < 0)
        position = std::max(static_cast<int>(files.size()) - 1, 0);
    if (SetSound(position))
        OnNewSong();
}

void MusicPlayer::Next()
{
    PlayerLock guard(lock);
    if (emitter)
        emitter->Stop();
    int position = currentPosition + 1;
    // The max keeps the bound at 0 for an empty list; SetSound then refuses position 0. The repeat
    // flags play no part here, so Next wraps in each mode.
    if (position > std::max(static_cast<int>(files.size()) - 1, 0))
        position = 0;
    if (SetSound(position))
        OnNewSong();
}

bool MusicPlayer::IsInPlay() const
{
    // A song that is fading out after a stop no longer counts as in play.
    return emitter && emitter->IsPlaying() && !emitter->IsFadingOut();
}

bool MusicPlayer::IsInPause() const
{
    return emitter && emitter->IsPaused();
}

bool MusicPlayer::IsInStop() const
{
    return emitter && emitter->IsStopped();
}

void MusicPlayer::SetShuffleMode(bool value)
{
    PlayerLock guard(lock);
    // Setting the same mode again must not reshuffle the list.
    if (value == shuffle)
        return;
    shuffle = value;
    Reorder();
}

// The two repeat flags exclude each other, so each setter clears the other one.
void MusicPlayer::SetRepeatingOne()
{
    repeatOne = true;
    repeatAll = false;
}

void MusicPlayer::SetRepeatingAll()
{
    repeatAll = true;
    repeatOne = false;
}

void MusicPlayer::SetRepeatingNone()
{
    repeatOne = repeatAll = false;
}

void MusicPlayer::SetVolume(float value)
{
    if (emitter)
        emitter->SetGain(value);
}

// The volume lives in the emitter; without one it reads as 0 and SetVolume has no effect.
float MusicPlayer::GetVolume() const
{
    return emitter ? emitter->GetGain() : 0.0f;
}

float MusicPlayer::GetPlayTime() const
{
    AbstractSound* const sound = emitter ? emitter->GetSound() : nullptr;
    return sound ? sound->GetPlayTime(*emitter) : 0.0f;
}

void MusicPlayer::SetPlayTime(float seconds)
{
    AbstractSound* const sound = emitter ? emitter->GetSound() : nullptr;
    if (sound)
        sound->SetPlayTime(*emitter, seconds);
}

// The times are copied into the sound properties by SetSound, so they apply from the next song
// loaded.
void MusicPlayer::SetFadeTime(float fadeIn, float fadeOut)
{
    fadeInTime = fadeIn;
    fadeOutTime = fadeOut;
}

void MusicPlayer::SetNewSongCallback(const LuaPlus::LuaObject& callback)
{
    // Keeps its own handle to the Lua value. Passing nil switches the callback off, since
    // OnNewSong ignores anything but a function.
    newSongCallback.reset(new LuaPlus::LuaObject(callback));
}

// Its callers hold the lock, so a script that calls GetSongInfos from here locks it again on the
// same thread. Lua errors are logged and go no further.
void MusicPlayer::OnNewSong()
{
    if (!newSongCallback || !newSongCallback->IsFunction())
        return;
    try {
        LuaPlus::LuaFunction<void> call(*newSongCallback);
        call();
    } catch (const LuaPlus::LuaException& error) {
        SYS_LOG_ERROR(logger, "MusicPlayer", "Music Player: On New song error - %s", error.GetErrorMessage());
    }
}

SoundInfos MusicPlayer::GetSongInfos() const
{
    PlayerLock guard(lock);
    SoundInfos infos;
    if (!currentSound)
        return infos;
    const SoundInfos& read = currentSound->GetInfos();
    infos.title = read.title;
    infos.artist = read.artist;
    infos.channels = read.channels;
    infos.length = read.length;
    // An untagged song shows its file name without extension, as "track01" for "track01.ogg", or
    // the unconverted name when the conversion fails.
    if (infos.title.empty()) {
        const std::string stem = boost::filesystem::path(currentSound->GetFileName()).stem().string();
        if (!SYS::Unicode::AnsiToUtf8(stem, infos.title))
            infos.title = stem;
    }
    if (infos.length == 0.0f)
        infos.length = currentSound->GetLength();
    return infos;
}

// Gives an empty string when the music folder is unset or is not an existing directory.
std::string MusicPlayer::GetDefaultDirectory()
{
    const std::string folder = SYS::GetMusicPath();
    boost::system::error_code error;
    if (folder.empty() || !boost::filesystem::is_directory(folder, error))
        return std::string();
    return folder;
}

std::string MusicPlayer::GetDefaultDirectoryUTF8()
{
    const std::string folder = GetDefaultDirectory();
    std::string converted;
    return SYS::Unicode::AnsiToUtf8(folder, converted) ? converted : folder;
}

void MusicPlayer::DropCurrentSound()
{
    // The emitter may have been given another sound meanwhile, and that one must be left alone.
    if (currentSound && emitter && emitter->GetSound() == currentSound)
        emitter->SetBuffer(nullptr);
    currentSound = nullptr;
}

// Takes a position in the playing order, not a file index: with order {2, 0, 1}, position 1 loads
// files[0]. On failure the current position is unchanged.
bool MusicPlayer::SetSound(int position)
{
    PlayerLock guard(lock);
    if (position < 0 || position >= static_cast<int>(files.size()))
        return false;
    if (!emitter) {
        SYS_LOG_ERROR(logger, "MusicPlayer", "Music Player error: no sound emitter defined");
        return false;
    }
    SoundManager* const manager = SoundManager::PeekInstance();
    if (!manager)
        return false;
    const boost::filesystem::path path(files[static_cast<std::size_t>(order[static_cast<std::size_t>(position)])]);
    // The old sound is detached before the properties under its name are removed. If loading then
    // fails, there is no current sound.
    DropCurrentSound();
    manager->RemoveSoundProperties(kBufferName);
    BasicSoundProperties* const properties =
        manager->CreateBasicSoundProperties(kBufferName, path.parent_path().string(), path.filename().string());
    // Repeating one song is the work of Advance, which needs the sound to reach its end.
    properties->SetLoop(false);
    properties->SetStream(true);
    properties->SetFadeInTime(fadeInTime);
    properties->SetFadeOutTime(fadeOutTime);
    manager->AddSoundProperties(properties);
    AbstractSound* const sound = manager->Load(kBufferName);
    if (!sound)
        return false;
    emitter->SetBuffer(sound);
    // Only the flag is set here; loading the next song is left to Update, outside the emitter's
    // end handling.
    emitter->SetEndAction([this] {
        PlayerLock ended(lock);
        nextPending = true;
    });
    currentPosition = position;
    currentSound = sound;
    return true;
}

bool MusicPlayer::IsNextPending() const
{
    PlayerLock guard(lock);
    return nextPending;
}

void MusicPlayer::Update()
{
    if (!emitter)
        return;
    PlayerLock guard(lock);
    if (!nextPending)
        return;
    // Cleared before Advance, so an end reported while it runs is kept for the next Update.
    // Several ends before one Update give a single step.
    nextPending = false;
    Advance();
}

// Needs an emitter, which Update has checked. At the last of 3 songs, repeat one reloads position
// 2, repeat all goes to 0, and no repeat stops there with position 2 kept.
void MusicPlayer::Advance()
{
    emitter->Stop();
    int position = currentPosition;
    if (!repeatOne) {
        ++position;
        if (position > std::max(static_cast<int>(files.size()) - 1, 0)) {
            if (!repeatAll) {
                // The list has ended: the last song stays the current one.
                OnNewSong();
                return;
            }
            position = 0;
        }
    }
    const bool loaded = SetSound(position);
    emitter->Play();
    // The callback comes after Play, and only for a song that was really loaded.
    if (loaded)
        OnNewSong();
}

// Changes the playing order without changing the current song, whose position is adjusted to
// follow it.
void MusicPlayer::Reorder()
{
    PlayerLock guard(lock);
    if (order.size() < 2)
        return;
    if (currentPosition < 0 || currentPosition >= static_cast<int>(order.size()))
        currentPosition = 0;
    const std::size_t current = static_cast<std::size_t>(currentPosition);
    if (shuffle) {
        // The current song moves to the front so that all the others still lie ahead: {0, 1, 2, 3}
        // at position 2 becomes {2, 1, 0, 3} at position 0.
        std::swap(order[current], order[0]);
        currentPosition = 0;
        // The rest after the current song, shuffled with the C library's rand.
        const std::size_t rest = order.size() - 1;
        // A Fisher-Yates shuffle over slots 1 and up. With 5 songs, slots 2, 3 and 4 are each
        // swapped with a random slot from 1 up to themselves, and slot 0 is not touched.
        for (std::size_t i = 1; i < rest; ++i)
            std::swap(order[1 + i], order[1 + static_cast<std::size_t>(std::rand()) % (i + 1)]);
    } else {
        const int playing = order[current];
        std::sort(order.begin(), order.end());
        // Once sorted, each index stands at its own position, so the file index is the position:
        // {2, 0, 1} at position 0 becomes {0, 1, 2} at position 2.
        currentPosition = playing;
    }
}

void MusicPlayer::RegisterLuaMethods(LuaPlus::LuaObject& parent)
{
    luaTable.reset(new LuaPlus::LuaObject(parent.CreateTable("MusicPlayer")));
    LuaPlus::LuaObject& table = *luaTable;
    LuaPlus::BindObject(table, this);
    // Passed only to give the registration its class type; calls reach the player bound to the
    // table above.
    MusicPlayer* const self = nullptr;
    table.RegisterObjectDirect("SetDirectory", self, &MusicPlayer::SetDirectory);
    table.RegisterObjectDirect("HasDirectoryBeenUpdated", self, &MusicPlayer::HasDirectoryBeenUpdated);
    table.RegisterObjectDirect("Clear", self, &MusicPlayer::Clear);
    table.RegisterObjectDirect("IsEmpty", self, &MusicPlayer::IsEmpty);
    table.RegisterObjectFunctor("SetEmitter", &MusicPlayer::LuaSetEmitter);
    table.RegisterObjectDirect("Play", self, &MusicPlayer::Play);
    table.RegisterObjectDirect("Pause", self, &MusicPlayer::Pause);
    table.RegisterObjectDirect("Previous", self, &MusicPlayer::Previous);
    table.RegisterObjectDirect("Next", self, &MusicPlayer::Next);
    table.RegisterObjectDirect("Stop", self, &MusicPlayer::Stop);
    table.RegisterObjectDirect("IsInPlay", self, &MusicPlayer::IsInPlay);
    table.RegisterObjectDirect("IsInPause", self, &MusicPlayer::IsInPause);
    table.RegisterObjectDirect("IsInStop", self, &MusicPlayer::IsInStop);
    table.RegisterObjectDirect("IsInShuffleMode", self, &MusicPlayer::IsInShuffleMode);
    table.RegisterObjectDirect("SetShuffleMode", self, &MusicPlayer::SetShuffleMode);
    table.RegisterObjectDirect("IsRepeatingAll", self, &MusicPlayer::IsRepeatingAll);
    table.RegisterObjectDirect("IsRepeatingOne", self, &MusicPlayer::IsRepeatingOne);
    table.RegisterObjectDirect("SetRepeatingOne", self, &MusicPlayer::SetRepeatingOne);
    table.RegisterObjectDirect("SetRepeatingAll", self, &MusicPlayer::SetRepeatingAll);
    table.RegisterObjectDirect("SetRepeatingNone", self, &MusicPlayer::SetRepeatingNone);
    table.RegisterObjectDirect("SetVolume", self, &MusicPlayer::SetVolume);
    table.RegisterObjectDirect("GetVolume", self, &MusicPlayer::GetVolume);
    table.RegisterObjectDirect("GetPlayTime", self, &MusicPlayer::GetPlayTime);
    table.RegisterObjectDirect("SetPlayTime", self, &MusicPlayer::SetPlayTime);
    table.RegisterObjectDirect("SetFadeTime", self, &MusicPlayer::SetFadeTime);
    table.RegisterObjectDirect("SetNewSongCallback", self, &MusicPlayer::SetNewSongCallback);
    table.RegisterObjectFunctor("GetSongInfos", &MusicPlayer::LuaGetSongInfos);
    table.RegisterObjectDirect("GetDefaultDirectory", self, &DefaultDirectoryFor);
    table.RegisterObjectDirect("GetDefaultDirectoryUTF8", self, &DefaultDirectoryUtf8For);
}

int MusicPlayer::LuaSetEmitter(lua_State* L)
{
    // Argument 1 is the player's table, as in a colon call, so the emitter is argument 2.
    const LuaPlus::LuaObject value(LuaPlus::LuaState::CastState(L), L, 2);
    SetEmitter(LUA::GetObjectFromTable<Emitter>(value));
    return 0;
}

int MusicPlayer::LuaGetSongInfos(lua_State* L)
{
    const SoundInfos infos = GetSongInfos();
    // The title is empty when there is no current sound; the script then gets nil instead of a
    // table.
    if (infos.title.empty()) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 5);
    int id = 0;
    {
        PlayerLock guard(lock);
        // The id is the file's place in the listing, counted from 1 as Lua does, and not its place
        // in the shuffled order: order {2, 0, 1} at position 0 gives 3. After Clear the order is
        // empty and the id is 0.
        if (currentPosition >= 0 && currentPosition < static_cast<int>(order.size()))
            id = order[static_cast<std::size_t>(currentPosition)] + 1;
    }
    lua_pushinteger(L, id);
    lua_setfield(L, -2, "id");
    lua_pushlstring(L, infos.title.data(), infos.title.size());
    lua_setfield(L, -2, "title");
    // Without an artist the field is left out, so a script reads nil there.
    if (!infos.artist.empty()) {
        lua_pushlstring(L, infos.artist.data(), infos.artist.size());
        lua_setfield(L, -2, "artist");
    }
    lua_pushnumber(L, infos.length);
    lua_setfield(L, -2, "length");
    lua_pushnumber(L, infos.channels);
    lua_setfield(L, -2, "channels");
    return 1;
}

void MusicPlayer::ReleaseLua()
{
    // Scripts keeping the table must not reach a player that is going away.
    if (luaTable && luaTable->IsTable())
        luaTable->SetNil("__object");
    luaTable.reset();
    // The callback is a Lua reference as well, so it is released together with the table.
    newSongCallback.reset();
}

void MusicPlayer::Reset()
{
    PlayerLock guard(lock);
    // Comes first, while the current sound is still known and can be detached from the emitter.
    DropCurrentSound();
    ReleaseLua();
    files.clear();
    order.clear();
}

} // namespace SND
