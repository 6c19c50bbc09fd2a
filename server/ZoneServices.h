#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "server/CannedData.h"
#include "server/Service.h"
#include "library/dev/src/spm/V3d.h"

namespace BriskServer {

class Randomness;
class SessionTable;

// Where a session's avatar stands: its zone and instance.
struct Presence
{
    std::uint16_t zoneId = 0;
    const ZoneInstance* instance = nullptr;
    SPM::V3d position;
    SPM::V3d direction;
    std::uint64_t spawnValue = 0;
    // The instance's spawn point it arrived at, -1 for none.
    int spawnPoint = -1;
    // The equipped items the others see, the canned ones at arrival.
    std::set<std::uint32_t> items;
};

// The avatars of every instance, shared by the zone and chat services. The
// stand-in relays only what crosses it: spawn records at arrival, moves,
// exits and chat lines; residents never move.
class World
{
public:
    static const std::uint32_t kChatLinesPerSecond = 20;
    static const std::size_t kLongestChatLine = 1024;
    static const std::uint32_t kMovesPerSecond = 60;

    World(const CannedData& data, Randomness& randomness, SessionTable& sessions)
        : data(data)
        , randomness(randomness)
        , sessions(sessions)
    {
    }

    // Into the first instance of the zone with room: 236 and the instance's
    // avatars to the session, its spawn record to the others; 172 for a zone
    // not served, 232 when every instance is full. An instance with spawn
    // points puts the avatar at the first one no other session holds (the
    // asked position is the client's level default) and tells the session
    // where, in a spawn reply of its own avatar after the others'.
    Replies Spawn(Session& session, std::uint16_t zoneId, const SPM::V3d& position, const SPM::V3d& direction);
    // Into the named instance of the session's zone; 232 when unknown or full.
    Replies ChangeInstance(Session& session, std::uint64_t instanceId);
    // The session's exit to the instance's other sessions; none when it is in
    // no instance.
    Replies Leave(std::uint32_t sessionId);
    // The session's stream closed: it leaves, and its chat count goes.
    Replies Forget(std::uint32_t sessionId)
    {
        chatWindows.erase(sessionId);
        moveWindows.erase(sessionId);
        return Leave(sessionId);
    }
    // Kept for later arrivals and relayed to the instance's other sessions;
    // past kMovesPerSecond a session's moves are kept but not relayed.
    Replies Move(std::uint32_t sessionId, const SPM::V3d& position, const SPM::V3d& direction);
    // An item put on (or, with `removed`, taken off): kept for later
    // arrivals and relayed to the instance's other sessions, within the
    // moves' rate; at most kMostItems worn at once.
    Replies ChangeItem(std::uint32_t sessionId, std::uint32_t item, bool removed);
    static const std::size_t kMostItems = 32;
    const Presence* Find(std::uint32_t sessionId) const;
    // No one anywhere, no chat counted (the fuzz target's fresh start).
    void Clear()
    {
        presences.clear();
        chatWindows.clear();
        moveWindows.clear();
    }

    // The chat line of type 1 or 8 to every other session with a selected
    // avatar, of type 6 to the others of the sender's instance; a resident
    // with echo answers types 1 and 6. None for a refused or dropped line.
    Replies RelayChat(Session& session, const Request& request);

private:
    Replies Enter(Session& session, const Zone& zone, const ZoneInstance& instance, const SPM::V3d& position,
                  const SPM::V3d& direction, int spawnPoint = -1);
    // The first spawn point of the instance that no other session holds;
    // when all are held, the one the fewest hold. -1 without spawn points.
    int ChooseSpawnPoint(const ZoneInstance& instance, std::uint32_t except) const;
    std::vector<std::uint32_t> SessionsIn(const ZoneInstance& instance, std::uint32_t except) const;
    bool AdmitChatLine(std::uint32_t sessionId);
    bool AdmitMove(std::uint32_t sessionId);

    const CannedData& data;
    Randomness& randomness;
    SessionTable& sessions;
    // By session id.
    std::map<std::uint32_t, Presence> presences;
    struct RateWindow
    {
        std::uint64_t start = 0;
        std::uint32_t lines = 0;
        bool warned = false;
    };
    std::map<std::uint32_t, RateWindow> chatWindows;
    std::map<std::uint32_t, RateWindow> moveWindows;
};

// The zone service: requests under a zone code ('Z', the zone id's low
// byte, its high byte) or an instance code, for the session's own avatar
// only: spawn, zone and instance changes, moves, exits, zone chat and the
// peer-to-peer connect.
class ZoneService : public Service
{
public:
    ZoneService(const CannedData& data, World& world) : data(data), world(world) {}
    std::string GetCode() const override { return "ZMT"; }
    bool NeedsSelectedAvatar() const override { return true; }
    bool ServesCode(const std::string& code) const override;
    Replies Handle(Session& session, const Request& request) override;

private:
    const CannedData& data;
    World& world;
};

// The chat service "MEW": city and command lines to everyone, the activity.
class ChatService : public Service
{
public:
    explicit ChatService(World& world) : world(world) {}
    std::string GetCode() const override { return "MEW"; }
    bool NeedsSelectedAvatar() const override { return true; }
    Replies Handle(Session& session, const Request& request) override;

private:
    World& world;
};

// "INV" 63: the own avatar's equipped items; "VEH" 75: no vehicle.
class EquipmentService : public Service
{
public:
    EquipmentService(const CannedData& data, const std::string& code) : data(data), code(code) {}
    std::string GetCode() const override { return code; }
    bool NeedsSelectedAvatar() const override { return true; }
    Replies Handle(Session& session, const Request& request) override;

private:
    const CannedData& data;
    std::string code;
};

} // namespace BriskServer
