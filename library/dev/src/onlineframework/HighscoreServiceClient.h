/*
 * Gives scripts a callback-style face over the typed high score client. The LUA methods take plain
 * script values and start the request; the On methods run later, from the lambdas made there, and
 * shape the reply.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/javanet/highscoreservice/HighScoreServiceClient.h"
#include "library/dev/src/onlineframework/CallbackBackEndClient.h"

namespace OnlineFramework {

// "HighscoreService" in "Client": each method takes the function that gets
// the answer; errors and time-outs reach no script.
class HighscoreServiceClient : public CallbackBackEndClient<JavaNET::HighScoreService::HighScoreServiceClient>
{
public:
    explicit HighscoreServiceClient(const char* tableName = "HighscoreService") : CallbackBackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);

    void GetPersonalAndGameHighscoresLUA(std::uint32_t first, std::uint32_t second, std::string third,
                                         std::string fourth, LuaPlus::LuaObject answer);
    void GetBestAvatarNamesLUA(std::uint32_t first, std::string second, std::string third, LuaPlus::LuaObject answer);

    // `answer` is the function given to the LUA call that began the request, so replies to
    // overlapping calls each reach their own function.
    void OnPersonalAndGameHighscores(const std::vector<std::int32_t>& scores, const LuaPlus::LuaObject& answer);
    void OnBestAvatarNames(const std::vector<std::string>& names, const LuaPlus::LuaObject& answer);
};

} // namespace OnlineFramework
