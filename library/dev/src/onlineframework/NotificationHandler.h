#pragma once

#include "library/dev/src/msg/notify/client/Client.h"

namespace OnlineFramework {

// The hub's listener of the notification service: most events go to global
// "Notification..." functions; the black list goes to the chat handler, a
// game master's summon starts a teleport, content activation is logged.
class NotificationHandler : public Notify::Client::RequestHandler
{
public:
    void HandleNotification(const Notify::Common::Notification& notification) override;
    void HandleNotificationList(const Notify::Common::NotificationList& list) override;
    void HandleError(const Notify::Common::Error& error) override;
    void HandleTimeout(unsigned int correlator) override;
    void HandleAnswer(const Notify::Common::Answer& answer) override;
    void HandleTeleport(unsigned int gameMasterId, const std::string& gameMasterName) override;
    void HandleBlackList(unsigned int correlator, const std::set<std::uint32_t>& avatarIds) override;
    void HandleAddAvatarInBlackList(unsigned int avatarId) override;
    void HandleRemoveAvatarFromBlackList(unsigned int avatarId) override;
    void HandleBannerEvent(const Notify::Common::BannerEvent& banner) override;
    void HandleBannerList(unsigned int correlator, const std::vector<Notify::Common::BannerEvent>& banners) override;
    void HandlePopUpEvent(const Notify::Common::PopUp& texts) override;
    void HandleRemoveBanner(unsigned int& bannerId) override;
    void HandleGetAvatarId(unsigned int correlator, const Notify::Common::AvatarIdentity& identity) override;
    void HandleWorldRecord(const Notify::Common::WorldRecord& record) override;
    void HandleBuff(const Notify::Common::Buff& buff) override;
    void HandleHealthUpdate(const Notify::Common::HealthUpdate& update) override;
    void HandleContentActivated(const Notify::Common::ContentActivatedEvent& event) override;
};

} // namespace OnlineFramework
