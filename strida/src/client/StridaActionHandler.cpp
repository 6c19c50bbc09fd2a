/*
 * Receives the game messages of the network and passes them on to the scripts. Player actions and
 * results arrive as binary bodies, which are decoded into the record that fits the message before
 * their fields become script arguments. The shared network object is the way to the scripts and
 * also holds the set of finished avatars, which grows with each decoded result and is emptied when
 * a new game starts loading.
 */
#include "strida/src/client/StridaActionHandler.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>

#include "strida/src/client/StridaNetwork.h"
#include "strida/src/common/Records.h"
#include "strida/src/common/StridaLog.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/net/Serializer.h"

namespace Strida {

namespace {

// A result as the log shows it: seconds to the millisecond, so that close
// times stay apart; a value that is no time says so.
std::string ResultForLog(double result)
{
    // Infinity and NaN are caught first, so the size test below sees finite numbers only.
    if (!std::isfinite(result))
        return "invalid";
    char text[64];
    // Fixed notation writes out all digits before the point, and a huge value would be cut off by
    // the 64 characters; from 1e15 on the short form is used. 9.58 becomes "9.580".
    std::snprintf(text, sizeof text, std::fabs(result) < 1e15 ? "%.3f" : "%g", result);
    return text;
}

} // namespace

ActionHandler::ActionHandler(Network& network) : Arbor::Client::ActionHandler(&network), network(network) {}

ActionHandler::~ActionHandler() = default;

void ActionHandler::HandleGameStart(std::uint32_t avatarId, std::uint64_t dateToStart)
{
    // The log shows just the low 32 bits of the date, to match %u: 4294967301 appears as 5. The
    // script gets the whole value as a double, exact up to 2^53.
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] GameStart received for avatar: %u, dateToStart:%u", avatarId,
                 static_cast<unsigned>(dateToStart & 0xFFFFFFFFu));
    network.CallScript("OnGameStart", static_cast<double>(dateToStart));
}

void ActionHandler::HandlePlayerEntry(std::uint32_t avatarId)
{
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] PlayerEntry from avatar: %u", avatarId);
    // Counts messages, not distinct avatars: a second entry from the same avatar raises the number
    // the script receives as well.
    ++entryCount;
    network.CallScript("OnPlayerEntry", static_cast<double>(avatarId), static_cast<double>(entryCount));
}

void ActionHandler::HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t)
{
    // The body is binary: its size, not its bytes, goes to the log.
    SYS_LOG_DEBUG(GetLogger(), "ActionHandler", "[Network] Player Action Type: %u Action: (%u bytes)", unsigned(type),
                 body.GetSize());
    LuaPlus::LuaState* const state = network.GetLuaState();
    // The type alone decides which record the body is decoded into, so a new kind of action needs
    // a case with its matching class here.
    switch (type) {
    case Common::kInputAction: {
        Common::InputAction action;
        NET::Serializer::FromData(body, action);
        network.CallScript("OnPlayerInput", static_cast<double>(action.GetAvatarId()),
                           static_cast<double>(action.GetTime()), action.GetInput(), action.GetFirstParameterText(),
                           action.GetSecondParameterText(), static_cast<double>(action.GetSortingOrder()));
        break;
    }
    case Common::kEnduranceAction: {
        Common::EnduranceAction action;
        NET::Serializer::FromData(body, action);
        network.CallScript("OnPlayerEnduranceAction", static_cast<double>(action.GetAvatarId()), action.GetKind(),
                           action.GetLane(), action.GetDistance(), action.GetSpeedStep(), action.GetSpeed(),
                           action.GetTime());
        break;
    }
    case Common::kMoveAction: {
        Common::MoveAction action;
        NET::Serializer::FromData(body, action);
        SYS_LOG_DEBUG(GetLogger(), "ActionHandler",
                     "[Network] Network::OnPlayerMoveAction -> LUA call OnPlayerMoveAction(id=%u, position=%s, "
                     "speed=%s, dirAt=%s, dirRight=%s, inputs=%s, time=%u)",
                     action.GetAvatarId(), action.GetPosition().ToString().c_str(),
                     action.GetSpeed().ToString().c_str(), action.GetDirAt().ToString().c_str(),
                     action.GetDirRight().ToString().c_str(), action.GetInputs().c_str(),
                     static_cast<unsigned>(action.GetTime() & 0xFFFFFFFFu));
        // The vector tables below are created in the script state, so without one the action is
        // dropped after logging; the other two cases pass plain values and need no such test.
        if (!state)
            break;
        network.CallScript("OnPlayerMoveAction", static_cast<double>(action.GetAvatarId()),
                           LUA::CreateVectorTable(state, action.GetPosition()),
                           LUA::CreateVectorTable(state, action.GetSpeed()),
                           LUA::CreateVectorTable(state, action.GetDirAt()),
                           LUA::CreateVectorTable(state, action.GetDirRight()), action.GetInputs(),
                           static_cast<double>(action.GetTime()));
        break;
    }
    default:
        SYS_LOG_WARN(GetLogger(), "ActionHandler", "[Network] ActionHandler received message of an unknown type %u",
                     unsigned(type));
        break;
    }
}

void ActionHandler::HandleGameResult(const NET::Data& body, std::uint32_t)
{
    Common::GameResult result;
    NET::Serializer::FromData(body, result);
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] HandleGameResult for avatar %u ( result : %s )",
                 result.GetAvatarId(), ResultForLog(result.GetResult()).c_str());
    // Done before the script call, and also for a result that is not finite: the avatar counts as
    // finished even when the script is told nothing.
    network.AddFinishedAvatar(result.GetAvatarId());
    // The race script learns the time; one that is no time stays in the log.
    if (std::isfinite(result.GetResult()))
        network.CallScript("OnGameResult", static_cast<double>(result.GetAvatarId()), result.GetResult());
}

void ActionHandler::HandleStartLoadGame(const NET::Data& body)
{
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] StartLoadGame: (%u bytes)", body.GetSize());
    // The base gets the raw body first, so its own handling takes place even if decoding the
    // record fails below.
    Arbor::Client::ActionHandler::HandleStartLoadGame(body);
    StartLoading record;
    try {
        NET::Serializer::FromData(body, record);
    } catch (const std::exception& exception) {
        SYS_LOG_ERROR(GetLogger(), "ActionHandler", "[Network] Exception [%s]", exception.what());
        return;
    }
    // Reached only with a decoded record: a body that fails to decode leaves the finished avatars
    // of the previous game in place. It comes before the state test, so the set is emptied even
    // when there is no script to inform.
    network.ClearFinishedAvatars();
    LuaPlus::LuaState* const state = network.GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    record.ToLua(table);
    network.CallScript("OnStartLoading", table);
}

} // namespace Strida
