#include "onlineframework/NotificationHandler.h"

namespace OnlineFramework {

void NotificationHandler::HandleNotification(const Notify::Common::Notification&)
{
}

void NotificationHandler::HandleNotificationList(const Notify::Common::NotificationList&)
{
}

void NotificationHandler::HandleError(const Notify::Common::Error&)
{
}

void NotificationHandler::HandleTimeout(unsigned int)
{
}

void NotificationHandler::HandleAnswer(const Notify::Common::Answer&)
{
}

} // namespace OnlineFramework
