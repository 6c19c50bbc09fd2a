#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/avatar/ClientAvatarService.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/msg/AvatarCreateMessage.h"
#include "library/dev/src/onlineframework/AvatarRequestHandler.h"

namespace LSD {
class Element;
}

namespace LuaPlus {
class LuaState;
}

namespace OnlineFramework {

class LoginClient;

// The client's view of every avatar it has heard of: the characteristics
// cache, the blocked set, the avatar creation in progress and the Lua table
// "Avatar". Loop thread only.
class AvatarClient : public Avatar::ClientAvatarService, public virtual LuaPlus::Bound
{
public:
    using ActivityStatistics = std::map<std::int32_t, MESSAGE::ActivityStatisticsMessage>;
    struct CacheEntry : MESSAGE::AvatarCharacteristicsMessage
    {
        CacheEntry() = default;
        explicit CacheEntry(const MESSAGE::AvatarCharacteristicsMessage& message)
            : MESSAGE::AvatarCharacteristicsMessage(message)
        {
        }
        ActivityStatistics activityStatistics;
    };
    using NumericVisitor = std::function<void(const std::string& name, double value)>;
    using StringVisitor = std::function<void(const std::string& name, const std::string& text)>;
    // The element showing an avatar in the running level; null when none.
    using ElementFinder = std::function<LSD::Element*(const std::string& name)>;

    explicit AvatarClient(LoginClient& loginClient);
    ~AvatarClient() override;

    // The hub's destruction: handlers removed, pending requests ended
    // without reaching scripts.
    void Unbind();
    void SetAvatarCategory(const std::string& category) { avatarCategory = category; }
    const std::string& GetAvatarCategory() const { return avatarCategory; }
    AvatarRequestHandler& GetAvatarRequestHandler() { return requestHandler; }

    // The cache.
    void FillCache(std::uint32_t avatarId, const MESSAGE::AvatarCharacteristicsMessage& message);
    // A newly constructed message when the avatar is not cached.
    MESSAGE::AvatarCharacteristicsMessage GetCharacteristics(std::uint32_t avatarId) const;
    std::string GetAvatarName(std::uint32_t avatarId) const;
    bool IsCached(std::uint32_t avatarId) const { return avatarCache.count(avatarId) != 0; }
    const CacheEntry* FindEntry(std::uint32_t avatarId) const;
    // The entry, inserted newly constructed when absent.
    CacheEntry& EntryFor(std::uint32_t avatarId);
    // 0 when the avatar is not cached.
    std::uint32_t GetCurrentInventoryId(std::uint32_t avatarId) const;
    void Uncache(std::uint32_t avatarId);
    void UncacheAll();
    void SetJailDuration(std::uint32_t avatarId, std::uint32_t duration);
    void UpdateHairInCache(std::uint32_t avatarId, const std::string& hair);
    void UpdateHeadInCache(std::uint32_t avatarId, const std::string& head);
    void UpdateNationalityInCache(std::uint32_t avatarId, const std::string& nationality, bool visible);
    bool UpdateAttributeInCache(std::uint32_t avatarId, const std::string& name, float value);
    bool UpdateStringAttributeInCache(std::uint32_t avatarId, const std::string& name, const std::string& text);

    // The blocked set.
    void SetBlockedList(const std::vector<unsigned int>& avatarIds);
    void ResetBlockedList();
    void BlockAvatar(std::uint32_t avatarId);
    void UnblockAvatar(std::uint32_t avatarId);
    bool IsAvatarBlocked(std::uint32_t avatarId) const { return blockedAvatars.count(avatarId) != 0; }
    const std::set<std::uint32_t>& GetBlockedAvatars() const { return blockedAvatars; }

    // A login-flow request: recorded without callback.
    unsigned int RequestCharacteristics(std::uint32_t avatarId);
    // A characteristics reply into the level element, the zone and the login.
    void ApplyCharacteristics(std::uint32_t avatarId, const MESSAGE::AvatarCharacteristicsMessage& message);
    unsigned int StoreCharacteristicValues(std::uint32_t avatarId, const std::map<std::int32_t, float>& values);
    void ResetLuaCallbacks() { requestHandler.ResetLuaCallbacks(); }
    // Null: the running game engine's level engine.
    void SetElementFinder(ElementFinder finder) { elementFinder = std::move(finder); }
    // "Avatar_" and the id in the current level; null when absent.
    LSD::Element* FindAvatarElement(std::uint32_t avatarId) const;

    // The named attributes of a message, numeric ones first.
    static void ForEachAttribute(const MESSAGE::AvatarCharacteristicsMessage& message, const NumericVisitor& numeric,
                                 const StringVisitor& text);
    // Pushes the characteristics table, then the entry's name.
    static void FillAvatarCharacteristics(const CacheEntry& entry, LuaPlus::LuaState* state);
    // Eight characters a byte, bit 0 first: the inverse of PackTreeState.
    static std::string UnpackTreeState(const std::vector<std::uint8_t>& bytes);

    // The creation in progress, read by the inventory reply that completes
    // it (the correlator is the inventory request's that CreateAvatar
    // returned; 0 before the first creation).
    unsigned int GetPendingCreateCorrelator() const { return pendingCreateCorrelator; }
    const std::vector<std::int32_t>& GetPendingCreateItems() const { return pendingCreateItems; }
    std::int64_t GetPendingCreateVehicleId() const;
    const MESSAGE::AvatarCreateMessage& GetPendingCreateMessage() const { return pendingCreateMessage; }
    // True once, for the latest creation's correlator only: a repeated
    // reply, or one of a replaced creation, must not create a second avatar.
    bool TakePendingCreation(unsigned int inventoryCorrelator);

    // "Avatar": the base's "Learn" first, then the client's methods.
    void RegisterLuaMethods(LuaPlus::LuaObject& clientTable) override;

private:
    bool IsServiceConnected() const;
    // Null, with the log line of the cache updates, when not cached.
    CacheEntry* FindEntryToUpdate(std::uint32_t avatarId);
    // A local edit of a cached avatar, then the zone when it is the selected
    // one; false when not cached.
    template <class Edit>
    bool EditForZone(std::uint32_t avatarId, const Edit& edit);
    void RefreshZoneIfSelected(std::uint32_t avatarId, const MESSAGE::AvatarCharacteristicsMessage& message) const;

    // Lua methods, colon syntax (argument 1 is the table).
    int GetFriendListLUA(lua_State* L);
    int GetBlockedListLUA(lua_State* L);
    int BlockLUA(lua_State* L);
    int UnblockLUA(lua_State* L);
    int AddFriendLUA(lua_State* L);
    int RefreshSportDataLUA(lua_State* L);
    int GetActivitiesStatisticsLUA(lua_State* L);
    int UpdateTalentsTreeLUA(lua_State* L);
    int ResetTalentsTreeLUA(lua_State* L);
    int UpdateAttributeInCacheLUA(lua_State* L);
    int UpdateStringAttributeInCacheLUA(lua_State* L);
    int SetActivityLUA(lua_State* L);
    int SetOfflineLUA(lua_State* L);
    int GetActivityLUA(lua_State* L);
    int SubscribeActivityLUA(lua_State* L);
    int UnsubscribeActivityLUA(lua_State* L);
    int EnableLUA(lua_State* L);
    int DisableLUA(lua_State* L);
    int GetAvatarInfosLUA(lua_State* L);
    int CreateAvatarLUA(lua_State* L);
    int ChangeLookLUA(lua_State* L);
    struct ChangePart
    {
        unsigned int (ClientAvatarService::*send)(const std::string& text);
        void (AvatarRequestHandler::*record)(unsigned int correlator,
                                             const AvatarRequestHandler::ChangeRequest& request);
    };
    int ChangePartLUA(lua_State* L, const ChangePart& part);
    int ChangeHairLUA(lua_State* L);
    int ChangeHeadLUA(lua_State* L);
    int ChangeNationalityLUA(lua_State* L);
    int GetAvatarNameByIdLUA(lua_State* L);
    int GetAvatarNameLUA(lua_State* L);
    int FillAvatarLUA(lua_State* L);
    int IsCachedLUA(lua_State* L);
    int UncacheLUA(lua_State* L);
    int SetJailDurationLUA(lua_State* L);
    int DeleteAvatarLUA(lua_State* L);
    int SetTitleLUA(lua_State* L);
    int SetNationalityLUA(lua_State* L);
    int SetNationalityVisibilityLUA(lua_State* L);
    int IsAvatarBlockedLUA(lua_State* L);
    // Dot syntax.
    static int StringAttributeToNumberLUA(lua_State* L);
    static int NumberToStringAttributeLUA(lua_State* L);

    std::map<std::uint32_t, CacheEntry> avatarCache;
    AvatarRequestHandler requestHandler;
    LoginClient& loginClient;
    std::vector<std::int32_t> pendingCreateItems;
    std::uint32_t pendingCreateVehicleIdLow = 0;
    std::uint32_t pendingCreateVehicleIdHigh = 0;
    MESSAGE::AvatarCreateMessage pendingCreateMessage;
    unsigned int pendingCreateCorrelator = 0;
    std::string avatarCategory;
    std::set<std::uint32_t> blockedAvatars;
    ElementFinder elementFinder;
};

} // namespace OnlineFramework
