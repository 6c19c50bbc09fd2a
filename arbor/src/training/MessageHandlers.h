#pragma once

#include "arbor/src/training/CommonMessageHandler.h"

namespace LuaPlus {
class LuaState;
}

namespace training {
namespace client {

// 97: the spawn's answer; "Spawn ok." when it did not fail.
class ReplyMessageHandler : public common::CommonMessageHandler
{
public:
    ReplyMessageHandler(NET::NetworkInterface* owner, const void* tag);
    void HandleData(unsigned int streamId, NET::Data& body, NET::Message& message) override;
};

// The handlers that call the scripts, through the state of "Training".
class LuaMessageHandler : public common::CommonMessageHandler
{
public:
    LuaMessageHandler(NET::NetworkInterface* owner, std::uint8_t code, const void* tag, LuaPlus::LuaState* luaState);

protected:
    LuaPlus::LuaState* luaState;
};

// 98: Training.Client:StartMachine(id, startCode, resultText, flag1, flag2).
class StartReplyMessageHandler : public LuaMessageHandler
{
public:
    StartReplyMessageHandler(NET::NetworkInterface* owner, const void* tag, LuaPlus::LuaState* luaState);
    void HandleData(unsigned int streamId, NET::Data& body, NET::Message& message) override;
};

// 102: Training.Client:ReceiveResults(id, text1, text2).
class ResultReplyMessageHandler : public LuaMessageHandler
{
public:
    ResultReplyMessageHandler(NET::NetworkInterface* owner, const void* tag, LuaPlus::LuaState* luaState);
    void HandleData(unsigned int streamId, NET::Data& body, NET::Message& message) override;
};

// 217: Training.Engine:OnRewardsReceived(rewards).
class RewardsMessageHandler : public LuaMessageHandler
{
public:
    RewardsMessageHandler(NET::NetworkInterface* owner, const void* tag, LuaPlus::LuaState* luaState);
    void HandleData(unsigned int streamId, NET::Data& body, NET::Message& message) override;
};

// 220: fills Training.HighScore._highScoreInfo.
class HighScoreInsertedHandler : public LuaMessageHandler
{
public:
    HighScoreInsertedHandler(NET::NetworkInterface* owner, const void* tag, LuaPlus::LuaState* luaState);
    void HandleData(unsigned int streamId, NET::Data& body, NET::Message& message) override;
};

} // namespace client
} // namespace training
