// Requests arrive from any client: type, session flags, service code,
// correlator and body go into the dispatcher of a session in each state, with
// every service of the stand-in and a sender that only records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/net/Message.h"
#include "server/CannedData.h"
#include "server/Randomness.h"
#include "server/RequestRouter.h"
#include "server/Server.h"
#include "server/ServerLog.h"
#include "server/Session.h"

namespace {

class CountingSender : public BriskServer::ReplySender
{
public:
    void Send(std::uint32_t, const BriskServer::Request&, const BriskServer::Replies& replies) override
    {
        sent += replies.size();
    }
    std::size_t sent = 0;
};

struct Stand
{
    Stand()
    {
        BriskServer::GetLogger()->setLevel(log4cxx::Level::getOff());
        std::string file, reason;
        // The shipped accounts and avatars, so that logged-in requests reach
        // real records.
        BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason);
        BriskServer::AddServices(router, BriskServer::ServiceContext{data, randomness, sessions, key, world});
    }
    BriskServer::CannedData data;
    BriskServer::Randomness randomness{true, 1};
    BriskServer::SessionTable sessions;
    BriskServer::LoginKey key;
    BriskServer::World world{data, randomness, sessions};
    BriskServer::RequestRouter router;
};

Stand& GetStand()
{
    static Stand* const stand = new Stand();
    return *stand;
}

} // namespace

// Byte 0: the first session's state (0 connected, 1 logged in, 2 avatar selected);
// 1: the type; 2-3: the session flags; 4-6: the service code; 7-10: the
// correlator; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 11 || size > 1 << 16)
        return 0;
    Stand& stand = GetStand();
    BriskServer::SessionTable& sessions = stand.sessions;
    sessions.CloseAll();
    BriskServer::Session& session = sessions.Open(1);
    session.state = static_cast<BriskServer::SessionState>(data[0] % 3);
    if (session.IsLoggedIn()) {
        session.account = "Ada";
        session.partition = stand.data.server.partitionBase;
        session.avatar = session.HasSelectedAvatar() ? 1001 : 0;
    }
    // A second session in zone 1's instance with its resident; the first
    // there too once its avatar is selected.
    BriskServer::Session& other = sessions.Open(2);
    other.state = BriskServer::SessionState::AvatarSelected;
    other.account = "Bea";
    other.avatar = 1003;
    stand.world.Clear();
    stand.world.Spawn(other, 1, SPM::V3d(), SPM::V3d());
    if (session.HasSelectedAvatar())
        stand.world.Spawn(session, 1, SPM::V3d(), SPM::V3d());

    NET::Message packet;
    std::uint16_t flags;
    std::memcpy(&flags, data + 2, 2);
    char code[4] = {0, 0, 0, 0};
    std::memcpy(code, data + 4, 3);
    std::uint32_t correlator;
    std::memcpy(&correlator, data + 7, 4);
    if (flags & NET::SessionLayer::kServiceCodeFlag)
        packet.GetSessionLayer().SetServiceCode(code);
    if (flags & NET::SessionLayer::kCorrelatorFlag)
        packet.GetSessionLayer().SetCorrelator(correlator);
    packet.GetSessionLayer().SetFlags(flags);
    packet.GetApplicationLayer().AddMessage(
        data[1], NET::Data(static_cast<unsigned int>(size - 11), reinterpret_cast<const char*>(data + 11)));

    CountingSender sender;
    BriskServer::RequestDispatcher dispatcher(sessions, stand.router, sender);
    dispatcher.Dispatch(1, packet, 0);
    dispatcher.Dispatch(3, packet, 0);
    return 0;
}
