/*
 * Numbers and sends the requests, tracks those that can time out and gathers the black list from
 * its pages. Initialize has to come first: it registers the reply handlers and builds the timer
 * handler, and both must exist before a timed request can be made. All requests draw from one
 * counter, so a number identifies a request whatever its kind. Ask and GetAvatarId also map that
 * number to a timer id in pendingRequests; the entry leaves through CancelRequest when a reply
 * settles it, or through HandleScheduledEvent when the timer expires.
 */
#include "library/dev/src/msg/notify/client/Client.h"

#include <mutex>

#include "library/dev/src/msg/notify/client/AddAvatarInBlackListMessageHandler.h"
#include "library/dev/src/msg/notify/client/AnswerHandler.h"
#include "library/dev/src/msg/notify/client/BannerEventMessageHandler.h"
#include "library/dev/src/msg/notify/client/BannerListMessageHandler.h"
#include "library/dev/src/msg/notify/client/ContentActivatedMessageHandler.h"
#include "library/dev/src/msg/notify/client/ErrorHandler.h"
#include "library/dev/src/msg/notify/client/GetAvatarIdMessageHandler.h"
#include "library/dev/src/msg/notify/client/GetBlackListMessageHandler.h"
#include "library/dev/src/msg/notify/client/HealthUpdatedMessageHandler.h"
#include "library/dev/src/msg/notify/client/NotLog.h"
#include "library/dev/src/msg/notify/client/NotifBuffHandler.h"
#include "library/dev/src/msg/notify/client/NotificationHandler.h"
#include "library/dev/src/msg/notify/client/NotificationListHandler.h"
#include "library/dev/src/msg/notify/client/PopUpEventMessageHandler.h"
#include "library/dev/src/msg/notify/client/RemoveAvatarFromBlackListMessageHandler.h"
#include "library/dev/src/msg/notify/client/RemoveBannerMessageHandler.h"
#include "library/dev/src/msg/notify/client/TeleportEventMessageHandler.h"
#include "library/dev/src/msg/notify/client/WorldRecordMessageHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageDescriptions.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Serializer.h"

namespace Notify {
namespace Client {

namespace {

// One for every client: the catalogue is the process's.
std::mutex catalogueMutex;

// Look-ups of an avatar by name wait this long for their answer.
const std::uint64_t kAvatarIdTimeoutMs = 20000;

} // namespace

RequestHandler::~RequestHandler() = default;
// The optional callbacks do nothing by default, so a listener overrides just those it needs; the
// five pure virtual ones it must supply.
void RequestHandler::HandleTeleport(unsigned int, const std::string&) {}
void RequestHandler::HandleBlackList(unsigned int, const std::set<std::uint32_t>&) {}
void RequestHandler::HandleAddAvatarInBlackList(unsigned int) {}
void RequestHandler::HandleRemoveAvatarFromBlackList(unsigned int) {}
void RequestHandler::HandleBannerEvent(const Common::BannerEvent&) {}
void RequestHandler::HandleBannerList(unsigned int, const std::vector<Common::BannerEvent>&) {}
void RequestHandler::HandlePopUpEvent(const Common::PopUp&) {}
void RequestHandler::HandleRemoveBanner(unsigned int&) {}
void RequestHandler::HandleGetAvatarId(unsigned int, const Common::AvatarIdentity&) {}
void RequestHandler::HandleWorldRecord(const Common::WorldRecord&) {}
void RequestHandler::HandleBuff(const Common::Buff&) {}
void RequestHandler::HandleHealthUpdate(const Common::HealthUpdate&) {}
void RequestHandler::HandleContentActivated(const Common::ContentActivatedEvent&) {}

// The empty deleter lets self hand out weak handles without ever deleting the client, whose
// lifetime stays with its creator.
Client::Client(RequestHandler* listener_)
    : listener(listener_)
    , self(this, [](Client*) {})
{
}

Client::~Client()
{
    // Goes first, so that the handlers' weak handles are already empty while the timers and maps
    // are torn down.
    self.reset();
    // Cancels every pending time-out without telling the listener.
    timerHandler.reset();
    pendingRequests.clear();
    blackList.clear();
}

void Client::Initialize(NET::NetworkInterface* networkInterface_, unsigned int streamId_)
{
    networkInterface = networkInterface_;
    streamId = streamId_;
    // Without an interface no handler is registered and IsBound stays false, so the guarded
    // requests return 0.
    if (!networkInterface)
        return;
    NET::NetworkInterface* const owner = networkInterface;
    // Each handler takes a weak handle from this client in its constructor, so self must be set by
    // now. A new message type needs its own line here, or its handler is never registered.
    owner->AddMessageHandler(new NotificationHandler(owner, this));
    owner->AddMessageHandler(new TeleportEventMessageHandler(owner, this));
    owner->AddMessageHandler(new NotificationListHandler(owner, this));
    owner->AddMessageHandler(new AnswerHandler(owner, this));
    owner->AddMessageHandler(new ErrorHandler(owner, this));
    owner->AddMessageHandler(new GetBlackListMessageHandler(owner, this));
    owner->AddMessageHandler(new AddAvatarInBlackListMessageHandler(owner, this));
    owner->AddMessageHandler(new RemoveAvatarFromBlackListMessageHandler(owner, this));
    owner->AddMessageHandler(new BannerEventMessageHandler(owner, this));
    owner->AddMessageHandler(new PopUpEventMessageHandler(owner, this));
    owner->AddMessageHandler(new BannerListMessageHandler(owner, this));
    owner->AddMessageHandler(new RemoveBannerMessageHandler(owner, this));
    owner->AddMessageHandler(new GetAvatarIdMessageHandler(owner, this));
    owner->AddMessageHandler(new WorldRecordMessageHandler(owner, this));
    owner->AddMessageHandler(new NotifBuffHandler(owner, this));
    owner->AddMessageHandler(new HealthUpdatedMessageHandler(owner, this));
    owner->AddMessageHandler(new ContentActivatedMessageHandler(owner, this));
    // On the main connection the reactor is the network thread's: expiries
    // must come back to the loop thread, where the pending map lives.
    timerHandler = std::make_unique<NET::TimerHandler>(owner);
    // Held for the shared descriptions alone; the handlers and the timer are set up before the
    // lock is taken.
    std::lock_guard<std::mutex> guard(catalogueMutex);
    NET::AddMessageDescription(49, "[NotifClient] Connect");
    NET::AddMessageDescription(50, "[NotifClient] Disconnect");
    NET::AddMessageDescription(51, "[NotifClient] Notification or Ask");
    NET::AddMessageDescription(53, "[NotifClient] Ask notification list");
    NET::AddMessageDescription(52, "[NotifClient] Answer");
}

// Common exit for every request: wraps the body as one application message and pushes it on the
// service's stream. Does nothing before Initialize.
void Client::Send(std::uint8_t command, const NET::Data& body, std::uint32_t correlator)
{
    if (!networkInterface)
        return;
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(command, body);
    message.GetSessionLayer().SetServiceCode("NOT");
    // Zero means no correlator in the session layer. Questions, answers and list requests pass 0
    // because their number travels in the body instead.
    if (correlator != 0)
        message.GetSessionLayer().SetCorrelator(correlator);
    networkInterface->PushMessageToStream(streamId, message);
}

void Client::SendQuestion(const Common::Question& question)
{
    NET::Data body;
    NET::Serializer::ToData(question, body);
    Send(51, body, 0);
}

void Client::SendAnswer(const Common::Answer& answer)
{
    NET::Data body;
    NET::Serializer::ToData(answer, body);
    Send(52, body, 0);
}

void Client::SendAskList(std::uint32_t value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    // The value is the request's own number when it comes from AskList.
    Send(53, body, 0);
}

void Client::SendGetBannerList(std::uint32_t correlator)
{
    Send(189, NET::Data(), correlator);
}

void Client::SendPage(std::uint32_t page, std::uint32_t correlator)
{
    NET::Data body;
    NET::Serializer::ToData(page, body);
    Send(32, body, correlator);
}

// Sends a question that expects an answer within delayMs; question.flag keeps its default, false.
unsigned int Client::Ask(std::uint32_t argument1, std::uint32_t argument2, std::uint64_t delayMs)
{
    if (!IsBound())
        return 0;
    Common::Question question;
    question.id = NextCorrelator();
    question.argument1 = argument1;
    question.argument2 = argument2;
    SendQuestion(question);
    SYS_LOG_DEBUG(GetLogger(), "Client", "Ask Request[%u][%llu]", question.id,
                  static_cast<unsigned long long>(delayMs));
    // The map goes from request number to timer id: CancelRequest looks up by the key,
    // HandleScheduledEvent by the value.
    pendingRequests[question.id] = timerHandler->ScheduleTimer(this, delayMs);
    return question.id;
}

// Sends the same record and command as Ask, but starts no timer, so no HandleTimeout follows for
// its number.
unsigned int Client::Notify(std::uint32_t argument1, std::uint32_t argument2, bool flag)
{
    if (!IsBound())
        return 0;
    Common::Question question;
    question.id = NextCorrelator();
    question.argument1 = argument1;
    question.argument2 = argument2;
    question.flag = flag;
    SendQuestion(question);
    return question.id;
}

unsigned int Client::Answer(std::uint32_t answer, std::uint32_t questionId, std::uint32_t argument)
{
    if (!IsBound())
        return 0;
    Common::Answer record;
    record.id = NextCorrelator();
    record.answer = answer;
    // Names the question being answered; record.id is a fresh number for the answer itself.
    record.questionId = questionId;
    record.argument = argument;
    SendAnswer(record);
    return record.id;
}

unsigned int Client::AskList()
{
    if (!IsBound())
        return 0;
    const unsigned int correlator = NextCorrelator();
    SendAskList(correlator);
    return correlator;
}

unsigned int Client::AckNotificationList()
{
    if (!IsBound())
        return 0;
    const unsigned int correlator = NextCorrelator();
    Send(54, NET::Data(), correlator);
    return correlator;
}

unsigned int Client::GetAvatarId(const std::string& name)
{
    if (!IsBound())
        return 0;
    const unsigned int correlator = NextCorrelator();
    NET::Data body;
    NET::Serializer::ToData(name, body);
    Send(168, body, correlator);
    // The reply carries this correlator back in its session layer, and GetAvatarIdMessageHandler
    // uses it to cancel the timer.
    pendingRequests[correlator] = timerHandler->ScheduleTimer(this, kAvatarIdTimeoutMs);
    return correlator;
}

unsigned int Client::GetBlackList()
{
    // Checked before IsBound: a second caller gets the running download's number and no page is
    // asked for again.
    if (blackListCorrelator != 0)
        return blackListCorrelator;
    if (!IsBound())
        return 0;
    blackListCorrelator = NextCorrelator();
    pageCounter = 0;
    // Pages are merged into this set, so entries of an earlier download must go before page 0
    // arrives.
    blackList.clear();
    SendPage(0, blackListCorrelator);
    // Holds the index of the next page to ask for, which is also the number of pages asked for so
    // far.
    pageCounter = 1;
    return blackListCorrelator;
}

unsigned int Client::GetBannerList()
{
    // No timer is started, so a missing answer is not reported to the listener.
    const unsigned int correlator = NextCorrelator();
    SendGetBannerList(correlator);
    return correlator;
}

void Client::HandleBlackList(const Common::BlackList& page)
{
    SYS_LOG_INFO(GetLogger(), "Client", "HandleBlackList[%zu]", page.avatarIds.size());
    blackList.insert(page.avatarIds.begin(), page.avatarIds.end());
    // With pageCount 3, page 0 arrives while the counter is 1, so page 1 is asked for; its arrival
    // asks for page 2 and sets the counter to 3; the third arrival fails the test and the list is
    // reported. A pageCount of 0 or 1 ends the download at the first page.
    if (pageCounter < page.pageCount) {
        SendPage(pageCounter, correlatorCounter);
        ++pageCounter;
        return;
    }
    if (listener)
        listener->HandleBlackList(blackListCorrelator, blackList);
    // Zero marks that no download is running, which lets the next GetBlackList start one.
    blackListCorrelator = 0;
}

void Client::CancelRequest(unsigned int correlator)
{
    const auto found = pendingRequests.find(correlator);
    // A normal case: the request had no timer, or it has already expired or been settled.
    if (found == pendingRequests.end())
        return;
    if (timerHandler)
        timerHandler->CancelTimer(found->second);
    pendingRequests.erase(found);
}

void Client::HandleScheduledEvent(std::uint32_t timerId)
{
    for (auto it = pendingRequests.begin(); it != pendingRequests.end(); ++it) {
        // The map is keyed by request, so the timer id has to be searched for. With entries 4 to
        // 11 and 5 to 12, expiry of timer 12 reports a time-out of request 5; an unknown id
        // reports nothing.
        if (it->second != timerId)
            continue;
        const std::uint32_t correlator = it->first;
        // Erased before the listener is told, so the listener may send new requests from
        // HandleTimeout. The iterator is invalid from here on, hence the copied correlator and the
        // return that ends the loop.
        pendingRequests.erase(it);
        if (listener)
            listener->HandleTimeout(correlator);
        return;
    }
}

} // namespace Client
} // namespace Notify
