/*
 * Each query starts an asynchronous call and hands three lambdas to the quest client: one for
 * rewards, one for an error and one for a timeout. All of them end in OnQuestRewards or
 * OnQuestError, which turn the answer into Lua values and go through CallScriptGlobal to reach the
 * script. The two queries differ in the key the script gets back and in how a reward's type is
 * written. The lambdas hold a bare this, so they must not run once the OnlineClient is gone.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/javanet/questservice/UnifiedRewardType.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/GameServerLuaConverters.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

// Quest reward queries through the callback quest client; the answers reach
// the script globals "OnGetQuestRewards", "OnRewards" and their error twins.
namespace OnlineFramework {
namespace {

// A timeout has no handler of its own in the scripts: it arrives as an error with these three
// values, so a script knows it by 42, 42 and this text.
const char* const kJavaTimeout = "Java Timeout";
constexpr int kTimeoutCategory = 42;
constexpr int kTimeoutCode = 42;

// Runs `call` with the global when it is a function of the state at this
// moment; without a state (the module's was released) the event is dropped.
// A script error is reported and goes no further.
template <class Call>
void CallScriptGlobal(LuaPlus::LuaState* state, const char* global, Call&& call)
{
    if (!state) {
        SYS_LOG_DEBUG(GetLogger(), "OnlineClient", "%s dropped: no script state", global);
        return;
    }
    try {
        const LuaPlus::LuaObject function = state->GetGlobal(global);
        // A global that is nil or of another type is skipped without a log line, so a script may
        // leave out handlers it does not need.
        if (function.IsFunction())
            call(function);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

} // namespace

unsigned int OnlineClient::GetQuestRewardsForAvatar(std::int32_t first, std::int32_t second)
{
    // The number is fixed before the call so that the lambdas can copy it; the script matches it
    // with the first argument of its handler.
    const std::uint32_t request = ++questRequestCounter;
    // The two numbers change places here: a call with (5, 9) asks the service for (9, 5).
    questClient.GetQuestRewardsForAvatar(
        second, first,
        [this, request](const std::vector<JavaNET::QuestService::UnifiedReward>& rewards) {
            OnQuestRewards("OnGetQuestRewards", request, rewards, false);
        },
        [this, request](int category, int code, const std::string& message) {
            OnQuestError("OnGetQuestRewardsError", request, category, code, message);
        },
        [this, request] { OnQuestError("OnGetQuestRewardsError", request, kTimeoutCategory, kTimeoutCode, kJavaTimeout); });
    return request;
}

void OnlineClient::ValidateQuest(std::int32_t questId)
{
    // The quest id itself is the key, so two validations of one quest look alike to the script.
    // The handler gets it unsigned: -1 arrives as 4294967295.
    const std::uint32_t key = static_cast<std::uint32_t>(questId);
    questClient.ValidateQuest(
        static_cast<std::int32_t>(avatarId), questId,
        [this, key](const std::vector<JavaNET::QuestService::UnifiedReward>& rewards) {
            OnQuestRewards("OnRewards", key, rewards, true);
        },
        [this, key](int category, int code, const std::string& message) {
            OnQuestError("OnRewardsError", key, category, code, message);
        },
        [this, key] { OnQuestError("OnRewardsError", key, kTimeoutCategory, kTimeoutCode, kJavaTimeout); });
}

void OnlineClient::OnQuestRewards(const char* global, std::uint32_t key,
                                  const std::vector<JavaNET::QuestService::UnifiedReward>& rewards, bool validated)
{
    CallScriptGlobal(scriptState, global, [&](const LuaPlus::LuaObject& function) {
        LuaPlus::LuaObject table;
        // CallScriptGlobal has already checked scriptState when this body runs, so it is not null
        // here.
        table.AssignNewTable(scriptState, static_cast<int>(rewards.size()));
        int index = 1;
        for (const JavaNET::QuestService::UnifiedReward& reward : rewards) {
            LuaPlus::LuaObject entry = table.CreateTable(index++);
            entry.SetString("Icon", reward.Icon.c_str(), static_cast<int>(reward.Icon.size()));
            entry.SetNumber("Quantity", reward.Quantity);
            // Plain queries give Type as a number, validated ones as a name. A type without a name
            // leaves the field nil.
            if (!validated) {
                entry.SetNumber("Type", static_cast<double>(static_cast<std::int32_t>(reward.Type)));
            } else if (const char* const name = JavaNET::QuestService::UnifiedRewardTypeToString(reward.Type)) {
                entry.SetString("Type", name);
            }
            entry.SetString("TranslationKey", reward.TranslationKey.c_str(),
                            static_cast<int>(reward.TranslationKey.size()));
            if (validated)
                ExperienceDetailsToLua(entry, reward);
        }
        const LuaPlus::LuaFunction<void> call(function);
        call(key, table);
    });
}

void OnlineClient::OnQuestError(const char* global, std::uint32_t key, int category, int code,
                                const std::string& message)
{
    CallScriptGlobal(scriptState, global, [&](const LuaPlus::LuaObject& function) {
        const LuaPlus::LuaFunction<void> call(function);
        call(key, category, code, message);
    });
}

} // namespace OnlineFramework
