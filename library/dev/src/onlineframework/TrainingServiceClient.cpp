/*
 * Fetches an avatar's training gauges and passes them to the Lua function given with the request.
 * The function travels inside the reply callback, so several requests can be under way without a
 * correlator or a shared callback table. When the gauges arrive, GetTrainingGaugesCallback builds
 * the answer table and calls the function.
 */
#include "library/dev/src/onlineframework/TrainingServiceClient.h"

#include "platform/luaplus/LuaDispatch.h"

namespace OnlineFramework {

void TrainingServiceClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectDirect("GetTrainingGauges", this, &TrainingServiceClient::GetTrainingGaugesLUA);
    AdoptTable(table);
}

// The avatar id is the low 32 bits of the truncated number.
void TrainingServiceClient::GetTrainingGaugesLUA(double avatarId, LuaPlus::LuaObject answer)
{
    // For example, 4294967297 (2^32 + 1) becomes avatar 1.
    const std::int32_t avatar =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(LuaPlus::NumberTo<std::uint64_t>(avatarId)));
    // The lambda holds its own copy of the answer object until the reply comes, but only a plain
    // pointer to this client, which must therefore outlive the request.
    GetTrainingGauges(
        avatar,
        [this, answer](const JavaNET::TrainingMachinesService::TrainingGauges& gauges) {
            GetTrainingGaugesCallback(gauges, answer);
        },
        JavaNET::ErrorCallback(), JavaNET::TimeoutCallback());
}

void TrainingServiceClient::GetTrainingGaugesCallback(const JavaNET::TrainingMachinesService::TrainingGauges& gauges,
                                                      const LuaPlus::LuaObject& answer)
{
    // Stays unassigned when the answer is no function, as the new table is made in the function's
    // own Lua state.
    LuaPlus::LuaObject table;
    if (answer.IsFunction()) {
        table.AssignNewTable(answer.GetState(), 0, 2);
        table.SetInteger("SecondsBeforeReset",
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(gauges.SecondsBeforeReset)));
        LuaPlus::LuaObject values = table.CreateTable("GaugeValues");
        // Each value is stored under its gauge from the map, not under a running position.
        for (const auto& [gauge, value] : gauges.GaugeValues)
            values.SetNumber(gauge, value);
    }
    CallLuaFunction(answer, OFW_LUA_ANSWER_SITE("Client.TrainingService", "GetTrainingGauges:answer"), table);
}

} // namespace OnlineFramework
