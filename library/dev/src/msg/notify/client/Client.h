#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "library/dev/src/msg/notify/client/Common.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Timer.h"

namespace NET {
class NetworkInterface;
}

namespace Notify {
namespace Client {

// Told of what the notification service sends; the player-facing calls
// (1, 2, 5, 6) are muted while the client is disabled.
class RequestHandler
{
public:
    virtual ~RequestHandler();
    virtual void HandleNotification(const Common::Notification& notification) = 0;
    virtual void HandleNotificationList(const Common::NotificationList& list) = 0;
    virtual void HandleError(const Common::Error& error) = 0;
    virtual void HandleTimeout(unsigned int correlator) = 0;
    virtual void HandleAnswer(const Common::Answer& answer) = 0;
    virtual void HandleTeleport(unsigned int avatarId, const std::string& text);
    virtual void HandleBlackList(unsigned int correlator, const std::set<std::uint32_t>& avatarIds);
    virtual void HandleAddAvatarInBlackList(unsigned int avatarId);
    virtual void HandleRemoveAvatarFromBlackList(unsigned int avatarId);
    virtual void HandleBannerEvent(const Common::BannerEvent& banner);
    virtual void HandleBannerList(unsigned int correlator, const std::vector<Common::BannerEvent>& banners);
    virtual void HandlePopUpEvent(const Common::PopUp& texts);
    virtual void HandleRemoveBanner(unsigned int& bannerId);
    virtual void HandleGetAvatarId(unsigned int correlator, const Common::AvatarIdentity& identity);
    virtual void HandleWorldRecord(const Common::WorldRecord& record);
    virtual void HandleBuff(const Common::Buff& buff);
    virtual void HandleHealthUpdate(const Common::HealthUpdate& update);
    virtual void HandleContentActivated(const Common::ContentActivatedEvent& event);
};

// The notification service "NOT" on the main connection: numbers its
// requests itself, times questions and avatar look-ups out, and downloads
// the black list page by page.
class Client : public NET::Timer, private boost::noncopyable
{
public:
    // The listener is not owned and may be null.
    explicit Client(RequestHandler* listener);
    ~Client() override;

    // Registers the seventeen handlers, builds the timer handler on the
    // interface (its expiries reach the loop thread) and names the commands.
    void Initialize(NET::NetworkInterface* networkInterface, unsigned int streamId);

    // Each returns the request's correlator; 0 before Initialize (then
    // nothing is sent), except GetBannerList, which always counts.
    unsigned int Ask(std::uint32_t argument1, std::uint32_t argument2, std::uint64_t delayMs);
    unsigned int Notify(std::uint32_t argument1, std::uint32_t argument2, bool flag);
    unsigned int Answer(std::uint32_t answer, std::uint32_t questionId, std::uint32_t argument);
    unsigned int AskList();
    unsigned int AckNotificationList();
    unsigned int GetAvatarId(const std::string& name);
    // Joins the download in progress.
    unsigned int GetBlackList();
    unsigned int GetBannerList();

    // Ready records: their ids come from NextCorrelator.
    void SendQuestion(const Common::Question& question);
    void SendAnswer(const Common::Answer& answer);
    void SendAskList(std::uint32_t value);
    void SendGetBannerList(std::uint32_t correlator);
    unsigned int NextCorrelator() { return ++correlatorCounter; }

    // One page of the download: the next is asked for or the list reported.
    void HandleBlackList(const Common::BlackList& page);
    void CancelRequest(unsigned int correlator);
    void HandleScheduledEvent(std::uint32_t timerId) override;

    void Enable() { enabled = true; }
    void Disable() { enabled = false; }
    bool IsEnabled() const { return enabled; }
    RequestHandler* GetListener() const { return listener; }
    std::uint32_t GetStreamId() const { return streamId; }
    NET::NetworkInterface* GetNetworkInterface() const { return networkInterface; }
    std::size_t CountPendingRequests() const { return pendingRequests.size(); }
    std::uint32_t GetBlackListCorrelator() const { return blackListCorrelator; }

    // Handlers reach the client through this: empty once it is destroyed.
    std::weak_ptr<Client> GetHandle() const { return self; }

private:
    bool IsBound() const { return networkInterface && timerHandler; }
    void Send(std::uint8_t command, const NET::Data& body, std::uint32_t correlator);
    void SendPage(std::uint32_t page, std::uint32_t correlator);

    RequestHandler* listener;
    NET::NetworkInterface* networkInterface = nullptr;
    std::unique_ptr<NET::TimerHandler> timerHandler;
    std::map<std::uint32_t, std::uint32_t> pendingRequests;
    std::uint32_t streamId = 0;
    std::uint32_t correlatorCounter = 0;
    std::set<std::uint32_t> blackList;
    std::uint32_t blackListCorrelator = 0;
    std::uint32_t pageCounter = 0;
    bool enabled = true;
    // Owns nothing: the count only tells the handlers whether the client lives.
    std::shared_ptr<Client> self;
};

} // namespace Client
} // namespace Notify
