#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/avatar/AvatarService.h"

namespace MESSAGE {
class AvatarCreateMessage;
class SetCharacteristicsMessage;
struct ActivitiesStatisticsRecord;
} // namespace MESSAGE

namespace Avatar {

// The avatar service's requests, the bimap file and the reply handlers.
// Each request returns its correlator, 0 when nothing was sent.
class ClientAvatarService : public AvatarService
{
public:
    explicit ClientAvatarService(RequestHandler* requestHandler);
    // Removes its handlers still registered; destroys the bimap unless it is shared.
    ~ClientAvatarService() override;

    void RegisterLuaMethods(LuaPlus::LuaObject& parent) override;

    // The main connection's binding, then RegisterHandlers.
    void SetConnection(NET::NetworkInterface* networkInterface, std::uint32_t streamId,
                       const std::vector<std::string>& list);
    void ConnectAndRegister(const ACE_INET_Addr& address);
    // The reply handlers; another client's 79, 121 and 254 are kept.
    void RegisterHandlers();
    // Only slots still holding this client's handlers; 121, 254, 67 and 231 stay.
    void UnregisterHandlers();

    // The [AvatarType], [Activity] and [AttributeType] sections of the file
    // become the process-wide bimap (empty tables when it cannot be read).
    static bool InitializeBimap(const std::string& fileName);
    // A shared bimap is kept by InitializeBimap and by the destructor.
    static void SetBimapShared(bool shared);

    unsigned int SubscribeActivity(unsigned int value);
    unsigned int UnsubscribeActivity(unsigned int value);
    unsigned int AddFriend(const std::string& name);
    unsigned int Block(const std::string& name);
    unsigned int Unblock(const std::string& name);
    unsigned int GetBlockedList(unsigned int avatarId);
    unsigned int GetFriendList(unsigned int avatarId);
    unsigned int UpdateTalentsTree(unsigned int avatarId, int activity, const std::vector<std::uint8_t>& treeState,
                                   unsigned int value);
    unsigned int ResetTalentsTree(unsigned int avatarId, int activity, bool flag);
    unsigned int SendActivity(int activity);
    unsigned int ResendActivity();
    unsigned int GetActivity(unsigned int avatarId);
    unsigned int GetActivityStatistics(unsigned int avatarId, int activity);
    unsigned int GetActivitiesStatistics();
    unsigned int SendActivitiesStatisticsRecord(const MESSAGE::ActivitiesStatisticsRecord& record);
    unsigned int CreateAvatar(const MESSAGE::AvatarCreateMessage& message);
    unsigned int ChangeLook(unsigned int avatarId, const std::string& hair, const std::string& head);
    unsigned int ChangeHair(const std::string& hair);
    unsigned int ChangeHead(const std::string& head);
    unsigned int ChangeNationality(const std::string& nationality, bool visible);
    unsigned int SetCharacteristicValues(const MESSAGE::SetCharacteristicsMessage& message);
    unsigned int SetCharacteristicValues(unsigned int avatarId, const std::map<std::int32_t, float>& values);
    unsigned int RequestCharacteristics(unsigned int avatarId, const std::string& category);
    unsigned int RequestCharacteristics(unsigned int avatarId);
    unsigned int DeleteAvatar(unsigned int avatarId);

    const std::vector<std::string>& GetList() const { return list; }
    unsigned int GetCreatedAvatarId() const { return createdAvatarId; }
    unsigned int GetCreatedAvatarInventoryId() const { return createdAvatarInventoryId; }
    void SetCreatedAvatar(unsigned int avatarId, unsigned int inventoryId);
    int GetCurrentActivity() const { return currentActivity; }

private:
    // A body of the correlator and the avatar id, with a time-out.
    template <class Message>
    unsigned int SendAvatarIdRequest(std::uint8_t command, unsigned int avatarId);

    std::vector<std::string> list;
    std::uint32_t createdAvatarId = 0;
    std::uint32_t createdAvatarInventoryId = 0;
    std::int32_t currentActivity = 0;
};

} // namespace Avatar
