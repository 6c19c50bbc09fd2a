#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace BriskServer {

enum class SessionState { Connected, LoggedIn, AvatarSelected };

// What a session may have the match host pass on to others (actions, tricks,
// chat lines): a burst of kBurstBytes, refilled at kBytesPerSecond. A
// receiver's output (128 KiB) holds a whole burst from each of three others,
// so a flood costs its sender the session, not the one it floods. Normal
// play stays far below: a tennis match sends a few hundred bytes a second.
class RelayBudget
{
public:
    static constexpr std::uint32_t kBurstBytes = 32768;
    static constexpr std::uint32_t kBytesPerSecond = 16384;

    // Takes `bytes` at `now` (milliseconds of the local clock); false, and
    // from then on, once the session asks for more than is left.
    bool Spend(std::uint64_t bytes, std::uint64_t now);
    bool IsExceeded() const { return exceeded; }

private:
    double left = kBurstBytes;
    std::uint64_t refilledAt = 0;
    bool started = false;
    bool exceeded = false;
};

// What the server knows of one accepted stream; it goes with the stream.
struct Session
{
    std::uint32_t id = 0;
    SessionState state = SessionState::Connected;
    std::string account;
    std::uint32_t avatar = 0;
    std::uint32_t partition = 0;
    // The service codes the client registered to with its partition.
    std::set<std::string> services;
    // The challenge sent on this stream and not answered yet; valid once.
    std::string challenge;
    std::uint32_t refusedLogins = 0;
    // NET::GetTime when the stream was accepted.
    std::uint64_t connectedAt = 0;
    // Given up for a newer stream: closed at the next tick, counted nowhere.
    bool evicted = false;
    RelayBudget relay;

    bool IsLoggedIn() const { return state != SessionState::Connected; }
    bool HasSelectedAvatar() const { return state == SessionState::AvatarSelected; }
};

// The open sessions by stream id: at most the limit logged in, and at most
// as many still to log in, so that streams which never log in cannot take
// the places of those which do.
class SessionTable
{
public:
    explicit SessionTable(std::uint32_t limit = 64) : limit(limit) {}

    // Logged-in sessions.
    bool IsFull() const { return CountLoggedIn() >= limit; }
    bool IsWaitingFull() const { return CountWaiting() >= limit; }
    std::size_t CountLoggedIn() const;
    // Sessions not logged in and not evicted.
    std::size_t CountWaiting() const;
    // The oldest waiting session connected at `deadline` or before; null
    // when there is none.
    Session* FindOldestWaitingSince(std::uint64_t deadline);
    std::uint32_t GetLimit() const { return limit; }
    // Logs "session N connected"; the existing one when the id is open already.
    Session& Open(std::uint32_t id);
    // Logs "session N closed"; false when none was open.
    bool Close(std::uint32_t id);
    // Every session, lowest id first.
    void CloseAll();
    Session* Find(std::uint32_t id);
    // Another session logged in to the account; null when there is none.
    Session* FindLoggedIn(const std::string& account, std::uint32_t exceptId);
    std::size_t Count() const { return sessions.size(); }
    // The open sessions' ids, lowest first.
    std::vector<std::uint32_t> Ids() const;

private:
    std::uint32_t limit;
    std::map<std::uint32_t, Session> sessions;
};

} // namespace BriskServer
