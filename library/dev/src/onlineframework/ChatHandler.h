#pragma once

#include <cstdint>
#include <set>

#include "library/dev/src/msg/chat/Client.h"

namespace LuaPlus {
class LuaState;
}

namespace OnlineFramework {

// The hub's chat listener: every chat event becomes a call of "Meridel"."Chat";
// also the black list of avatars whose chat is suppressed.
class ChatHandler : public Chat::Handler
{
public:
    void HandleMessage(const Chat::Message& message, bool isLocal) override;
    void HandleError(const Chat::Message& message) override;
    void HandleReply(unsigned int correlator, unsigned int code) override;
    void HandleGMMessage(const Chat::Message& message) override;
    void HandleOpenPrivateChat(unsigned int gameMasterId) override;
    void HandleClosePrivateChat(unsigned int gameMasterId) override;
    void HandleAnnounce(const Chat::Announce& announce) override;

    bool IsBlackListed(std::uint32_t avatarId) const { return blackList.count(avatarId) != 0; }
    void AddToBlackList(std::uint32_t avatarId) { blackList.insert(avatarId); }
    void RemoveFromBlackList(std::uint32_t avatarId) { blackList.erase(avatarId); }
    void SetBlackList(const std::set<std::uint32_t>& avatarIds) { blackList = avatarIds; }
    const std::set<std::uint32_t>& GetBlackList() const { return blackList; }

private:
    std::set<std::uint32_t> blackList;
};

} // namespace OnlineFramework
