#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "javanet/AchievementService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// The achievement service's answers go to functions of the "Achievement"
// table; the answers of the two counted events are ignored.
class AchievementServiceResponseHandler : public JavaNET::AchievementService::AchievementServiceResponseHandler,
                                          public TableCallbacks
{
public:
    void GetAchievementDatasForFXByAvatar(
        unsigned int correlator, const std::vector<JavaNET::AchievementService::AchievementForFX>& result) override;
    void GetTranslatedTitleByAvatar(unsigned int correlator, const std::string& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using AchievementServiceClientHandlerContainer = BackEndClientHandlerContainer<AchievementServiceResponseHandler>;

// "Achievement" in "Client": achievement display data, titles, and the
// emote and NPC events that count towards achievements.
class AchievementServiceClient
    : public BackEndClient<JavaNET::AchievementService::AchievementService,
                           JavaNET::AchievementService::AchievementServiceResponseHandler,
                           AchievementServiceResponseHandler>
{
public:
    explicit AchievementServiceClient(const char* tableName = "Achievement") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);

    int GetAchievementDatasForFXByAvatarLUA(lua_State* L);
    // Numbers count by their low 32 bits.
    unsigned int GetTranslatedTitleByAvatarLUA(std::int64_t avatarId, std::string first, std::string second);
    unsigned int PlayEmoteLUA(std::int64_t avatarId, std::int64_t emote);
    // The flag is 1 for the text "F" alone.
    unsigned int TalkToNPCLUA(std::int64_t avatarId, std::int64_t npcId, std::string kind);
};

} // namespace OnlineFramework
