#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/ghostandreplay/Ghost.h"
#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/sys/Singleton.h"

struct lua_State;

namespace LuaPlus {
class LuaObject;
} // namespace LuaPlus

namespace GhostAndReplay {

// Records a match into a ghost and plays a loaded ghost back: at most one
// ghost of each kind, both at once when a player races a ghost while a new
// one is recorded. Held by the engines that record or replay; everything runs
// on the loop thread.
class GhostAndReplayManager : public SYS::Singleton<GhostAndReplayManager>, public virtual LuaPlus::Bound
{
public:
    // Ghost avatars take ids from here upward, above every live player's.
    static constexpr std::uint32_t kFirstGhostAvatarId = 0xFFFFFFF1u;
    // 0xFFFFFFF1 + 15 wraps to 0: no more ghost avatars than that.
    static constexpr std::size_t kMaxGhostAvatars = 15;

    using ReplayMessage = std::pair<std::uint8_t, NET::Data>;

    // Recording.
    void RecordNewGhost();
    void StopRecording();
    void InitGhostContext(const std::string& ghostName, const std::string& author, const std::string& recordDate,
                          const std::string& gameMap, const std::string& gameType,
                          const std::string& additionalInfos);
    void SetGhostName(const std::string& name);
    void SetPerformanceInMs(std::uint32_t performanceInMs);
    // On the replay ghost when there is one, else on the recording ghost.
    void SetAdditionalInfos(const std::string& text);
    bool SwitchFromRecordToReplay();

    // Header fields of the replay ghost, else of the recording ghost, else "".
    std::string GetGameMapFromGhost() const;
    std::string GetGameTypeFromGhost() const;
    std::string GetAdditionalInfosFromGhost() const;

    // Files. False (and nothing created) without a documents folder.
    bool InitDirectories();
    // "<replays>/<game>/<YYYYMMDDTHHMMSS>_<game>_<map>.replay"; "" without a
    // documents folder.
    std::string MakeFileName();
    bool WriteCurrentGhostToFile(const std::string& file);
    bool LoadGhostFromFile(const std::string& file);
    // Reads only the header of a file opened directly on disk.
    bool ReadGhostHeaderFromFile(const std::string& file, GhostHeader& header);
    // Raw Lua method: argument 2 is the file name; pushes the header table or nil.
    int LoadGhostHeaderFromFile(lua_State* L);

    void Clear(bool keepReplay);

    // Match data, from the replayable sport clients.
    void SetStartLoadMessage(std::uint8_t code, const NET::Data& data);
    NET::Data GetStartLoadMessage() const;
    void SetStartInfos(std::uint32_t avatarId, std::uint64_t startDate);
    void SynchronizeStartInfos(std::uint64_t startDate);
    void SetNewStartDate(std::uint64_t startDate);
    // The ghost id of a ghost avatar, allocated on first sight; 0 (refused,
    // logged) once kMaxGhostAvatars avatars are known.
    std::uint32_t RegisterGhostAvatar(std::uint32_t avatarId);
    // Look-up without allocation.
    bool FindGhostAvatar(std::uint32_t avatarId, std::uint32_t& ghostAvatarId) const;
    const std::map<std::uint32_t, std::uint32_t>& GetGhostAvatars() const { return ghostAvatars; }
    void RecordCommand(std::uint64_t time, std::uint8_t code, const NET::Data& data);
    // The replayable messages whose shifted time has come, in recorded order.
    std::vector<ReplayMessage> GetMessagesToReplay(std::uint64_t now);

    void DumpGhostContent() const;

    bool IsRecording() const { return recording; }
    bool IsReplaying() const { return replaying; }
    void SetReplaying(bool on) { replaying = on; }
    // Set by a Start of the replayed match or SetNewStartDate; an offset of 0
    // is a valid one.
    bool IsSynchronized() const { return synchronized; }
    std::int64_t GetTimeOffset() const { return timeOffset; }

    // The sport whose network client was created last.
    void SetGameName(const std::string& name) { gameName = name; }
    const std::string& GetGameName() const { return gameName; }

    // "" until the directories are initialised.
    const std::string& GetBaseDirectory() const { return baseDirectory; }
    std::string GetReplaysDirectory() const;

    const Ghost* GetRecordingGhost() const { return currentRecordingGhost.get(); }
    const Ghost* GetPlayingGhost() const { return currentPlayingGhost.get(); }

    // Fills the engine's table "GhostAndReplayManager".
    void CreateLuaMethods(LuaPlus::LuaObject& table);

private:
    friend class SYS::Singleton<GhostAndReplayManager>;

    GhostAndReplayManager();
    ~GhostAndReplayManager() override;

    void PostInitInstance() override;
    void PreReleaseInstance() override;

    const Ghost* DescribedGhost() const;
    bool EnsureDirectories();
    bool IsInsideReplaysDirectory(const std::string& file) const;

    std::unique_ptr<Ghost> currentRecordingGhost;
    std::unique_ptr<Ghost> currentPlayingGhost;
    bool recording = false;
    bool replaying = false;
    std::map<std::uint32_t, std::uint32_t> ghostAvatars;
    std::string baseDirectory;
    std::int64_t timeOffset = 0;
    bool synchronized = false;
    std::string gameName;
    // Names handed out in the current second, so that two ghosts of one
    // second get two files even before either is written.
    static constexpr unsigned kMaxNamesPerSecond = 1000;
    std::string issuedSecond;
    std::set<std::string> issuedNames;
};

} // namespace GhostAndReplay
