// The soccer in-game status comes from the match host: the action handler
// decodes it and the scripts' "OnIngameStatus" gets its table; a decoded
// record then takes the host's mutators. A damaged body is refused and
// never crashes.
#include <cstddef>
#include <cstdint>
#include <exception>

#include <log4cxx/logger.h>

#include "golara/src/client/GolaraActionHandler.h"
#include "golara/src/client/GolaraNetwork.h"
#include "golara/src/common/IngameStatus.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"

namespace {

struct IngameStatusFixture
{
    IngameStatusFixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        network.CreateLuaNetworkTable(lua);
        lua->DoString("function GameEngine.Network:OnIngameStatus(s) local _ = s.mainScore[1] + s.matchTime end");
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    Golara::Network network;
};

// Arguments from the record itself, kept small: a period beyond a few would
// only grow the list.
void RunMutators(Golara::IngameStatus& status)
{
    const std::uint32_t id = status.avatars.empty() ? status.ghostHavingTheBall : status.avatars.begin()->first;
    const std::uint32_t period = status.periodCounter % 6;
    const auto team = static_cast<std::uint16_t>(status.scoringTeamId % 4);
    status.UpdatePeriodScore(period, team, status.newScore);
    status.SetMainScore(status.newScore, status.winningTeamId);
    status.SetPenaltyShootoutResult(status.penaltyShootoutKickerId % 4, status.penaltyShootoutGhostId);
    status.SetAvatarPosAndDir(id, status.ballPos, status.foulPosition);
    status.SetAvatarCard(id, status.card);
    status.SetAvatarCardEndTime(id, status.matchTime);
    status.SetAvatarCardCounter(id, status.GetAvatarCardCounter(id) + 1);
    status.SetAvatarIsAskingForBall(id, status.isGamePaused);
    status.SetAvatarIsInOffsideOffense(id, status.isAdvantageRuleActive, status.foulOffsideOffenseGhostId);
    status.AddAvatar(status.victimGhostId);
    status.state = 1 - (status.state != 0);
    status.SetMainScore(1, 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto* const fixture = new IngameStatusFixture;
    const NET::Data body(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data));
    auto* const handler = dynamic_cast<Golara::ActionHandler*>(fixture->network.GetActionHandler());
    if (!handler)
        return 0;
    handler->HandleIngameStatus(body);
    try {
        Golara::IngameStatus status;
        NET::Serializer::FromData(body, status);
        RunMutators(status);
        fixture->network.OnIngameStatus(status);
    } catch (const std::exception&) {
        // Refused as the handler refuses it.
    }
    fixture->lua->CollectGarbage(LUA_GCCOLLECT);
    return 0;
}
