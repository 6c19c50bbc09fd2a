#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server/BackEnd.h"
#include "server/Service.h"

namespace BriskServer {

// "JPX": the back end through the main connection of a logged-in session.
// A type 80 goes to the dispatcher with the session as its caller; the
// answer goes back as 96 (an error as 96 of command 255), a delayed one
// when its delay is over. While 32 answers of the session wait, a further
// request gets 141 and is not dispatched.
class ProxyService : public Service
{
public:
    static constexpr std::size_t kPendingLimit = 32;
    static constexpr std::uint8_t kToProxyType = 80;
    static constexpr std::uint8_t kFromProxyType = 96;
    static constexpr std::uint8_t kRefusalType = 141;

    explicit ProxyService(BackEndDispatcher& backEnd);
    std::string GetCode() const override { return "JPX"; }
    Replies Handle(Session& session, const Request& request) override;

    // A delayed answer and where it goes.
    struct Due
    {
        std::uint32_t streamId = 0;
        Request request;
        Reply reply;
    };
    // The delayed answers whose time has come (milliseconds of
    // NET::GetTime), oldest first.
    std::vector<Due> TakeDue(std::uint64_t now);
    // A closed stream's answers are dropped.
    void Forget(std::uint32_t streamId);
    std::size_t CountWaiting(std::uint32_t streamId) const;

private:
    BackEndDispatcher& backEnd;
    // By the date they are due.
    std::multimap<std::uint64_t, Due> delayed;
};

} // namespace BriskServer
