#pragma once

#include "msg/notify/client/Client.h"

namespace OnlineFramework {

// The hub's listener of the notification service; until the script side
// arrives it takes every event and does nothing with it.
class NotificationHandler : public Notify::Client::RequestHandler
{
public:
    void HandleNotification(const Notify::Common::Notification& notification) override;
    void HandleNotificationList(const Notify::Common::NotificationList& list) override;
    void HandleError(const Notify::Common::Error& error) override;
    void HandleTimeout(unsigned int correlator) override;
    void HandleAnswer(const Notify::Common::Answer& answer) override;
};

} // namespace OnlineFramework
