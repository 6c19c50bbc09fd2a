#pragma once

#include <string>

#include "server/Service.h"

namespace BriskServer {

struct CannedData;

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

} // namespace BriskServer
