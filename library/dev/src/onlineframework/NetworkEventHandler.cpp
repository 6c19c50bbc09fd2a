/*
 * Turns zone events into calls of Lua functions and keeps the hub's records of clubs, equipment
 * and population in step. Where an event changes those records, most of the work on them comes
 * before the script call and is done even when there is no script state. Failed spawns share one
 * flag: ShowSpawnError sets it, and the next HandleSpawnACK closes the message and clears it.
 */
#include "library/dev/src/onlineframework/NetworkEventHandler.h"

#include <libintl.h>

#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/Translation.h"

namespace OnlineFramework {

namespace {

// The flags byte as eight booleans, bit 7 first.
struct FlagBits
{
    explicit FlagBits(std::uint8_t flags)
    {
        // Flags of 0x81 set value[0] and value[7], the other six are false.
        for (int bit = 0; bit < 8; ++bit)
            value[bit] = (flags & (0x80u >> bit)) != 0;
    }
    bool value[8];
};

LuaPlus::LuaObject GlobalOf(LuaPlus::LuaState* state, const char* name)
{
    // Without a state this gives an empty object, which CallLuaFunction skips. Handlers with plain
    // arguments therefore need no check of their own; those that build tables do.
    return state ? state->GetGlobal(name) : LuaPlus::LuaObject();
}

// A macro and not a function, so that the file and line reported are those of the handler using
// it.
#define OFW_ZONE_SITE(name) OFW_LUA_SITE("", name, nullptr)

} // namespace

LuaPlus::LuaState* NetworkEventHandler::State() const
{
    // Asked of the hub at each event rather than kept, and it may be null.
    return hub.GetScriptState();
}

void NetworkEventHandler::StoreClub(std::uint32_t avatarId, const ZoneMessages::ClubSummary& club)
{
    // With id 0 an entry stored earlier for this avatar stays as it is; removal goes through
    // RemoveClubOfAvatar.
    if (club.id == 0)
        return;
    ZoneManagement::StringData record;
    record.id = club.id;
    record.name = club.name;
    record.texts = club.texts;
    hub.GetClubCache()[avatarId] = record;
}

void NetworkEventHandler::HandleAgentEntry(std::uint32_t avatarId, const SPM::V3d& position,
                                           const SPM::V3d& direction, std::uint8_t moveFlags,
                                           const MESSAGE::AvatarCharacteristicsMessage& characteristics,
                                           const ZoneMessages::ClubSummary& club,
                                           const ZoneManagement::EquipmentTable& equipment, bool fromSpawnReply)
{
    // The hub's records are filled before the script runs, so a script function that asks for the
    // new avatar's data can find them.
    hub.GetAvatarClient().FillCache(avatarId, characteristics);
    StoreClub(avatarId, club);
    // Filed under the inventory id from the characteristics, not under the avatar id as the club
    // is.
    hub.SetEquipment(characteristics.inventoryId, equipment);
    if (LuaPlus::LuaState* const state = State()) {
        const FlagBits f(moveFlags);
        // The script gets twelve arguments: the id, two vector tables, eight booleans from bit 7
        // down to bit 0, and last whether the entry came from a spawn reply.
        CallLuaFunction(GlobalOf(state, "HandleAgentEntry"), OFW_ZONE_SITE("HandleAgentEntry"), avatarId,
                        LUA::CreateVectorTable(state, position), LUA::CreateVectorTable(state, direction), f.value[0],
                        f.value[1], f.value[2], f.value[3], f.value[4], f.value[5], f.value[6], f.value[7],
                        fromSpawnReply);
    }
    // Outside the state check, so the population is complete even when no script was told.
    hub.GetInstanceSelection().AddInLastInstancePopulationSet(avatarId);
}

void NetworkEventHandler::HandleAgentMove(std::uint32_t avatarId, const SPM::V3d& position,
                                          const SPM::V3d& direction, std::uint8_t moveFlags)
{
    // Returning early loses nothing, since a move changes no record of the hub; the vector tables
    // below need a state.
    LuaPlus::LuaState* const state = State();
    if (!state)
        return;
    const FlagBits f(moveFlags);
    CallLuaFunction(GlobalOf(state, "HandleAgentMove"), OFW_ZONE_SITE("HandleAgentMove"), avatarId,
                    LUA::CreateVectorTable(state, position), LUA::CreateVectorTable(state, direction), f.value[0],
                    f.value[1], f.value[2], f.value[3], f.value[4], f.value[5], f.value[6], f.value[7]);
}

void NetworkEventHandler::HandleAgentEmote(std::uint32_t avatarId, std::uint32_t emoteId, std::uint64_t emoteValue)
{
    // Passed as a double, which is exact up to 2^53: 9007199254740993 would arrive as
    // 9007199254740992.
    CallLuaFunction(GlobalOf(State(), "HandleAgentEmote"), OFW_ZONE_SITE("HandleAgentEmote"), avatarId, emoteId,
                    static_cast<double>(emoteValue));
}

void NetworkEventHandler::HandleAgentExit(std::uint32_t avatarId)
{
    // Both records are dropped before the call, so the script function must not count on the hub
    // still having them.
    hub.RemoveEquipmentFromAvatar(avatarId);
    hub.RemoveClubOfAvatar(avatarId);
    CallLuaFunction(GlobalOf(State(), "HandleAgentExit"), OFW_ZONE_SITE("HandleAgentExit"), avatarId);
}

void NetworkEventHandler::HandleChangeDataEvent(std::uint32_t avatarId, std::uint32_t key, std::uint32_t value)
{
    CallLuaFunction(GlobalOf(State(), "HandleChangeDataEvent"), OFW_ZONE_SITE("HandleChangeDataEvent"), avatarId, key,
                    value);
}

void NetworkEventHandler::HandleChangeStringDataEvent(std::uint32_t avatarId, std::uint32_t key,
                                                      const std::string& value)
{
    CallLuaFunction(GlobalOf(State(), "HandleChangeStringDataEvent"), OFW_ZONE_SITE("HandleChangeStringDataEvent"),
                    avatarId, key, value);
}

void NetworkEventHandler::HandleJoinClubEvent(std::uint32_t avatarId, const ZoneMessages::ClubSummary& club)
{
    // Stored before the state check, so the hub follows the club without scripts too. A club with
    // id 0 is not stored, yet the script is still told of it.
    StoreClub(avatarId, club);
    LuaPlus::LuaState* const state = State();
    if (!state)
        return;
    LuaPlus::LuaObject texts;
    texts.AssignNewTable(state);
    // These are set as C strings, so a text would end at its first zero byte.
    texts.SetString("logo", club.texts.logo.c_str());
    texts.SetString("logoColor", club.texts.logoColor.c_str());
    texts.SetString("pattern", club.texts.pattern.c_str());
    texts.SetString("patternColor", club.texts.patternColor.c_str());
    texts.SetString("shapeColor", club.texts.shapeColor.c_str());
    CallLuaFunction(GlobalOf(state, "HandleJoinClubEvent"), OFW_ZONE_SITE("HandleJoinClubEvent"), avatarId, club.id,
                    club.name, texts);
}

void NetworkEventHandler::HandleLeaveClubEvent(std::uint32_t avatarId, std::uint32_t clubId)
{
    // Removed first: when the script function runs, the hub no longer lists the club for this
    // avatar.
    hub.RemoveClubOfAvatar(avatarId);
    CallLuaFunction(GlobalOf(State(), "HandleLeaveClubEvent"), OFW_ZONE_SITE("HandleLeaveClubEvent"), avatarId,
                    clubId);
}

void NetworkEventHandler::HandleChangeItemEvent(std::uint32_t avatarId, const std::uint32_t& item, bool flag)
{
    CallLuaFunction(GlobalOf(State(), "HandleChangeItemEvent"), OFW_ZONE_SITE("HandleChangeItemEvent"), avatarId,
                    item, flag);
}

void NetworkEventHandler::HandleEnterMachineEvent(std::uint32_t avatarId, const std::string& first,
                                                  const std::string& second)
{
    // The hub's records are not touched when an avatar enters or quits a machine; scripts that
    // need this later must remember it themselves.
    CallLuaFunction(GlobalOf(State(), "HandleEnterMachineEvent"), OFW_ZONE_SITE("HandleEnterMachineEvent"), avatarId,
                    first, second);
}

void NetworkEventHandler::HandleQuitMachineEvent(std::uint32_t avatarId)
{
    CallLuaFunction(GlobalOf(State(), "HandleQuitMachineEvent"), OFW_ZONE_SITE("HandleQuitMachineEvent"), avatarId);
}

void NetworkEventHandler::ShowSpawnError(const char* text)
{
    // Set even if the scripts have no popup function; the later call to close the message is then
    // skipped if its function is missing as well.
    errorShown = true;
    const LuaPlus::LuaObject meridel = FindLuaTable(State(), {"Meridel"});
    // HandleServerDisconnection is not called here but handed to the popup as its second argument.
    // The text is translated for the player, while the log below keeps the untranslated form.
    if (meridel.IsTable() && GetLuaField(meridel, "PopErrorMessage").IsFunction())
        CallLuaField(meridel, OFW_LUA_SITE("Meridel", "PopErrorMessage", nullptr), std::string(gettext(text)),
                     GetLuaField(meridel, "HandleServerDisconnection"));
    SYS_LOG_ERROR(GetLogger(), "NetworkEventHandler", "%s", text);
}

void NetworkEventHandler::HandleError()
{
    // The text is also the key for gettext, so a change here needs the same change in the
    // translation catalogs.
    ShowSpawnError("Server error: answer delay expired");
}

void NetworkEventHandler::HandleSpawnForbidden()
{
    ShowSpawnError("Restricted Zone: Permission Denied");
}

void NetworkEventHandler::HandleSpawnACK(const std::string& instanceCode)
{
    // The hub may have no behavior installed. An installed one hears of the spawn before the
    // message is closed and the instance changes.
    if (SpecificBehavior* const behavior = hub.GetSpecificBehavior())
        behavior->OnSpawnAck(instanceCode);
    if (errorShown) {
        // Closes the message of an earlier failed spawn. Clearing the flag afterwards keeps later
        // acknowledgements from closing a message that is not theirs.
        CallLuaPath(State(), {"Meridel"}, OFW_LUA_SITE("Meridel", "CloseErrorMessageWithoutAction", nullptr));
        errorShown = false;
    }
    SYS_LOG_DEBUG(GetLogger(), "NetworkEventHandler", "HandleSpawnACK");
    hub.GetLocationHandler().ChangeAvatarInstance();
}

void NetworkEventHandler::HandleInstanceFull()
{
    SYS_LOG_DEBUG(GetLogger(), "NetworkEventHandler", "InstanceFull !!!");
    const std::string& target = hub.GetLocationHandler().GetTargetAvatarName();
    // This path leaves errorShown alone, so the message does not by itself make the next
    // acknowledgement close it.
    const LuaPlus::LuaObject meridel = FindLuaTable(State(), {"Meridel"});
    if (!meridel.IsTable() || !GetLuaField(meridel, "PopErrorMessage").IsFunction())
        return;
    const std::string text = FormatWithName("We apologize but %s instance is full. You've just been teleported in the "
                                            "same zone but in another instance",
                                            target);
    // The empty object fills the place where ShowSpawnError passes a function, which keeps the
    // title in third position.
    CallLuaField(meridel, OFW_LUA_SITE("Meridel", "PopErrorMessage", nullptr), text, LuaPlus::LuaObject(),
                 std::string(gettext("Teleport_error_instance_full_popup_title")));
}

void NetworkEventHandler::HandlePlaneReply(std::uint32_t sequence, std::int32_t value)
{
    // This reply goes to a function in the Client.Plane table, not to a global one; if a table on
    // the path is missing, the reply is dropped.
    CallLuaPath(State(), {"Client", "Plane"}, OFW_LUA_SITE("Client.Plane", "HandleReply", nullptr), sequence, value);
}

} // namespace OnlineFramework
#undef OFW_ZONE_SITE
