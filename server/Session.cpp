#include "server/Session.h"

#include <algorithm>

#include "server/ServerLog.h"

namespace BriskServer {

bool RelayBudget::Spend(std::uint64_t bytes, std::uint64_t now)
{
    if (exceeded)
        return false;
    if (!started) {
        started = true;
        refilledAt = now;
    }
    if (now > refilledAt) {
        left = std::min<double>(kBurstBytes, left + double(now - refilledAt) * kBytesPerSecond / 1000.0);
        refilledAt = now;
    }
    if (double(bytes) > left) {
        exceeded = true;
        return false;
    }
    left -= double(bytes);
    return true;
}

Session& SessionTable::Open(std::uint32_t id)
{
    const auto inserted = sessions.emplace(id, Session());
    if (inserted.second) {
        inserted.first->second.id = id;
        SYS_LOG_INFO(GetLogger(), "Session", "session %u connected", id);
    }
    return inserted.first->second;
}

bool SessionTable::Close(std::uint32_t id)
{
    if (sessions.erase(id) == 0)
        return false;
    SYS_LOG_INFO(GetLogger(), "Session", "session %u closed", id);
    return true;
}

void SessionTable::CloseAll()
{
    while (!sessions.empty())
        Close(sessions.begin()->first);
}

std::vector<std::uint32_t> SessionTable::Ids() const
{
    std::vector<std::uint32_t> ids;
    for (const auto& entry : sessions)
        ids.push_back(entry.first);
    return ids;
}

std::size_t SessionTable::CountLoggedIn() const
{
    std::size_t count = 0;
    for (const auto& entry : sessions)
        count += entry.second.IsLoggedIn();
    return count;
}

std::size_t SessionTable::CountWaiting() const
{
    std::size_t count = 0;
    for (const auto& entry : sessions)
        count += !entry.second.IsLoggedIn() && !entry.second.evicted;
    return count;
}

Session* SessionTable::FindOldestWaitingSince(std::uint64_t deadline)
{
    Session* oldest = nullptr;
    for (auto& entry : sessions) {
        Session& session = entry.second;
        if (session.IsLoggedIn() || session.evicted || session.connectedAt > deadline)
            continue;
        if (!oldest || session.connectedAt < oldest->connectedAt)
            oldest = &session;
    }
    return oldest;
}

Session* SessionTable::Find(std::uint32_t id)
{
    const auto found = sessions.find(id);
    return found == sessions.end() ? nullptr : &found->second;
}

Session* SessionTable::FindLoggedIn(const std::string& account, std::uint32_t exceptId)
{
    for (auto& entry : sessions)
        if (entry.first != exceptId && entry.second.IsLoggedIn() && entry.second.account == account)
            return &entry.second;
    return nullptr;
}

} // namespace BriskServer
