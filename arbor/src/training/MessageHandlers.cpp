#include "arbor/src/training/MessageHandlers.h"

#include <exception>

#include "javanet/HighScoreService.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "arbor/src/training/Actions.h"
#include "arbor/src/training/TrainingLog.h"
#include "arbor/src/training/TrainingRewards.h"

namespace training {
namespace client {

namespace {

// The field of a table; nil for anything that is not a table.
LuaPlus::LuaObject FieldOf(const LuaPlus::LuaObject& table, const char* name)
{
    if (!table.IsTable())
        return LuaPlus::LuaObject(table.GetState());
    return table.GetByName(name);
}

// Training.<tableName>, nil without a state.
LuaPlus::LuaObject TrainingTable(LuaPlus::LuaState* luaState, const char* tableName)
{
    if (!luaState)
        return LuaPlus::LuaObject();
    return FieldOf(luaState->GetGlobal("Training"), tableName);
}

void LogException(const char* text)
{
    SYS_LOG_ERROR(GetLogger(), "MessageHandlers", "Exception [%s]", text);
}

// Only goods are shown, their id kept to 32 bits.
LuaPlus::LuaObject GoodsTable(LuaPlus::LuaState* luaState, const std::vector<NFW::Common::Reward>& rewards)
{
    LuaPlus::LuaObject list;
    list.AssignNewTable(luaState);
    int index = 1;
    for (const NFW::Common::Reward& reward : rewards) {
        if (reward.type != 2)
            continue;
        list.SetNumber(index++, static_cast<double>(static_cast<std::int32_t>(reward.id)));
    }
    return list;
}

} // namespace

ReplyMessageHandler::ReplyMessageHandler(NET::NetworkInterface* owner, const void* tag)
    : CommonMessageHandler(owner, common::kEnterTrainingMessage, tag)
{
}

void ReplyMessageHandler::HandleData(unsigned int, NET::Data& body, NET::Message&)
{
    common::Reply reply;
    common::ReadBody(body, reply);
    if (!reply.failed)
        SYS_LOG_INFO(GetLogger(), "ReplyMessageHandler", "Spawn ok.");
}

LuaMessageHandler::LuaMessageHandler(NET::NetworkInterface* owner, std::uint8_t code, const void* tag,
                                     LuaPlus::LuaState* luaState)
    : CommonMessageHandler(owner, code, tag)
    , luaState(luaState)
{
}

StartReplyMessageHandler::StartReplyMessageHandler(NET::NetworkInterface* owner, const void* tag,
                                                   LuaPlus::LuaState* luaState)
    : LuaMessageHandler(owner, common::kTrainingStartMessage, tag, luaState)
{
}

void StartReplyMessageHandler::HandleData(unsigned int, NET::Data& body, NET::Message&)
{
    common::StartAction start;
    common::ReadBody(body, start);
    try {
        const LuaPlus::LuaObject table = TrainingTable(luaState, "Client");
        const LuaPlus::LuaFunction<void> call(FieldOf(table, "StartMachine"));
        call(table, static_cast<double>(start.id), start.startCode, start.resultText, start.startFlag1,
             start.startFlag2);
    } catch (const LuaPlus::LuaException& exception) {
        LogException(exception.what());
    }
}

ResultReplyMessageHandler::ResultReplyMessageHandler(NET::NetworkInterface* owner, const void* tag,
                                                     LuaPlus::LuaState* luaState)
    : LuaMessageHandler(owner, common::kTrainingResultsMessage, tag, luaState)
{
}

void ResultReplyMessageHandler::HandleData(unsigned int, NET::Data& body, NET::Message&)
{
    try {
        common::ResultAction result;
        common::ReadBody(body, result);
        const LuaPlus::LuaObject table = TrainingTable(luaState, "Client");
        const LuaPlus::LuaFunction<void> call(FieldOf(table, "ReceiveResults"));
        call(table, static_cast<double>(result.id), result.resultText1, result.resultText2);
    } catch (const std::exception& exception) {
        LogException(exception.what());
    }
}

RewardsMessageHandler::RewardsMessageHandler(NET::NetworkInterface* owner, const void* tag,
                                             LuaPlus::LuaState* luaState)
    : LuaMessageHandler(owner, common::kTrainingRewardsMessage, tag, luaState)
{
}

void RewardsMessageHandler::HandleData(unsigned int, NET::Data& body, NET::Message&)
{
    try {
        TrainingRewards rewards;
        common::ReadBody(body, rewards);
        const LuaPlus::LuaObject engine = TrainingTable(luaState, "Engine");
        const LuaPlus::LuaFunction<void> call(FieldOf(engine, "OnRewardsReceived"));
        LuaPlus::LuaObject table;
        table.AssignNewTable(luaState);
        table.SetNumber("avatarMoney", rewards.avatarMoney);
        table.SetNumber("accountMoney", rewards.accountMoney);
        table.SetObject("RegularItems", GoodsTable(luaState, rewards.regularItems));
        table.SetObject("TrainingItems", GoodsTable(luaState, rewards.trainingItems));
        LuaPlus::LuaObject gauges = table.CreateTable("TrainingGauges");
        for (const auto& [gauge, value] : rewards.trainingGauges)
            gauges.SetNumber(gauge, value);
        call(engine, table);
    } catch (const std::exception& exception) {
        LogException(exception.what());
    }
}

HighScoreInsertedHandler::HighScoreInsertedHandler(NET::NetworkInterface* owner, const void* tag,
                                                   LuaPlus::LuaState* luaState)
    : LuaMessageHandler(owner, common::kHighScoreInsertedMessage, tag, luaState)
{
}

void HighScoreInsertedHandler::HandleData(unsigned int, NET::Data& body, NET::Message&)
{
    try {
        JavaNET::HighScoreService::ScoreInfo score;
        common::ReadBody(body, score);
        SYS_LOG_INFO(GetLogger(), "HighScoreInsertedHandler", "Get Global Training Lua Table");
        LuaPlus::LuaObject highScore = TrainingTable(luaState, "HighScore");
        if (!highScore.IsTable())
            return;
        LuaPlus::LuaObject info = highScore.GetByName("_highScoreInfo");
        if (!info.IsTable())
            info = highScore.CreateTable("_highScoreInfo");
        SYS_LOG_INFO(GetLogger(), "HighScoreInsertedHandler", "fill Lua Table");
        info.SetNumber("oldScore", score.oldScore);
        info.SetNumber("newScore", score.newScore);
        info.SetNumber("worldRank", score.worldRank);
        info.SetBoolean("alreadyHasPersonalHighScore", score.alreadyHasPersonalHighScore);
        info.SetBoolean("hasImprovedPersonalHighScore", score.hasImprovedPersonalHighScore);
        info.SetBoolean("isInHallOfFame", score.isInHallOfFame);
        info.SetString("scoreType", score.scoreType.c_str(), static_cast<int>(score.scoreType.size()));
        info.SetBoolean("alreadyDisplayed", false);
    } catch (const std::exception& exception) {
        LogException(exception.what());
    }
}

} // namespace client
} // namespace training
