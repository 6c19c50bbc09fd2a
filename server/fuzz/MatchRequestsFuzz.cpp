// Lobby and match requests from any client: sessions in the lobby, in a
// waiting room, in a started match or after its end, with a second player
// present, get requests of any type under any lobby or match code.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/gameserver/GameServerRecords.h"
#include "library/dev/src/gameserver/RequestBody.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "server/CannedData.h"
#include "server/GameHost.h"
#include "server/Randomness.h"
#include "server/RequestRouter.h"
#include "server/Server.h"
#include "server/ServerLog.h"
#include "server/Session.h"

namespace {

// The services, lobby host and world that all inputs share. Members are built in the order they
// are declared, and world and host are constructed from data and sessions, so those must stay
// above them.
struct Stand
{
    Stand()
    {
        BriskServer::GetLogger()->setLevel(log4cxx::Level::getOff());
        std::string file, reason;
        BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason);
        BriskServer::AddServices(router,
                                 BriskServer::ServiceContext{data, randomness, sessions, key, world, nullptr, &host});
    }
    // Sends one well-formed request, used to bring the lobby to the wanted state. The stream must
    // already be open, because the result of Find is dereferenced without a test.
    BriskServer::Replies Route(std::uint32_t stream, std::uint8_t type, const std::string& code, const NET::Data& body)
    {
        BriskServer::Request request;
        request.type = type;
        request.serviceCode = code;
        request.body = body;
        return router.Route(stream, *sessions.Find(stream), request);
    }
    BriskServer::CannedData data;
    BriskServer::Randomness randomness{true, 1};
    BriskServer::SessionTable sessions;
    BriskServer::LoginKey key;
    BriskServer::World world{data, randomness, sessions};
    BriskServer::GameHost host{data, sessions, 5000};
    BriskServer::RequestRouter router;
};

Stand& GetStand()
{
    static Stand* const stand = new Stand();
    return *stand;
}

// Puts a player straight into the avatar-selected state without a login. The partition follows
// from the stream: 1 gives 101 and 2 gives 102, the values the Entry calls below repeat.
void Open(BriskServer::SessionTable& sessions, std::uint32_t id, const char* account, std::uint32_t avatar)
{
    BriskServer::Session& session = sessions.Open(id);
    session.state = BriskServer::SessionState::AvatarSelected;
    session.account = account;
    session.avatar = avatar;
    session.partition = 100 + id;
}

NET::Data Entry(std::uint32_t avatar, std::uint32_t partition)
{
    NFW::Common::EntryBody entry;
    entry.avatarId = avatar;
    entry.entryValue = partition;
    return NFW::Common::WriteEntry(entry);
}

// The low three bits of a route byte index this table, so it needs all eight entries; with fewer,
// index 7 would read past its end.
const char* const kCodes[] = {"SSc", "SSw", "MSc", "MSw", "SSz", "MSd", "ZMT", "SSC"};

} // namespace

// Byte 0: the state (0 lobby, 1 room, 2 started match, 3 after the end).
// Then requests: type, a byte of code (low 3 bits) / stream (bit 3) /
// correlator (bit 4), a flag byte, the body's length, the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    using GameServer::RequestBody;
    namespace GS = MESSAGE::GameServerService;
    Stand& stand = GetStand();
    // Rooms and matches live in the host and players in the session table, so both are emptied
    // before an input starts.
    stand.host.Clear();
    stand.sessions.CloseAll();
    Open(stand.sessions, 1, "Ada", 1001);
    Open(stand.sessions, 2, "Bea", 1003);
    const int state = data[0] % 4;
    stand.Route(1, 239, "SSc", RequestBody(0, std::uint32_t(1001)));
    stand.Route(2, 239, "SSc", RequestBody(0, std::uint32_t(1003)));
    // The states build on each other: state 3 runs this block and the two after it, state 1 only
    // this one.
    if (state >= 1) {
        GS::CreateGameMessage create;
        create.options.maxPlayers = 2;
        create.options.numberOfTeams = 2;
        create.password = std::string("pw");
        stand.Route(1, 130, "SSc", RequestBody(GS::CreateGameMessage::kVersion, create));
        // The password must stay the same as the one set in the create message above.
        stand.Route(2, 131, "SSc", RequestBody(1, std::uint32_t(1), std::string("pw"), false, std::int32_t(1), false));
    }
    if (state >= 2) {
        stand.Route(1, 134, "SSc", RequestBody(0, true));
        stand.Route(2, 134, "SSc", RequestBody(0, true));
        stand.Route(1, 135, "SSc", RequestBody(0));
        stand.Route(1, 69, "MSc", Entry(1001, 101));
        stand.Route(2, 69, "MSc", Entry(1003, 102));
    }
    if (state == 3) {
        stand.Route(1, 89, "MSc", NFW::Common::WriteReady(1001));
        stand.Route(2, 89, "MSc", NFW::Common::WriteReady(1003));
        NFW::Common::AbortBody abort;
        // Both streams send this same body, which names avatar 1003.
        abort.avatarId = 1003;
        stand.Route(2, 219, "MSc", NFW::Common::WriteAbort(abort));
        stand.Route(1, 219, "MSc", NFW::Common::WriteAbort(abort));
    }
    std::size_t at = 1;
    // A request needs its four header bytes; a shorter tail is ignored.
    while (at + 4 <= size) {
        const std::uint8_t type = data[at];
        // For example, 0x1B is 16 + 8 + 3: a correlator is present, the stream is 2 and the code
        // is entry 3, MSw.
        const std::uint8_t route = data[at + 1];
        const std::uint8_t flags = data[at + 2];
        const std::size_t length = data[at + 3];
        at += 4;
        // The length is one byte, so a body has at most 255 bytes. One that claims more than is
        // left ends the input instead of reading beyond it.
        if (at + length > size)
            break;
        BriskServer::Request request;
        request.type = type;
        request.serviceCode = kCodes[route & 7];
        request.flags = flags;
        request.hasCorrelator = (route & 0x10) != 0;
        // The flag byte serves as the correlator too, which saves a byte in the input format.
        request.correlator = flags;
        request.body = NET::Data(static_cast<unsigned int>(length), reinterpret_cast<const char*>(data + at));
        const std::uint32_t stream = (route & 8) ? 2 : 1;
        stand.router.Route(stream, *stand.sessions.Find(stream), request);
        at += length;
    }
    // A time well ahead of now lets the host act on its timeouts without the fuzzer waiting for
    // them.
    stand.host.Tick(NET::GetTime() + 60000);
    // Both players then leave, whatever state the requests left them in, so the leaving code runs
    // for each input that gets this far.
    stand.host.Forget(2);
    stand.host.Forget(1);
    return 0;
}
