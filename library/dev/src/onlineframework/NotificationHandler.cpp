/*
 * Forwards events of the notification service to Lua scripts. An event finds its global function
 * by name through the hub's script state; plain values are passed directly, while lists and keyed
 * texts are first copied into a fresh table, and only once the global is known to be a function.
 * Nothing is cached between events: hub, state and function are looked up anew, so an event that
 * comes before the scripts are registered or after they are released finds no state. The black
 * list and a game master's summon also change the hub's chat and location handlers.
 */
#include "library/dev/src/onlineframework/NotificationHandler.h"

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/zonemanagement/Avatar.h"

namespace OnlineFramework {

namespace {

const char* const kNotificationSource = "NotificationHandler";

OnlineClient* NotificationHub()
{
    return OnlineClient::PeekInstance();
}

LuaPlus::LuaState* NotificationScripts()
{
    OnlineClient* const hub = NotificationHub();
    return hub ? hub->GetScriptState() : nullptr;
}

// The global when it is a function; nil otherwise.
LuaPlus::LuaObject NotificationFunction(const char* name)
{
    // Gives back whatever the global holds, or a default object without a script state; handlers
    // that build a table therefore test IsFunction themselves.
    LuaPlus::LuaState* const state = NotificationScripts();
    return state ? state->GetGlobal(name) : LuaPlus::LuaObject();
}

// For events made of plain values. The function is looked up at the moment of the call, so a
// script that redefines the global is heard from the next event on.
template <class... A>
void CallNotification(const char* name, const LuaCallSite& site, const A&... args)
{
    CallLuaFunction(NotificationFunction(name), site, args...);
}

// The global's name is written twice in a handler, for the look-up and for the call site, so a
// rename has to change both.
#define OFW_NOTIFICATION_SITE(name) OFW_LUA_SITE("", name, nullptr)

LuaPlus::LuaObject NewTable()
{
    // Stays a default object without a script state; the handlers below come here only after their
    // function was found, which already needs a state.
    LuaPlus::LuaObject table;
    if (LuaPlus::LuaState* const state = NotificationScripts())
        table.AssignNewTable(state);
    return table;
}

void SetText(LuaPlus::LuaObject& table, const std::string& key, const std::string& value)
{
    table.SetString(key.c_str(), value.c_str(), static_cast<int>(value.size()));
}

bool IsOwnAvatar(std::uint32_t avatarId)
{
    OnlineClient* const hub = NotificationHub();
    // Compares with the hub's own avatar id, not with the zone avatar that HandleTeleport uses;
    // without a hub the answer is false.
    return hub && hub->GetAvatarId() == avatarId;
}

} // namespace

void NotificationHandler::HandleNotification(const Notify::Common::Notification& n)
{
    CallNotification("NotificationHandleNotification", OFW_NOTIFICATION_SITE("NotificationHandleNotification"),
                     static_cast<double>(n.id), static_cast<double>(n.senderId), static_cast<double>(n.value),
                     n.senderName);
}

void NotificationHandler::HandleNotificationList(const Notify::Common::NotificationList& list)
{
    const LuaPlus::LuaObject function = NotificationFunction("NotificationHandleNotificationList");
    if (!function.IsFunction())
        return;
    LuaPlus::LuaObject table = NewTable();
    // Keys start at 0 here, unlike in HandleWorldRecord: three entries land at 0, 1 and 2, and a
    // script loop has to begin at 0.
    int key = 0;
    for (const Notify::Common::NotificationEntry& entry : list.entries) {
        LuaPlus::LuaObject item = table.CreateTable(key++);
        item.SetNumber("senderId", entry.senderId);
        SetText(item, "senderName", entry.senderName);
        item.SetNumber("id", entry.id);
    }
    CallLuaFunction(function, OFW_NOTIFICATION_SITE("NotificationHandleNotificationList"),
                    static_cast<double>(list.value), table);
}

void NotificationHandler::HandleError(const Notify::Common::Error& error)
{
    CallNotification("NotificationHandleError", OFW_NOTIFICATION_SITE("NotificationHandleError"),
                     static_cast<double>(error.correlator), static_cast<double>(error.code));
}

void NotificationHandler::HandleTimeout(unsigned int correlator)
{
    // A double holds any 32-bit unsigned value exactly, so even 4294967295 reaches the script
    // unchanged.
    CallNotification("NotificationHandleTimeout", OFW_NOTIFICATION_SITE("NotificationHandleTimeout"),
                     static_cast<double>(correlator));
}

void NotificationHandler::HandleAnswer(const Notify::Common::Answer& answer)
{
    CallNotification("NotificationHandleAnswer", OFW_NOTIFICATION_SITE("NotificationHandleAnswer"),
                     static_cast<double>(answer.answer), static_cast<double>(answer.questionId));
}

void NotificationHandler::HandleTeleport(unsigned int gameMasterId, const std::string& gameMasterName)
{
    OnlineClient* const hub = NotificationHub();
    // Without a hub or a zone avatar, as during loading, the summon is logged and dropped before
    // the location handler or the scripts hear of it.
    ZoneManagement::Avatar* const avatar = hub ? hub->GetZoneClient().GetAvatar() : nullptr;
    if (!avatar) {
        SYS_LOG_ERROR(GetLogger(), kNotificationSource, "GM[%u,%s] Try to summon you during loading time",
                      gameMasterId, gameMasterName.c_str());
        return;
    }
    LocationClientHandler& location = hub->GetLocationHandler();
    location.SetSummon(true);
    SYS_LOG_INFO(GetLogger(), kNotificationSource, "AvatarId %u asked something about %u", avatar->GetAvatarId(),
                 gameMasterId);
    // The script is told before the target is recorded and before the checks below, so it also
    // hears of a summon that starts no teleport.
    CallNotification("HandleGMTeleport", OFW_NOTIFICATION_SITE("HandleGMTeleport"),
                     static_cast<double>(gameMasterId), gameMasterName);
    if (gameMasterId == avatar->GetAvatarId()) {
        SYS_LOG_ERROR(GetLogger(), kNotificationSource, "GM Avatar %u wants to teleport to himself ?!!!!",
                      gameMasterId);
        return;
    }
    // An id of 0 names nobody to locate, and a teleport already pending keeps its target: a second
    // summon then leaves name and id as they are.
    if (gameMasterId == 0 || location.IsTeleportationPending())
        return;
    location.SetTargetAvatarName(gameMasterName);
    // The business log names the game master, not the last target.
    location.SetTargetAvatarId(gameMasterId);
    // Name, id and flags are in place before the location request goes out, so its answer finds
    // them set.
    location.SetPending(true);
    location.SetDirect(true);
    location.GetClient().GetAvatarLocation(avatar->GetAvatarId(), gameMasterId);
}

void NotificationHandler::HandleBlackList(unsigned int, const std::set<std::uint32_t>& avatarIds)
{
    if (OnlineClient* const hub = NotificationHub())
        hub->GetChatHandler().SetBlackList(avatarIds);
}

void NotificationHandler::HandleAddAvatarInBlackList(unsigned int avatarId)
{
    // The list is updated for whichever avatar is named; the script is told only when it is the
    // hub's own, and after the change, so it sees the new list.
    if (OnlineClient* const hub = NotificationHub())
        hub->GetChatHandler().AddToBlackList(avatarId);
    if (IsOwnAvatar(avatarId))
        CallNotification("NotificationYouHaveBeenBlackListed",
                         OFW_NOTIFICATION_SITE("NotificationYouHaveBeenBlackListed"));
}

void NotificationHandler::HandleRemoveAvatarFromBlackList(unsigned int avatarId)
{
    if (OnlineClient* const hub = NotificationHub())
        hub->GetChatHandler().RemoveFromBlackList(avatarId);
    if (IsOwnAvatar(avatarId))
        CallNotification("NotificationYouAreNoMoreBlackListed",
                         OFW_NOTIFICATION_SITE("NotificationYouAreNoMoreBlackListed"));
}

void NotificationHandler::HandleBannerEvent(const Notify::Common::BannerEvent& banner)
{
    const LuaPlus::LuaObject function = NotificationFunction("NotificationBannerEvent");
    if (!function.IsFunction())
        return;
    LuaPlus::LuaObject table = NewTable();
    table.SetNumber("id", banner.id);
    table.SetNumber("iterations", banner.iterations);
    table.SetNumber("frequencyInMn", banner.frequencyInMn);
    table.SetNumber("priority", banner.priority);
    table.SetNumber("color", banner.color);
    // The texts share the table with the fixed fields and are set last, so a text keyed "id" would
    // replace the banner's number.
    for (const auto& [key, text] : banner.texts)
        SetText(table, key, text);
    CallLuaFunction(function, OFW_NOTIFICATION_SITE("NotificationBannerEvent"), table);
}

void NotificationHandler::HandleBannerList(unsigned int, const std::vector<Notify::Common::BannerEvent>& banners)
{
    // One script call per banner, in list order; an empty list calls nothing, so scripts are not
    // told that there are no banners.
    for (const Notify::Common::BannerEvent& banner : banners)
        HandleBannerEvent(banner);
}

void NotificationHandler::HandlePopUpEvent(const Notify::Common::PopUp& texts)
{
    const LuaPlus::LuaObject function = NotificationFunction("NotificationPopUpEvent");
    if (!function.IsFunction())
        return;
    LuaPlus::LuaObject table = NewTable();
    // Only the texts go in; with none the script is still called, with an empty table.
    for (const auto& [key, text] : texts)
        SetText(table, key, text);
    CallLuaFunction(function, OFW_NOTIFICATION_SITE("NotificationPopUpEvent"), table);
}

void NotificationHandler::HandleRemoveBanner(unsigned int& bannerId)
{
    CallNotification("NotificationRemoveBanner", OFW_NOTIFICATION_SITE("NotificationRemoveBanner"),
                     static_cast<double>(bannerId));
}

void NotificationHandler::HandleGetAvatarId(unsigned int correlator, const Notify::Common::AvatarIdentity& identity)
{
    CallNotification("NotificationGetAvatarId", OFW_NOTIFICATION_SITE("NotificationGetAvatarId"),
                     static_cast<double>(correlator), static_cast<double>(identity.avatarId), identity.name);
}

void NotificationHandler::HandleWorldRecord(const Notify::Common::WorldRecord& record)
{
    const LuaPlus::LuaObject function = NotificationFunction("NotificationWorldRecord");
    if (!function.IsFunction())
        return;
    LuaPlus::LuaObject texts = NewTable();
    // Keys start at 1 and follow the container's order; only the second half of each entry is
    // passed, so two entries give texts[1] and texts[2].
    int key = 1;
    for (const auto& entry : record.entries)
        texts.SetString(key++, entry.second.c_str(), static_cast<int>(entry.second.size()));
    CallLuaFunction(function, OFW_NOTIFICATION_SITE("NotificationWorldRecord"), record.name1,
                    static_cast<double>(record.value1), static_cast<double>(record.value2), record.name2, record.name3,
                    static_cast<double>(record.value3), texts);
}

void NotificationHandler::HandleBuff(const Notify::Common::Buff& buff)
{
    const LuaPlus::LuaObject function = NotificationFunction("NotificationBuff");
    if (!function.IsFunction())
        return;
    LuaPlus::LuaObject table = NewTable();
    // Lua keys are case-sensitive: this is "AvatarId" where the health table has "avatarId".
    table.SetInteger("AvatarId", buff.AvatarId);
    table.SetInteger("BuffOrigin", buff.BuffOrigin);
    SetText(table, "GoodTypeCode", buff.GoodTypeCode);
    table.SetInteger("XpBuffActivityId", buff.XpBuffActivityId);
    table.SetInteger("XpPercentageGain", buff.XpPercentageGain);
    table.SetInteger("GoldBuffActivityId", buff.GoldBuffActivityId);
    table.SetInteger("GoldPercentageGain", buff.GoldPercentageGain);
    table.SetInteger("CharacsBuffActivityId", buff.CharacsBuffActivityId);
    table.SetInteger("CharacsPercentageGain", buff.CharacsPercentageGain);
    table.SetInteger("DurationLeft", buff.DurationLeft);
    CallLuaFunction(function, OFW_NOTIFICATION_SITE("NotificationBuff"), table);
}

void NotificationHandler::HandleHealthUpdate(const Notify::Common::HealthUpdate& update)
{
    const LuaPlus::LuaObject function = NotificationFunction("NotificationHealthUpdate");
    if (!function.IsFunction())
        return;
    LuaPlus::LuaObject table = NewTable();
    table.SetInteger("avatarId", static_cast<std::int32_t>(update.avatarId));
    // Only the low 32 bits of the date reach the scripts.
    table.SetInteger("date", static_cast<std::int32_t>(static_cast<std::uint32_t>(update.date)));
    table.SetInteger("currentHealth", static_cast<std::int32_t>(update.currentHealth));
    table.SetInteger("currentHealthState", static_cast<std::int32_t>(update.currentHealthState));
    table.SetInteger("maximumHealth", static_cast<std::int32_t>(update.maximumHealth));
    table.SetNumber("currentMalus", update.currentMalus);
    table.SetNumber("regenerationPointsPerSecond", update.regenerationPointsPerSecond);
    CallLuaFunction(function, OFW_NOTIFICATION_SITE("NotificationHealthUpdate"), table);
}

void NotificationHandler::HandleContentActivated(const Notify::Common::ContentActivatedEvent& event)
{
    SYS_LOG_INFO(GetLogger(), kNotificationSource, "HandleContentActivated code[%s] activated[%d] behavior[%s]",
                 event.code.c_str(), event.activated ? 1 : 0, event.behavior.c_str());
}

#undef OFW_NOTIFICATION_SITE

} // namespace OnlineFramework
