#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/javanet/questservice/QuestServiceClient.h"
#include "library/dev/src/onlineframework/CallbackBackEndClient.h"

namespace OnlineFramework {

// "Quest" in "Client": marks the avatar's active quest and finds the quest
// of a quest pool. The hub sends its own quest calls through the same object,
// past the request counter and the table.
class QuestClient : public NamedCallbackClient<JavaNET::QuestService::QuestServiceClient>
{
public:
    explicit QuestClient(const char* tableName = "Quest") : NamedCallbackClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);

    std::uint32_t MarkAsActiveLUA(std::int32_t first, std::int32_t second);
    std::uint32_t UnmarkActiveLUA(std::int32_t first, std::int32_t second);
    std::uint32_t GetQuestIdFromQuestPoolIdLUA(std::int32_t first, std::int32_t second);

    void OnMarkAsActive(std::uint32_t requestId);
    void OnUnmarkActive(std::uint32_t requestId);
    void OnGetQuestIdFromQuestPoolId(std::uint32_t requestId, std::int32_t questId);
};

} // namespace OnlineFramework
