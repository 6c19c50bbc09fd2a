#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZoneManagement {

// The seven lists a spawn or zone change request carries.
struct InstanceSelectionPreferences
{
    std::vector<std::uint32_t> lastInstancePopulation;
    std::vector<std::uint32_t> privateChatPopulation;
    std::vector<std::uint32_t> groupPopulation;
    std::vector<std::uint32_t> friendsPopulation;
    std::vector<std::uint32_t> clubPopulation;
    std::vector<std::uint32_t> teamPopulation;
    std::vector<std::uint32_t> blockedPopulation;
};

// Whom the local avatar would like to meet, so that the zone server can pick
// an instance: bounded populations, oldest first, and private-chat scores.
// A limit of 0 disables its population.
class InstanceSelection
{
public:
    void AddInLastInstancePopulationSet(std::uint32_t avatarId);
    void ClearLastInstancePopulationSet();
    void AddInPrivateChatPopulationList(std::uint32_t avatarId);
    // The most frequent partners, at most the chatter limit.
    std::vector<std::uint32_t> GetPrivateChatPopulationList() const;
    void AddInGroupPopulationSet(std::uint32_t avatarId);
    void DeleteFromGroupPopulationSet(std::uint32_t avatarId);
    void ClearGroupPopulationSet();
    void AddInFriendsPopulationSet(std::uint32_t avatarId);
    void DeleteFromFriendsPopulationSet(std::uint32_t avatarId);
    void ClearFriendsPopulationSet();
    void AddInBlockedPopulationSet(std::uint32_t avatarId);
    void DeleteFromBlockedPopulationSet(std::uint32_t avatarId);
    void ClearBlockedPopulationSet();
    InstanceSelectionPreferences& BuildPreferences();
    static void LogLimitEqualZeroWarning(std::uint32_t ownAvatarId, const std::string& limitName);

    std::uint32_t GetAvatarId() const { return avatarId; }
    void SetAvatarId(std::uint32_t id) { avatarId = id; }
    const std::vector<std::uint32_t>& GetLastInstancePopulation() const { return lastInstancePopulation; }
    const std::vector<std::uint32_t>& GetGroupPopulation() const { return groupPopulation; }
    const std::vector<std::uint32_t>& GetFriendsPopulation() const { return friendsPopulation; }
    const std::vector<std::uint32_t>& GetBlockedPopulation() const { return blockedPopulation; }
    const std::map<std::uint32_t, std::uint32_t>& GetChatScores() const { return chatScores; }

    // From "CityZone.cfg" [InstanceSelection].
    std::uint16_t _sizeOfLastInstancePopulationList = 0;
    std::uint16_t _groupListSizeLimit = 0;
    std::uint16_t _friendListSizeLimit = 0;
    std::uint16_t _clubListSizeLimit = 0;
    std::uint16_t _teamListSizeLimit = 0;
    std::uint16_t _blockedListSizeLimit = 0;
    std::uint16_t _numberOfChatterToReturn = 0;

private:
    // The own id's treatment when added.
    enum class OwnId { kAccept, kIgnore, kRefuse };

    // True when the id was appended.
    bool Add(std::vector<std::uint32_t>& population, std::uint16_t limit, const char* limitName, const char* word,
             OwnId own, std::uint32_t id);
    void Delete(std::vector<std::uint32_t>& population, const char* word, bool clearOnOwnId, std::uint32_t id);
    void Clear(std::vector<std::uint32_t>& population, const char* word);

    std::vector<std::uint32_t> lastInstancePopulation;
    std::map<std::uint32_t, std::uint32_t> chatScores;
    std::vector<std::uint32_t> groupPopulation;
    std::vector<std::uint32_t> friendsPopulation;
    std::vector<std::uint32_t> clubPopulation;
    std::vector<std::uint32_t> teamPopulation;
    std::vector<std::uint32_t> blockedPopulation;
    InstanceSelectionPreferences preferences;
    std::uint32_t avatarId = 0;
};

} // namespace ZoneManagement
