/*
 * Turns two high score requests into script calls with a callback. RegisterLua puts both methods
 * into a client table; a script call then starts a back-end request whose lambda holds the
 * script's function. When the reply arrives, the matching On method packs it into a fresh Lua
 * table and passes that to the function. The error and time-out callbacks are left empty, so a
 * script waiting for its answer must cope with none coming.
 */
#include "library/dev/src/onlineframework/HighscoreServiceClient.h"

#include <algorithm>

namespace OnlineFramework {

void HighscoreServiceClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectDirect("GetPersonalAndGameHighscores", this,
                               &HighscoreServiceClient::GetPersonalAndGameHighscoresLUA);
    table.RegisterObjectDirect("GetBestAvatarNames", this, &HighscoreServiceClient::GetBestAvatarNamesLUA);
    AdoptTable(table);
}

void HighscoreServiceClient::GetPersonalAndGameHighscoresLUA(std::uint32_t first, std::uint32_t second,
                                                             std::string third, std::string fourth,
                                                             LuaPlus::LuaObject answer)
{
    // The casts keep the low 32 bits, so 4294967295 from a script is sent as -1. The lambda copies
    // `answer`, because the parameter is gone once this method returns.
    GetPersonalAndGameHighScores(
        static_cast<std::int32_t>(first), static_cast<std::int32_t>(second), third, fourth,
        [this, answer](const std::vector<std::int32_t>& scores) { OnPersonalAndGameHighscores(scores, answer); },
        JavaNET::ErrorCallback(), JavaNET::TimeoutCallback());
}

void HighscoreServiceClient::GetBestAvatarNamesLUA(std::uint32_t first, std::string second, std::string third,
                                                   LuaPlus::LuaObject answer)
{
    GetBestAvatarNames(
        static_cast<std::int32_t>(first), second, third,
        [this, answer](const std::vector<std::string>& names) { OnBestAvatarNames(names, answer); },
        JavaNET::ErrorCallback(), JavaNET::TimeoutCallback());
}

// A shorter reply sets only the fields it holds.
void HighscoreServiceClient::OnPersonalAndGameHighscores(const std::vector<std::int32_t>& scores,
                                                         const LuaPlus::LuaObject& answer)
{
    static const char* const kFields[] = {"PersonalHighscore", "WorldHighscore", "PersonalLapHighscore",
                                          "WorldLapHighscore"};
    LuaPlus::LuaObject table;
    // The Lua state is taken from `answer` itself, so the table can be built only when that is a
    // function.
    if (answer.IsFunction()) {
        table.AssignNewTable(answer.GetState(), 0, 4);
        // The smaller count guards both arrays: six scores give min(6, 4) = 4, and the last two
        // are ignored.
        const std::size_t count = std::min(scores.size(), std::size(kFields));
        for (std::size_t i = 0; i < count; ++i)
            table.SetNumber(kFields[i], scores[i]);
    }
    CallLuaFunction(answer, OFW_LUA_ANSWER_SITE("Client.HighscoreService", "GetPersonalAndGameHighscores:answer"),
                    table);
}

void HighscoreServiceClient::OnBestAvatarNames(const std::vector<std::string>& names, const LuaPlus::LuaObject& answer)
{
    LuaPlus::LuaObject table;
    if (answer.IsFunction()) {
        table.AssignNewTable(answer.GetState(), 0, 1);
        // Only the first name is passed on; an empty reply still calls the function, with a table
        // that lacks the field.
        if (!names.empty())
            table.SetString("BestAvatarName", names.front().c_str(), static_cast<int>(names.front().size()));
    }
    CallLuaFunction(answer, OFW_LUA_ANSWER_SITE("Client.HighscoreService", "GetBestAvatarNames:answer"), table);
}

} // namespace OnlineFramework
