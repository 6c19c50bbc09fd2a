#pragma once

#include <cstdint>

#include "library/dev/src/javanet/trainingmachinesservice/TrainingMachinesServiceClient.h"
#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/onlineframework/CallbackBackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// "TrainingService" in "Client": an avatar's training gauges, to the
// function passed with the request; errors and time-outs reach no script.
class TrainingServiceClient : public CallbackBackEndClient<JavaNET::TrainingMachinesService::TrainingMachinesServiceClient>, public virtual LuaPlus::Bound
{
public:
    explicit TrainingServiceClient(const char* tableName = "TrainingService") : CallbackBackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);

    void GetTrainingGaugesLUA(double avatarId, LuaPlus::LuaObject answer);
    void GetTrainingGaugesCallback(const JavaNET::TrainingMachinesService::TrainingGauges& gauges,
                                   const LuaPlus::LuaObject& answer);
};

} // namespace OnlineFramework
