#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/avatar/RequestHandler.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/onlineframework/LuaCallback.h"

namespace LuaPlus {
class LuaState;
}

namespace OnlineFramework {

class AvatarClient;
class LoginClient;

// Brings every answer of the avatar service into the avatar cache and into
// the scripts: functions of "Avatar", of "Meridel" sub-tables, or the
// callback a script handed over with its request.
class AvatarRequestHandler : public Avatar::RequestHandler
{
public:
    // The request of one script callback, or of the login flow (nil callback).
    struct CallBackGetInfo
    {
        std::uint32_t avatarId = 0;
        std::int32_t activity = 0;
        std::string text;
        LuaPlus::LuaObject callback;

        bool IsPresent() const { return avatarId != 0; }
    };
    using CallBackMap = std::map<unsigned int, CallBackGetInfo>;

    struct ChangeRequest
    {
        std::uint32_t avatarId = 0;
        std::string text;
    };
    struct NationalityRequest
    {
        std::uint32_t avatarId = 0;
        std::string nationality;
        bool visible = true;
    };

    AvatarRequestHandler(LoginClient& loginClient, AvatarClient& avatarClient);
    ~AvatarRequestHandler() override;

    void RequestError(unsigned int correlator, unsigned int replyCode) override;
    void RequestTimeout(unsigned int correlator) override;
    void ReplyActivity(unsigned int correlator, unsigned int avatarId, int activity) override;
    void ReplyCharacteristics(const MESSAGE::AvatarCharacteristicsMessage& message) override;
    void ReplyActivityStatistics(const MESSAGE::ActivityStatisticsMessage& message) override;
    void ReplyActivitiesStatistics(unsigned int correlator, const MESSAGE::ActivitiesStatisticsMessage& record) override;
    void ReplyCreateAvatar(unsigned int correlator, unsigned int avatarId, unsigned int inventoryId) override;
    void ReplyBlocked(unsigned int correlator, const std::vector<unsigned int>& avatarIds) override;
    void ReplyFriend(unsigned int correlator, const std::vector<unsigned int>& avatarIds) override;
    void ReplyAvatarUpdated(const MESSAGE::AvatarCharacteristicsMessage& message) override;
    void BlockReply(unsigned int correlator, const MESSAGE::BlockReply& reply) override;
    void UnblockReply(unsigned int correlator, const MESSAGE::UnblockReply& reply) override;

    // The table "Avatar" in which the handler finds its functions; the
    // "Meridel" functions are looked up in that table's state.
    void SetLuaTable(const LuaPlus::LuaObject& table);
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }
    void ResetLuaCallbacks();

    // A login-flow characteristics request: no callback.
    void RegisterFillAvatar(unsigned int correlator, std::uint32_t avatarId);
    // The maps keep a record already present under the correlator.
    // Correlator 0 is what an unconnected service gives: never recorded, as
    // no answer can end such a record and the next one would collide.
    void AddFillAvatar(unsigned int correlator, const CallBackGetInfo& info) { Record(fillAvatarCallbacks, correlator, info); }
    void AddGetName(unsigned int correlator, const CallBackGetInfo& info) { Record(getNameCallbacks, correlator, info); }
    void AddRefreshSportData(unsigned int correlator, const CallBackGetInfo& info)
    {
        Record(refreshSportDataCallbacks, correlator, info);
    }
    void AddResetTalentsTree(unsigned int correlator, const CallBackGetInfo& info)
    {
        Record(resetTalentsTreeCallbacks, correlator, info);
    }
    void AddChangeHair(unsigned int correlator, const ChangeRequest& request) { Record(changeHairRequests, correlator, request); }
    void AddChangeHead(unsigned int correlator, const ChangeRequest& request) { Record(changeHeadRequests, correlator, request); }
    void AddChangeNationality(unsigned int correlator, const NationalityRequest& request)
    {
        Record(changeNationalityRequests, correlator, request);
    }
    void AddAddFriend(unsigned int correlator)
    {
        if (correlator != 0)
            addFriendCorrelators.insert(correlator);
    }

    // The avatar-service correlator of the creation message that the
    // inventory reply sent (0 when none went out).
    void SetCreateAvatarCorrelator(unsigned int correlator) { createAvatarCorrelator = correlator; }
    unsigned int GetCreateAvatarCorrelator() const { return createAvatarCorrelator; }
    void SetDeleteAvatarCorrelator(unsigned int correlator) { deleteAvatarCorrelator = correlator; }
    unsigned int GetDeleteAvatarCorrelator() const { return deleteAvatarCorrelator; }

    // How many requests still wait, all maps together (tests, fuzzing).
    std::size_t CountPendingRecords() const;

    // A function of "Avatar" when that table is set and the field is one.
    template <class... A>
    void CallVoidLuaFunc(const char* name, const A&... args);

private:
    template <class Map, class Value>
    static void Record(Map& map, unsigned int correlator, const Value& value)
    {
        if (correlator != 0)
            map.emplace(correlator, value);
    }
    struct ChangeKind
    {
        const char* what;
        const char* errorFunction;
        const char* replyFunction;
        void (AvatarClient::*update)(std::uint32_t avatarId, const std::string& text);
    };
    bool ProcessChange(std::map<unsigned int, ChangeRequest>& requests, const ChangeKind& kind, unsigned int correlator,
                       unsigned int code);
    bool ProcessChangeHair(unsigned int correlator, unsigned int code);
    bool ProcessChangeHead(unsigned int correlator, unsigned int code);
    bool ProcessChangeNationality(unsigned int correlator, unsigned int code);
    void UseCallBackGetInfo(const CallBackGetInfo& info, const std::string& name, unsigned int code);
    void UseCallBackGetInfo(const CallBackGetInfo& info, unsigned int code);
    // A present record taken out of the map; an empty one otherwise.
    static CallBackGetInfo Take(CallBackMap& map, unsigned int correlator);
    LuaPlus::LuaObject IdTable(const std::vector<unsigned int>& ids) const;

    LuaPlus::LuaObject luaTable;
    LuaPlus::LuaState* scriptState = nullptr;
    AvatarClient& avatarClient;
    LoginClient& loginClient;
    unsigned int createAvatarCorrelator = 0;
    unsigned int deleteAvatarCorrelator = 0;
    std::set<unsigned int> addFriendCorrelators;
    std::map<unsigned int, ChangeRequest> changeHairRequests;
    std::map<unsigned int, ChangeRequest> changeHeadRequests;
    std::map<unsigned int, NationalityRequest> changeNationalityRequests;
    CallBackMap getNameCallbacks;
    CallBackMap refreshSportDataCallbacks;
    CallBackMap resetTalentsTreeCallbacks;
    CallBackMap fillAvatarCallbacks;
};

template <class... A>
void AvatarRequestHandler::CallVoidLuaFunc(const char* name, const A&... args)
{
    const std::string label = std::string("Failed calling LUA function ") + name;
    CallLuaField(luaTable, LuaCallSite{"Client.Avatar", name, label.c_str(), __FILE__, __LINE__}, args...);
}

} // namespace OnlineFramework
