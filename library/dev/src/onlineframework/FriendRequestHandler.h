/*
 * Declares the listener that carries friend-service answers to the hub and its scripts.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/msg/friend/FriendClient.h"

namespace OnlineFramework {

class OnlineClient;

// The friend service's listener, made with the hub.
class FriendRequestHandler : public Friend::RequestHandler
{
public:
    explicit FriendRequestHandler(OnlineClient* hub) : hub(hub) {}

    void HandleReply(unsigned int correlator, unsigned int replyCode) override;
    void HandleFriendList(unsigned int correlator, const std::vector<std::uint32_t>& ids) override;

    OnlineClient* GetHub() const { return hub; }

private:
    // Not owned and may be null; the hub has to outlive this handler.
    OnlineClient* hub;
};

} // namespace OnlineFramework
