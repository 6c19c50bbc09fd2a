/*
 * Binds a notification client and a chat client to one recording interface and pushes arbitrary
 * bytes through them as network messages. InjectIntoCommunity builds a packet, delivers it on the
 * main or a peer stream, and compares the listener's call count before and after. Its result tells
 * whether peer input stayed within what peers may cause. The bound clients live as long as the
 * process, so state left by one input is still there for the next.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/msg/notify/client/Client.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/testing/FuzzPacket.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/zonemanagement/Client.h"

namespace CHATTEST {

// Counts every listener call of both clients; remembers whether a call
// came with the game-master flag.
class CountingCommunityListener : public Notify::Client::RequestHandler, public Chat::Handler
{
public:
    void HandleNotification(const Notify::Common::Notification&) override { ++calls; }
    void HandleNotificationList(const Notify::Common::NotificationList&) override { ++calls; }
    void HandleError(const Notify::Common::Error&) override { ++calls; }
    void HandleTimeout(unsigned int) override { ++calls; }
    void HandleAnswer(const Notify::Common::Answer&) override { ++calls; }
    void HandleTeleport(unsigned int, const std::string&) override { ++calls; }
    void HandleBlackList(unsigned int, const std::set<std::uint32_t>&) override { ++calls; }
    void HandleAddAvatarInBlackList(unsigned int) override { ++calls; }
    void HandleRemoveAvatarFromBlackList(unsigned int) override { ++calls; }
    void HandleBannerEvent(const Notify::Common::BannerEvent&) override { ++calls; }
    void HandleBannerList(unsigned int, const std::vector<Notify::Common::BannerEvent>&) override { ++calls; }
    void HandlePopUpEvent(const Notify::Common::PopUp&) override { ++calls; }
    void HandleRemoveBanner(unsigned int&) override { ++calls; }
    void HandleGetAvatarId(unsigned int, const Notify::Common::AvatarIdentity&) override { ++calls; }
    void HandleWorldRecord(const Notify::Common::WorldRecord&) override { ++calls; }
    void HandleBuff(const Notify::Common::Buff&) override { ++calls; }
    void HandleHealthUpdate(const Notify::Common::HealthUpdate&) override { ++calls; }
    void HandleContentActivated(const Notify::Common::ContentActivatedEvent&) override { ++calls; }
    // Type and flag are kept because the verdict on a peer's message needs them, not just the
    // count.
    void HandleMessage(const Chat::Message& message, bool) override
    {
        ++calls;
        lastType = message.type;
        lastGamemaster = message.gamemaster;
    }
    void HandleError(const Chat::Message&) override { ++calls; }
    void HandleReply(unsigned int, unsigned int) override { ++calls; }
    void HandleGMMessage(const Chat::Message&) override { ++calls; }
    void HandleOpenPrivateChat(unsigned int) override { ++calls; }
    void HandleClosePrivateChat(unsigned int) override { ++calls; }
    void HandleAnnounce(const Chat::Announce&) override { ++calls; }

    // Not reset between inputs; callers compare it with an earlier reading.
    unsigned long calls = 0;
    // Set back to -1 before each injection, so a zone line from an earlier input cannot be
    // mistaken for one from this input.
    int lastType = -1;
    bool lastGamemaster = false;
};

// Both clients bound on one recording interface, with a zone client.
struct BoundCommunity
{
    // The stream both clients are bound to. Peer packets use a different id, which is how the
    // clients tell the two sources apart.
    static constexpr std::uint32_t kMain = 1;

    // The service code is set and the members are built before either client registers its
    // handlers on the interface.
    BoundCommunity()
    {
        zone.SetServiceCode("Z12");
        notify.Initialize(&owner, kMain);
        chat.Initialize(&owner, kMain);
    }

    // Declaration order matters: the listener and zone client must exist before the two clients
    // below, which are constructed with their addresses.
    NETTEST::RecordingClientInterface owner;
    CountingCommunityListener listener;
    ZoneManagement::Client zone;
    Notify::Client::Client notify{&listener};
    Chat::Client chat{&zone, &listener};
};

inline BoundCommunity& GetBoundCommunity()
{
    // Kept for the process: handlers stay registered on the interface.
    static BoundCommunity* const bound = new BoundCommunity;
    return *bound;
}

// Byte 0: the type (one of the 17 notification and 6 chat commands); byte 1:
// bit 0 a peer stream, bit 7 a session correlator in bytes 2 to 5; the rest
// is the body. False when something from a peer reached a listener other
// than a zone line without the game-master flag.
inline bool InjectIntoCommunity(const std::uint8_t* data, std::size_t size)
{
    // Seeds choose a command by its place in this table, so reordering or inserting entries
    // changes what the stored seeds exercise.
    static const std::uint8_t kTypes[] = {213, 109, 216, 214, 215, 32, 34,  36, 59, 60, 189, 171,
                                          168, 125, 66,  116, 117, 99, 110, 85, 8,  103, 234};
    // Byte 1 is read below, so shorter inputs are passed over as harmless. The shift binds before
    // the comparison: 65536 bytes are accepted and 65537 are not.
    if (size < 2 || size > 1 << 16)
        return true;
    BoundCommunity& bound = GetBoundCommunity();
    NET::Message packet = NETTEST::FuzzPacket(data, size, kTypes, sizeof kTypes);
    const std::uint8_t type = packet.GetApplicationLayer().GetMessages().front().first;
    const bool fromPeer = (data[1] & 0x01) != 0;
    // Main traffic uses stream 1 and port 4001, peer traffic stream 20 and port 4020.
    const std::uint32_t streamId = fromPeer ? 20 : BoundCommunity::kMain;
    const unsigned long before = bound.listener.calls;
    bound.listener.lastType = -1;
    bound.owner.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(4000 + streamId)), packet);
    // The queue has to be run before the count is compared, so that the listener calls caused by
    // this packet are included.
    bound.owner.HandleQueuedMessages();
    bound.owner.ClearSent();
    // The main stream may cause any call, and a peer packet that reached no listener is fine too.
    if (!fromPeer || bound.listener.calls == before)
        return true;
    // A peer's command 99 heard as a zone line without the flag gives true; a peer's command 103
    // that reached HandleReply gives false. The flag is not reset beforehand, but a matching type
    // means HandleMessage has just written both.
    return type == 99 && bound.listener.lastType == Chat::Zone && !bound.listener.lastGamemaster;
}

} // namespace CHATTEST
