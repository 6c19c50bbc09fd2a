// The group service sends its events in any order and with any ids, and the
// scripts switch the client on and off, flush and call back in between: the
// member list and the held-back club notifications stay consistent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <log4cxx/logger.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/GroupClient.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

// Lies within the ids 0 to 3 used below, so events about the own avatar come up often.
constexpr std::uint32_t kSelf = 1;

// One hub serves the whole process, so members and held-back notifications would carry over if a
// run did not clear them at its end.
OnlineFramework::OnlineClient* hub = nullptr;
LuaPlus::LuaState* state = nullptr;

// Club functions that flush, switch the client and fail; the callbacks read
// the list back.
const char* const kScript =
    "local G = Client.Group\n"
    "G.HandleClubNotifyAvatarKicked = function(id) if id == 2 then G:FlushClubNotif() end end\n"
    "G.HandleClubNotifyAvatarLeft = function(id) if id == 3 then G:Disable() end end\n"
    "G.HandleClubNotifyAvatarStatusChanged = function() error('x') end\n"
    "G.HandleClubNotifyInfoChanged = function() G:Enable() end\n"
    "G.HandleGroupAvatarCacheUpdated = function() G:GetMembers() end\n"
    "G.HandleTGGameInvitation = function(...) end\n"
    "function GroupHandleClubs(c, clubs, id) for k, v in pairs(clubs) do local _ = v.name end end\n"
    "G:SetGroupJoinCallback(function(id) G:HasGroup() end)\n"
    "G:SetGroupLeaveCallback(function(id) if id == 3 then G:GroupLeave() end end)\n"
    "G:SetGroupListCallback(function(t) local _ = #t end)\n"
    "G:SetGroupDisbandCallback(function() error('x') end)\n"
    "G:SetInvitationCallback(function(id, text) G:IsGroupLeader() end)\n";

} // namespace

// The avatar id is set and the Lua objects registered before the script runs, because the script
// assigns into Client.Group. A script that does not load stops here, as otherwise the callbacks
// would be missing from every run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    hub = OnlineFramework::OnlineClient::GetInstance();
    hub->SetAvatarId(kSelf);
    state = LuaPlus::LuaState::Create(true);
    hub->RegisterLuaObjects(state);
    if (state->DoString(kScript) != 0)
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OnlineFramework::GroupClient& group = hub->GetGroupClient();
    FuzzedDataProvider in(data, size);
    // FuzzedDataProvider takes integers from the end of the input and gives 0 once nothing is
    // left, so an event short of arguments still runs.
    const auto byte = [&in] { return in.ConsumeIntegral<std::uint8_t>(); };
    while (in.remaining_bytes() > 0) {
        const std::uint8_t op = byte();
        const std::uint32_t id = byte() % 4;
        // These three are read before the event, because the handlers may call script functions
        // that flush, enable or disable the client in the middle of it.
        const bool enabled = group.IsEnabled();
        const std::size_t pending = group.GetPendingClubNotifications().size();
        const std::size_t members = group.GetMembers().size();
        switch (op % 14) {
        case 0:
            group.HandleJoinGroup(id);
            // A join adds one entry even when the id is already listed or is the own one, so the
            // size must grow by exactly one.
            if (group.GetMembers().size() != members + 1)
                __builtin_trap();
            break;
        case 1:
            group.HandleLeaveGroup(id);
            // When the own avatar leaves, the whole list must go. Leaving by another id has no
            // fixed outcome here, since that id may be absent or listed several times.
            if (id == kSelf && !group.GetMembers().empty())
                __builtin_trap();
            break;
        case 2: {
            // Up to five ids drawn from four values, so a full list is certain to hold a
            // duplicate, and an empty list occurs too.
            std::vector<std::uint32_t> ids(byte() % 6);
            for (std::uint32_t& member : ids)
                member = byte() % 4;
            group.HandleGroupList(ids);
            break;
        }
        case 3: group.HandleGroupDisband(); break;
        case 4: group.HandleClubNotifyAvatarKicked(id); break;
        case 5: group.HandleClubNotifyAvatarLeft(id); break;
        case 6: group.HandleClubNotifyAvatarStatusChanged(id); break;
        // Takes a whole byte of its own rather than the id limited to 0 to 3.
        case 7: group.HandleClubNotifyInfoChanged(byte()); break;
        case 8: group.HandleGroupAvatarCacheUpdated(id); break;
        case 9: (byte() & 1) ? group.Enable() : group.Disable(); break;
        case 10: group.FlushClubNotifications(); break;
        case 11: group.HandleInvitation(id, std::string(byte() % 4, 'x')); break;
        case 12: {
            Group::TGGameInvitation game;
            game.senderId = id;
            game.gameName.assign(byte() % 4, 'n');
            group.HandleTGGameInvitation(game);
            break;
        }
        default: {
            std::vector<ZoneManagement::StringData> clubs(byte() % 3);
            // The multiplication repeats the byte in all four places, 0xAB becoming 0xABABABAB, so
            // that one input byte reaches ids over the full 32-bit range.
            for (ZoneManagement::StringData& club : clubs)
                club.id = byte() * 0x01010101u;
            group.HandleClubs(byte(), id, clubs);
            break;
        }
        }
        // A club event while disabled is held back, exactly one entry.
        if (op % 14 >= 4 && op % 14 <= 8 && !enabled &&
            group.GetPendingClubNotifications().size() != pending + 1)
            __builtin_trap();
        // Holds after each event: one listed member is not yet a group, two are.
        if (group.HasGroup() != (group.GetMembers().size() >= 2))
            __builtin_trap();
    }
    // Nothing may stay for the next input.
    group.Enable();
    // Delivers what was held back. The script functions run during this can switch the client
    // again.
    group.FlushClubNotifications();
    // A notice that avatar 3 left makes the script disable the client, so the first flush can end
    // with it off. It is enabled once more before the second flush.
    group.Enable();
    group.FlushClubNotifications();
    // Empties the list directly, without sending a leave or disband event through the script
    // callbacks.
    group.ClearMembers();
    return 0;
}
