#pragma once

#include <string>

#include "server/Service.h"

namespace BriskServer {

struct CannedData;
class SessionTable;

// The avatar service "AVA" of a logged-in session (the characteristics are
// asked before the selection): the records of the account's own avatars
// only, empty lists, the least activity answers; any other command gets
// reply code 1.
class AvatarService : public Service
{
public:
    static const std::uint32_t kUnknownCommand = 1;

    explicit AvatarService(const CannedData& data) : data(data) {}
    std::string GetCode() const override { return "AVA"; }
    Replies Handle(Session& session, const Request& request) override;

private:
    bool OwnsAvatar(const Session& session, std::uint32_t avatarId) const;

    const CannedData& data;
};

// The friend service "FRI": the account's friend list; its edits succeed
// without being kept.
class FriendService : public Service
{
public:
    explicit FriendService(const CannedData& data) : data(data) {}
    std::string GetCode() const override { return "FRI"; }
    Replies Handle(Session& session, const Request& request) override;

private:
    const CannedData& data;
};

// The notification service "NOT": the black list, one empty page; nothing
// else is served.
class NotificationService : public Service
{
public:
    std::string GetCode() const override { return "NOT"; }
    Replies Handle(Session& session, const Request& request) override;
};

// The NPC mission service "NPC": the entry of the session's own avatar is
// accepted, the mission and NPC states are empty lists; any other command
// gets the reply 91 with code 2 ("Request Failed"), so that its request
// ends at once rather than by time-out.
class NPCService : public Service
{
public:
    static constexpr std::uint32_t kSucceeded = 0;
    static constexpr std::uint32_t kFailed = 2;
    static constexpr std::uint32_t kAvatarIdInvalid = 3;

    std::string GetCode() const override { return "NPC"; }
    bool NeedsSelectedAvatar() const override { return true; }
    Replies Handle(Session& session, const Request& request) override;
};

// The group service "GRP": no avatar belongs to a club or a group here. An
// invitation goes to the invited avatar's session when it has one (84) and
// is answered 0; an avatar nobody plays, or the inviter itself, gets code 1.
class GroupService : public Service
{
public:
    static constexpr std::uint32_t kInvitationSent = 0;
    static constexpr std::uint32_t kInviteeAbsent = 1;

    explicit GroupService(SessionTable& sessions) : sessions(sessions) {}
    std::string GetCode() const override { return "GRP"; }
    bool NeedsSelectedAvatar() const override { return true; }
    Replies Handle(Session& session, const Request& request) override;

private:
    SessionTable& sessions;
};

} // namespace BriskServer
