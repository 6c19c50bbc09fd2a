// Any sequence of the location replies, errors, time-outs, spawn
// acknowledgements, cancels and starts, with or without a local avatar or a
// player agent: no crash, and an active teleport always knows its target zone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include <log4cxx/logger.h>

#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/LocationClientHandler.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/zonemanagement/Avatar.h"

namespace {

OnlineFramework::OnlineClient* hub = nullptr;
LSDTest::ElementWorld* world = nullptr;
LSD::Element* agent = nullptr;
// Read by the finder set in LLVMFuzzerInitialize on each lookup, so flipping it makes the player
// agent vanish or return in the middle of a teleport.
bool withAgent = true;

// Writes into the current folder. If the file cannot be opened, nothing is written and the caller
// is not told.
void WriteText(const char* name, const char* text)
{
    if (FILE* const file = std::fopen(name, "w")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    // mkdtemp replaces the X characters in place, so this must be a writable array. Changing into
    // the new folder lets the plain file names below land there, apart from other processes.
    char folder[] = "/tmp/teleportchainfuzz.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        __builtin_trap();
    // Both files must exist before ReadCityZoneConfig is called. The short name inside a zone name
    // links the two: zone 1, Decor_ABCD_Out_1, carries ABCD, which stands for CityA.
    WriteText("CityShortNameMap.cfg", "[World]\nABCD=CityA\nEFGH=CityB\n");
    WriteText("CityZone.cfg", "[Zone]\n1=Decor_ABCD_Out_1\n2=Decor_ABCD_Out_2\n3=Decor_ABCD_Shop_1\n"
                              "4=Decor_EFGH_Out_1\n[RestrictedZones]\n5=Jail\n");
    hub = OnlineFramework::OnlineClient::GetInstance();
    hub->ReadCityZoneConfig();
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    hub->RegisterLuaObjects(state);
    state->DoString("local f = function() end\n"
                    "BrowserHelpers = {AsksTeleportConfirmation = f}\n"
                    "ZoneAccess = {PopTeleportRestrictionMessage = f, PopTeleportCityRestrictionMessage = f}\n"
                    "Meridel = {PopErrorMessage = function() error('x') end, BusinessLog = {SendTeleportMessage = f}}\n"
                    "SetTeleportPosition = f\nChangeLevel = f\n");
    world = new LSDTest::ElementWorld();
    agent = world->Make("player");
    hub->GetLocationHandler().SetPlayerAgentFinder([] { return withAgent ? agent : nullptr; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OnlineFramework::LocationClientHandler& handler = hub->GetLocationHandler();
    // The handler belongs to the hub and lives on between inputs, so a teleport left over from the
    // last one is dropped first.
    handler.ResetTeleport();
    // Owned by this function, while the zone client is handed only the raw pointer.
    std::unique_ptr<ZoneManagement::Avatar> avatar = std::make_unique<ZoneManagement::Avatar>(9);
    avatar->SetZoneId(1);
    hub->GetZoneClient().SetAvatar(avatar.get());
    withAgent = true;
    std::size_t at = 0;
    const auto byte = [&] { return at < size ? data[at++] : std::uint8_t{0}; };
    while (at < size) {
        const std::uint8_t op = byte();
        switch (op % 10) {
        case 0:
            // Starts a teleport only when none is pending. The bits of op pick the variant: 0x32
            // is 50, so it selects this case with summon and direct both set, while 0x0A sets
            // neither.
            if (!handler.IsTeleportationPending()) {
                handler.SetSummon(op & 0x10);
                handler.SetTargetAvatarName("target");
                handler.SetTargetAvatarId(7);
                handler.SetPending(true);
                handler.SetDirect(op & 0x20);
                // Comes last, after target and pending state are in place. Avatar 9 is the local
                // one made above and 7 is the target.
                handler.GetClient().GetAvatarLocation(9, 7);
            }
            break;
        // Zones 0 to 6 go past both ends of the configured 1 to 5, so unknown zones are answered
        // too.
        case 1: handler.HandleLocationGetResponse(7, byte() % 7, byte() % 3); break;
        case 2: handler.HandleInstanceServiceIdResponse(byte() & 1 ? "service" : ""); break;
        case 3: {
            // One small value feeds both vectors: 2 gives (2, 0, 2) and (0, 80, 0), and 0 gives
            // two zero vectors.
            const float v = static_cast<float>(byte() % 3);
            handler.HandleAvatarPositionResponse(SPM::V3d(v, 0, v), SPM::V3d(0, v * 40, 0));
            break;
        }
        case 4: handler.RequestError(1, 2); break;
        case 5: handler.RequestTimeout(1); break;
        case 6: handler.ChangeAvatarInstance(); break;
        case 7: hub->CancelTeleportation(); break;
        // Takes the avatar away or puts the same object back, so replies also arrive while there
        // is no local avatar.
        case 8:
            if (hub->GetZoneClient().GetAvatar())
                hub->GetZoneClient().SetAvatar(nullptr);
            else
                hub->GetZoneClient().SetAvatar(avatar.get());
            break;
        default: withAgent = !withAgent; break;
        }
        // Checked after each event, so a failure points at the event that broke the rule.
        if (handler.IsActive() && handler.GetTargetZoneId() == 0)
            __builtin_trap();
    }
    // The avatar is destroyed on return, and without this the zone client would keep a dangling
    // pointer into the next input.
    hub->GetZoneClient().SetAvatar(nullptr);
    return 0;
}
