// The basketball in-game status body comes from the match host: decoded
// by the action handler, handed to the scripts, and the decoded record then
// taken through the host's setters; a damaged body is logged and dropped,
// never a crash.
#include <cstddef>
#include <cstdint>

#include <log4cxx/logger.h>

#include "hoopra/src/client/HoopraNetwork.h"
#include "hoopra/src/common/IngameStatus.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/nfw/ActionHandler.h"

namespace {

// After the scripts, the setters run over what the body gave.
class StatusNetwork : public Hoopra::Network
{
public:
    void OnIngameStatus(Hoopra::IngameStatus& status) override
    {
        Hoopra::Network::OnIngameStatus(status);
        const std::uint32_t period = status.quarterCount % 6;
        const std::uint16_t team = static_cast<std::uint16_t>(status.teamBasketBallEnteredId % 4);
        status.SetScore(status.teamAShotAttempt, status.teamBShotAttempt);
        status.UpdatePeriodScore(period, team, status.pointValue);
        status.SetState(status.state == 1 ? 2 : status.state);
        status.SetScore(status.teamAShotAttempt, status.teamBShotAttempt);
        status.UpdatePeriodScore(period, team, status.pointValue);
        status.UpdatePeriodScore(period + 1, team, 1);
        for (auto& avatar : status.avatars) {
            status.SetAvatarPosAndDir(avatar.first, avatar.second.dir, avatar.second.pos);
            status.SetAvatarNbrPointsOnShoot(avatar.first, status.pointValue);
            status.SetAvatarIsAskingForBall(avatar.first, !avatar.second.isAskingForBall);
        }
        status.GetAvatarStatus(status.scorerGhostId);
        status.AddAvatar(status.victimGhostId);
        Hoopra::Network::OnIngameStatus(status);
    }
};

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        network.CreateLuaNetworkTable(lua);
        lua->DoString("function GameEngine.Network:OnIngameStatus(s)\n"
                      "  local n = s.score[1] + s.score[2] + s.quarterCount\n"
                      "  for period, pair in pairs(s.scoresByPeriod) do n = n + period + pair[1] + pair[2] end\n"
                      "  for id, a in pairs(s.avatars) do n = n + id + a.pos[1] + a.nbrPointsOnShoot end\n"
                      "end");
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    StatusNetwork network;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto* const fixture = new Fixture;
    const NET::Data body(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data));
    fixture->network.GetActionHandler()->HandleIngameStatus(body);
    fixture->lua->CollectGarbage(LUA_GCCOLLECT);
    return 0;
}
