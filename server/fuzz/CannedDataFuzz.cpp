// The canned files are text anyone may edit: any bytes through each loader.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "server/CannedData.h"

// Gives the same text to the eight loaders in turn, each with a fresh result object. A loader may
// refuse the text, but it must then leave a reason; a refusal with an empty reason traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The shift binds before the comparison, so the limit is 65536 bytes and a text of exactly
    // that size still runs.
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    BriskServer::ServerSettings settings;
    std::string reason;
    if (!BriskServer::ParseServerSettings(text, settings, reason) && reason.empty())
        __builtin_trap();
    std::map<std::string, BriskServer::Account> accounts;
    // The reason is shared by all the loaders. Left uncleared, the text of an earlier refusal
    // would hide a later loader that refuses without giving one.
    reason.clear();
    if (!BriskServer::ParseAccounts(text, accounts, reason) && reason.empty())
        __builtin_trap();
    std::map<std::uint32_t, BriskServer::CannedAvatar> avatars;
    reason.clear();
    if (!BriskServer::ParseAvatars(text, avatars, reason) && reason.empty())
        __builtin_trap();
    std::map<std::uint16_t, BriskServer::Zone> zones;
    reason.clear();
    if (!BriskServer::ParseZones(text, zones, reason) && reason.empty())
        __builtin_trap();
    std::map<std::uint32_t, BriskServer::CannedInventory> inventories;
    reason.clear();
    if (!BriskServer::ParseItems(text, inventories, reason) && reason.empty())
        __builtin_trap();
    std::map<std::int32_t, BriskServer::CannedQuest> quests;
    reason.clear();
    if (!BriskServer::ParseQuests(text, quests, reason) && reason.empty())
        __builtin_trap();
    BriskServer::LobbySettings lobby;
    reason.clear();
    if (!BriskServer::ParseLobby(text, lobby, reason) && reason.empty())
        __builtin_trap();
    BriskServer::TennisMatchData tennis;
    reason.clear();
    if (!BriskServer::ParseTennisMatch(text, tennis, reason) && reason.empty())
        __builtin_trap();
    return 0;
}
