/*
 * Keeps what the client knows about avatars: a cache of characteristics by avatar id and a set of
 * blocked ids. A characteristics request is recorded under its correlator, and
 * ApplyCharacteristics then spreads the reply to the level element, the selected avatar's zone and
 * the login. The cache is filled separately, through FillCache, and the update methods here change
 * existing entries without creating new ones. Creating an avatar takes two steps joined by a
 * pending correlator, which can be taken once.
 */
#include "library/dev/src/onlineframework/AvatarClient.h"

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "platform/luaplus/LuaDispatch.h"
#include "library/dev/src/onlineframework/LoginClient.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/Symbol.h"

namespace OnlineFramework {

// The base is constructed before requestHandler, so it receives the address of a member that does
// not exist yet and may store it but not call through it. The handler is given the parameter
// because the loginClient member is initialised after it.
AvatarClient::AvatarClient(LoginClient& loginClient_)
    : Avatar::ClientAvatarService(&requestHandler)
    , requestHandler(loginClient_, *this)
    , loginClient(loginClient_)
{
}

AvatarClient::~AvatarClient()
{
    // The base outlives the handler: nothing may reach it any more.
    SetRequestHandler(nullptr);
}

void AvatarClient::Unbind()
{
    // Callbacks go first, so that requests ended by the following steps have no script function
    // left to call.
    requestHandler.ResetLuaCallbacks();
    UnregisterHandlers();
    Detach();
}

bool AvatarClient::IsServiceConnected() const
{
    return GetStreamId() != 0 && GetNetworkInterface() != nullptr;
}

// A first message is copied whole; a later one is merged. On a merge, named attributes absent from
// the message keep their cached values, and so do members not assigned below, such as jailDuration
// and activityStatistics. A new member of the message therefore needs a line here, or it stays at
// its first value.
void AvatarClient::FillCache(std::uint32_t avatarId, const MESSAGE::AvatarCharacteristicsMessage& message)
{
    const auto found = avatarCache.find(avatarId);
    if (found == avatarCache.end()) {
        SYS_LOG_DEBUG(GetLogger(), "AvatarClient", "Inserting new avatar[%u] in cache", avatarId);
        avatarCache.emplace(avatarId, CacheEntry(message));
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), "AvatarClient", "Updateing new avatar[%u] in cache", avatarId);
    CacheEntry& entry = found->second;
    ForEachAttribute(
        message, [&entry](const std::string& name, double value) { entry.SetAttributeValue(name, float(value)); },
        [&entry](const std::string& name, const std::string& text) { entry.SetStringAttributeValue(name, text); });
    entry.level = message.level;
    entry.levelProgression = message.levelProgression;
    entry.titleCode = message.titleCode;
    entry.name = message.name;
    entry.rankingPoints = message.rankingPoints;
    entry.inventoryId = message.inventoryId;
    entry.vehicleId = message.vehicleId;
    entry.defaultArea = message.defaultArea;
    // Without the map the type name cannot be turned into an id, and the entry keeps its earlier
    // type.
    if (const MESSAGE::AvatarBiMap* const bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap())
        entry.avatarType = static_cast<std::int32_t>(bimap->GetAvatarTypeId(message.GetAvatarTypeName()));
    entry.height = message.height;
    entry.weight = message.weight;
    entry.hair = message.hair;
    entry.head = message.head;
    entry.build = message.build;
    entry.numberPairs = message.numberPairs;
    entry.nationality = message.nationality;
    entry.nationalityVisible = message.nationalityVisible;
}

MESSAGE::AvatarCharacteristicsMessage AvatarClient::GetCharacteristics(std::uint32_t avatarId) const
{
    const CacheEntry* const entry = FindEntry(avatarId);
    // The result is a copy of the message part alone: changing it leaves the cache as it was, and
    // the activity statistics are not in it.
    return entry ? MESSAGE::AvatarCharacteristicsMessage(*entry) : MESSAGE::AvatarCharacteristicsMessage();
}

std::string AvatarClient::GetAvatarName(std::uint32_t avatarId) const
{
    const CacheEntry* const entry = FindEntry(avatarId);
    // An empty result can mean an uncached avatar as well as a cached one with no name.
    return entry ? entry->name : std::string();
}

// The pointer leads into a map node: it stays valid while other avatars come and go, and dangles
// once this avatar is uncached or the cache is cleared.
const AvatarClient::CacheEntry* AvatarClient::FindEntry(std::uint32_t avatarId) const
{
    const auto found = avatarCache.find(avatarId);
    return found == avatarCache.end() ? nullptr : &found->second;
}

AvatarClient::CacheEntry& AvatarClient::EntryFor(std::uint32_t avatarId)
{
    // Looking up an absent id inserts it, so IsCached answers true afterwards even though no
    // characteristics have arrived.
    return avatarCache[avatarId];
}

std::uint32_t AvatarClient::GetCurrentInventoryId(std::uint32_t avatarId) const
{
    const CacheEntry* const entry = FindEntry(avatarId);
    return entry ? entry->inventoryId : 0;
}

void AvatarClient::Uncache(std::uint32_t avatarId)
{
    SYS_LOG_DEBUG(GetLogger(), "AvatarClient", "Removing avatar[%u] from cache", avatarId);
    avatarCache.erase(avatarId);
}

void AvatarClient::UncacheAll()
{
    SYS_LOG_DEBUG(GetLogger(), "AvatarClient", "Clear cache");
    avatarCache.clear();
}

void AvatarClient::SetJailDuration(std::uint32_t avatarId, std::uint32_t duration)
{
    const auto found = avatarCache.find(avatarId);
    if (found == avatarCache.end()) {
        SYS_LOG_ERROR(GetLogger(), "AvatarClient", "SetJailDuration: Avatar[%u] not in cache", avatarId);
        return;
    }
    found->second.jailDuration = static_cast<std::int32_t>(duration);
}

AvatarClient::CacheEntry* AvatarClient::FindEntryToUpdate(std::uint32_t avatarId)
{
    const auto found = avatarCache.find(avatarId);
    if (found != avatarCache.end())
        return &found->second;
    SYS_LOG_DEBUG(GetLogger(), "AvatarClient", "Avatar[%u] not found in cache", avatarId);
    return nullptr;
}

void AvatarClient::UpdateHairInCache(std::uint32_t avatarId, const std::string& hair)
{
    if (CacheEntry* const entry = FindEntryToUpdate(avatarId))
        entry->hair = hair;
}

void AvatarClient::UpdateHeadInCache(std::uint32_t avatarId, const std::string& head)
{
    if (CacheEntry* const entry = FindEntryToUpdate(avatarId))
        entry->head = head;
}

void AvatarClient::UpdateNationalityInCache(std::uint32_t avatarId, const std::string& nationality, bool visible)
{
    if (CacheEntry* const entry = FindEntryToUpdate(avatarId)) {
        entry->nationality = nationality;
        entry->nationalityVisible = visible;
    }
}

// True means that the avatar is cached, not that the name was a known one.
bool AvatarClient::UpdateAttributeInCache(std::uint32_t avatarId, const std::string& name, float value)
{
    const auto found = avatarCache.find(avatarId);
    if (found == avatarCache.end())
        return false;
    CacheEntry& entry = found->second;
    // These four names have members of their own and must be written there; stored as ordinary
    // named attributes, they would leave the members stale for code that reads level or vehicleId.
    const std::pair<const char*, std::uint32_t MESSAGE::AvatarCharacteristicsMessage::*> fixed[] = {
        {"GeneralLevel", &MESSAGE::AvatarCharacteristicsMessage::level},
        {"GeneralLevelProgression", &MESSAGE::AvatarCharacteristicsMessage::levelProgression},
        {"GeneralRankingPoints", &MESSAGE::AvatarCharacteristicsMessage::rankingPoints},
        {"CurrentVehicleId", &MESSAGE::AvatarCharacteristicsMessage::vehicleId}};
    for (const auto& [fieldName, field] : fixed) {
        if (name == fieldName) {
            // The fraction is cut off, so 12.9 is stored as 12. Going through a 64-bit integer
            // gives negative values a defined result, which a direct cast from float to unsigned
            // does not.
            entry.*field = static_cast<std::uint32_t>(LuaPlus::TruncateToInt64(value));
            return true;
        }
    }
    entry.SetAttributeValue(name, value);
    return true;
}

bool AvatarClient::UpdateStringAttributeInCache(std::uint32_t avatarId, const std::string& name,
                                                const std::string& text)
{
    const auto found = avatarCache.find(avatarId);
    if (found == avatarCache.end())
        return false;
    found->second.SetStringAttributeValue(name, text);
    return true;
}

void AvatarClient::SetBlockedList(const std::vector<unsigned int>& avatarIds)
{
    SYS_LOG_DEBUG(GetLogger(), "AvatarClient", "Receive list of ignored avatar. Size[%zu]", avatarIds.size());
    // Replaces the whole set: ids blocked earlier but absent from the list are no longer blocked,
    // duplicates collapse, and an empty list clears it.
    blockedAvatars = std::set<std::uint32_t>(avatarIds.begin(), avatarIds.end());
}

void AvatarClient::ResetBlockedList()
{
    SYS_LOG_DEBUG(GetLogger(), "AvatarClient", "ResetBlockedList");
    blockedAvatars.clear();
}

void AvatarClient::BlockAvatar(std::uint32_t avatarId)
{
    SYS_LOG_DEBUG(GetLogger(), "AvatarClient", "Block avatar [%u]", avatarId);
    // Changes the local set alone and sends nothing; blocking an avatar twice has no further
    // effect.
    blockedAvatars.insert(avatarId);
}

void AvatarClient::UnblockAvatar(std::uint32_t avatarId)
{
    SYS_LOG_DEBUG(GetLogger(), "AvatarClient", "Unblock avatar [%u]", avatarId);
    blockedAvatars.erase(avatarId);
}

unsigned int AvatarClient::RequestCharacteristics(std::uint32_t avatarId)
{
    // The qualifier is needed because this method hides the base's method of the same name. The
    // correlator exists once the request is sent, so the record can only follow.
    const unsigned int correlator = ClientAvatarService::RequestCharacteristics(avatarId, avatarCategory);
    requestHandler.RegisterFillAvatar(correlator, avatarId);
    return correlator;
}

unsigned int AvatarClient::StoreCharacteristicValues(std::uint32_t avatarId, const std::map<std::int32_t, float>& values)
{
    const unsigned int correlator = SetCharacteristicValues(avatarId, values);
    const auto found = avatarCache.find(avatarId);
    // The cache takes the new values as soon as the request is sent, without waiting for the
    // answer. For an uncached avatar the values are sent but not kept.
    if (found != avatarCache.end())
        for (const auto& [attribute, value] : values)
            found->second.attributes[static_cast<std::uint32_t>(attribute)] = value;
    return correlator;
}

LSD::Element* AvatarClient::FindAvatarElement(std::uint32_t avatarId) const
{
    const std::string name = "Avatar_" + std::to_string(avatarId);
    // A finder that is set has the last word: its null is returned as it is, with no fallback to
    // the engine. For avatar 42 the name is "Avatar_42".
    if (elementFinder)
        return elementFinder(name);
    // The cast gives null when the current engine is of another type, and the search then ends
    // without an element.
    auto* const engine = dynamic_cast<LSD::GameEngine*>(GAF::GameEngine::GetCurrent());
    LSD::LevelEngine* const levelEngine = engine ? engine->GetLevelEngine() : nullptr;
    return levelEngine ? levelEngine->FindElement(name) : nullptr;
}

void AvatarClient::RefreshZoneIfSelected(std::uint32_t avatarId,
                                         const MESSAGE::AvatarCharacteristicsMessage& message) const
{
    OnlineClient* const hub = OnlineClient::PeekInstance();
    if (hub && avatarId == hub->GetAvatarId())
        hub->RefreshLocalAvatar(message);
}

void AvatarClient::ApplyCharacteristics(std::uint32_t avatarId, const MESSAGE::AvatarCharacteristicsMessage& message)
{
    // An avatar with no element in the level is a normal case: the zone and the login are still
    // served. The login is told last, when element and zone already have the new values.
    if (LSD::Element* const element = FindAvatarElement(avatarId)) {
        ForEachAttribute(
            message,
            [element](const std::string& name, double value) {
                element->SetAttribute(SYS::Symbol::FromString(name), value);
            },
            [element](const std::string& name, const std::string& text) { element->SetStringAttribute(name, text); });
    }
    RefreshZoneIfSelected(avatarId, message);
    loginClient.AvatarCharacteristicsReceived(message.correlator);
}

std::int64_t AvatarClient::GetPendingCreateVehicleId() const
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return static_cast<std::int64_t>((std::uint64_t(pendingCreateVehicleIdHigh) << 32) | pendingCreateVehicleIdLow);
}

bool AvatarClient::TakePendingCreation(unsigned int inventoryCorrelator)
{
    // 0 is refused explicitly because the pending correlator is also 0 when nothing is pending,
    // and the two would otherwise match.
    if (inventoryCorrelator == 0 || inventoryCorrelator != pendingCreateCorrelator)
        return false;
    // Clearing the correlator is what makes a second call with the same value return false. The
    // pending items, vehicle id and message are left in place, so the caller can still read them
    // after taking the creation.
    pendingCreateCorrelator = 0;
    return true;
}

} // namespace OnlineFramework
