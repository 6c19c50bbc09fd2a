#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/lsd/AttributeHolder.h"
#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/msg/login/LoginMessages.h"
#include "library/dev/src/onlineframework/ChatManagerSerializer.h"
#include "library/dev/src/spm/V3d.h"
#include "meridel/src/MissionManagerSerializer.h"
#include "library/dev/src/sys/Singleton.h"

namespace LuaPlus {
class LuaObject;
class LuaState;
} // namespace LuaPlus

namespace OnlineFramework {
class CityToGameInfo;
}

namespace Arbor {
namespace Client {

// The player's session across module switches: every engine, script and the
// city's restore step read and write this one object. Lua sees it as the
// global table "SessionInfo".
class SessionInfo : public SYS::Singleton<SessionInfo>, public virtual LuaPlus::Bound
{
public:
    using AvatarMap = std::map<std::uint32_t, MESSAGE::LoginService::AvatarInformations>;

    // The city's restore step: the saved session table. A Lua error is logged
    // and reported; what was read before it stays.
    void SetFromLuaTable(const LuaPlus::LuaObject& table);
    // Back to the state of a fresh city visit; login, avatar, level, screen,
    // tournament, teams, ghost, loading screen and attributes stay.
    void Reset();
    void ResetReturnPoint();

    // The global table "SessionInfo" with its methods and "attributes".
    void CreateLuaTable(LuaPlus::LuaState* state);

    bool HasReturnPoint() const { return hasReturnPoint; }
    void SetReturnPoint(const SPM::V3d& position, const SPM::V3d& angles);
    const SPM::V3d& GetReturnPointPosition() const { return returnPointPosition; }
    const SPM::V3d& GetReturnPointAngles() const { return returnPointAngles; }
    bool IsWelcomePlayerMode() const { return welcomePlayerMode; }
    void SetWelcomePlayerMode(bool value) { welcomePlayerMode = value; }
    std::int32_t GetLoginPartition() const { return loginPartition; }
    void SetLoginPartition(std::int32_t value) { loginPartition = value; }
    std::uint32_t GetAvatarId() const { return avatarId; }
    void SetAvatarId(std::uint32_t value) { avatarId = value; }
    const std::map<std::string, std::string>& GetStringAttributes() const { return stringAttributes; }
    void SetStringAttribute(const std::string& key, const std::string& value) { stringAttributes[key] = value; }
    std::int32_t GetSessionId() const { return sessionId; }
    void SetSessionId(std::int32_t value) { sessionId = value; }
    const std::string& GetCurrentLogin() const { return currentLogin; }
    void SetCurrentLogin(const std::string& value) { currentLogin = value; }
    const std::string& GetLevelName() const { return levelName; }
    void SetLevelName(const std::string& value) { levelName = value; }
    const AvatarMap& GetAvatars() const { return avatars; }
    void SetAvatars(const AvatarMap& value) { avatars = value; }
    std::int32_t GetScreenToGo() const { return screenToGo; }
    void SetScreenToGo(std::int32_t value) { screenToGo = value; }
    std::int32_t GetAvatarPreviousLevel() const { return avatarPreviousLvl; }
    void SetAvatarPreviousLevel(std::int32_t value) { avatarPreviousLvl = value; }
    OnlineFramework::ChatManagerSerializer& GetChatData() { return chatData; }
    std::uint32_t GetServerDate() const { return serverDate; }
    void SetServerDate(std::uint32_t value) { serverDate = value; }
    std::int32_t GetDiffTime() const { return diffTime; }
    void SetDiffTime(std::int32_t value) { diffTime = value; }
    std::int32_t GetLastTournamentRound() const { return lastTournamentRound; }
    void SetLastTournamentRound(std::int32_t value) { lastTournamentRound = value; }
    std::int32_t GetTournamentMaxRounds() const { return tournamentMaxRounds; }
    void SetTournamentMaxRounds(std::int32_t value) { tournamentMaxRounds = value; }
    std::int64_t GetTournamentResultDisplayTimeout() const { return tournamentResultDisplayTimeout; }
    void SetTournamentResultDisplayTimeout(std::int64_t value) { tournamentResultDisplayTimeout = value; }
    const std::vector<std::string>& GetTeamsNames() const { return teamsNames; }
    void SetTeamsNames(const std::vector<std::string>& value) { teamsNames = value; }
    LSD::AttributeHolder& GetAttributes() { return attributes; }
    Meridel::MissionManagerSerializer& GetMissionsData() { return missionsData; }
    const std::vector<std::uint32_t>& GetFollowedMissions() const { return followedMissions; }
    void SetFollowedMissions(const std::vector<std::uint32_t>& value) { followedMissions = value; }
    const std::string& GetGhostFile() const { return ghostFile; }
    void SetGhostFile(const std::string& value) { ghostFile = value; }
    const std::string& GetLoadingScreenName() const { return loadingScreenName; }
    void SetLoadingScreenName(const std::string& value) { loadingScreenName = value; }
    // Set by the city when it saves the session for a sport; never cleared.
    bool IsBackFromSport() const { return backFromSport; }
    void SetBackFromSport(bool value) { backFromSport = value; }

    // The hub's city-to-sport record (game type, its id, the players' sport
    // information); null while there is no hub.
    static OnlineFramework::CityToGameInfo* GetCityToGameInfo();
    // The hub's current avatar, 0 without a hub.
    static std::uint32_t GetHubAvatarId();

private:
    friend class SYS::Singleton<SessionInfo>;
    SessionInfo() = default;

    bool hasReturnPoint = false;
    bool welcomePlayerMode = false;
    bool backFromSport = false;
    std::int32_t loginPartition = 0;
    std::uint32_t avatarId = 0;
    std::map<std::string, std::string> stringAttributes;
    std::int32_t sessionId = 0;
    std::string currentLogin;
    std::string levelName;
    AvatarMap avatars;
    std::int32_t screenToGo = 0;
    std::int32_t avatarPreviousLvl = 0;
    OnlineFramework::ChatManagerSerializer chatData;
    SPM::V3d returnPointPosition;
    SPM::V3d returnPointAngles;
    std::uint32_t serverDate = 0;
    std::int32_t diffTime = 0;
    std::int32_t lastTournamentRound = 0;
    std::int32_t tournamentMaxRounds = 0;
    std::int64_t tournamentResultDisplayTimeout = 15000;
    std::vector<std::string> teamsNames;
    LSD::AttributeHolder attributes;
    Meridel::MissionManagerSerializer missionsData;
    std::vector<std::uint32_t> followedMissions;
    std::string ghostFile;
    std::string loadingScreenName;
};

} // namespace Client
} // namespace Arbor
