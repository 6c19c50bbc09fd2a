/*
 * Sends requests for an avatar's progression and delivers the answers to functions in the client's
 * own script table. The request method returns a number to the script at once, and the handler
 * later calls the progression, error or timeout function with the correlator first.
 */
#include "library/dev/src/onlineframework/ExperienceClient.h"

namespace OnlineFramework {

void ExperienceClientHandler::GetAvatarProgressionByActivity(unsigned int correlator,
                                                             const JavaNET::ExperienceService::Progression& result)
{
    // The result table must be made in a Lua state. Without a callback table there is none, and
    // the answer is dropped.
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    LuaPlus::LuaObject progression;
    // Room for no array elements and six named fields, the number set below. A field added there
    // should raise the 6 too, which saves a rehash.
    progression.AssignNewTable(state, 0, 6);
    progression.SetNumber("domainId", result.domainId);
    progression.SetNumber("avatarId", result.avatarId);
    progression.SetNumber("level", result.level);
    progression.SetNumber("progression", result.progression);
    progression.SetNumber("experiencePoints", result.experiencePoints);
    progression.SetNumber("remainingPoints", result.remainingPoints);
    CallBack(OFW_LUA_SITE("", "getAvatarProgressionCallback", "GetAvatarProgressionCallback:"), correlator,
             progression);
}

void ExperienceClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                          const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "experienceError", "ExperienceError:"), correlator, errorType, errorCode, details);
}

void ExperienceClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "experienceTimeout", "ExperienceTimeout:"), correlator);
}

namespace {

// The method is inherited, so a pointer to it would have the base class's type. This function
// takes an ExperienceClient instead, followed by the two numbers from the script.
unsigned int GetAvatarProgressionTyped(ExperienceClient& client, std::int32_t first, std::int32_t second)
{
    return client.GetAvatarProgressionByActivity(first, second);
}

} // namespace

void ExperienceClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectDirect("GetAvatarProgressionByActivity", this, &GetAvatarProgressionTyped);
    AdoptTable(table);
}

} // namespace OnlineFramework
