// Match events come from the server or a ghost file: the first byte picks the
// handler entry, the second the stream id (even: 0, a replayed message; odd:
// 1, a live one) and, for actions, the action type; the rest is the body. The
// module runs as the program starts it (null renderer), with a replay under
// way whose ghost holds a start-load record and maps avatar 12 to 40, and a
// level with "Player" and "Remote_40" (a skier with its physics). A body that
// does not read leaves the handler as a standard exception, which the match
// client's message handler logs; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <string>

#include "alpena/src/client/fuzz/RaceStart.h"
#include "alpena/src/client/AlpenaActionHandler.h"
#include "alpena/src/client/AlpenaAgent.h"
#include "alpena/src/client/AlpenaGameEngine.h"
#include "alpena/src/client/AlpenaInitializer.h"
#include "alpena/src/client/AlpenaPhysics.h"
#include "alpena/src/common/StartLoad.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/MatchRecords.h"

namespace {

struct Race
{
    Race()
    {
        engine = AlpenaFuzz::StartRace(factory, "AlpenaFuzz");

        LSD::LevelEngine& levels = *engine->GetLevelEngine();
        levels.ClearLevel();
        Alpena::Agent* const player = MakeAgent("Player");
        levels.SetPlayerAgent(player);
        Alpena::Agent* const remote = MakeAgent("Remote_40");
        physics = std::make_unique<Alpena::Physics>("Remote_40", 2);
        physics->Initialize(engine->GetLuaAccessor(), LUA::GetGlobalState(), engine);
        remote->SetPhysics(physics.get());

        GhostAndReplay::GhostAndReplayManager* const manager = GhostAndReplay::GhostAndReplayManager::PeekInstance();
        if (!manager)
            std::abort();
        Alpena::StartLoad ghost;
        ghost.raceTimeOutInSecs = 45;
        ghost.avatars[12];
        NET::Data body;
        NET::Serializer::ToData(ghost, body);
        manager->RecordNewGhost();
        manager->SetStartLoadMessage(NFW::Client::kStartLoadMessage, body);
        manager->SwitchFromRecordToReplay();
        handler = engine->GetActionHandler();
        handler->SetReplayTranslation([](std::uint32_t id) { return id == 12 ? 40u : id; }, 500);
    }

    Alpena::Agent* MakeAgent(const char* name)
    {
        auto* const agent = dynamic_cast<Alpena::Agent*>(
            engine->GetFactory().CreateAgent(engine->GetLoaderInformation(), nullptr, nullptr));
        if (!agent)
            std::abort();
        agent->SetElementName(name);
        engine->GetLevelEngine()->GetCurrentLevel()->AddAgent(agent);
        return agent;
    }

    AlpenaFuzz::RaceFactory factory;
    Alpena::GameEngine* engine = nullptr;
    Alpena::Client::ActionHandler* handler = nullptr;
    std::unique_ptr<Alpena::Physics> physics;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Race* const race = new Race;
    if (size < 2)
        return 0;
    Alpena::Client::ActionHandler& handler = *race->handler;
    const std::uint32_t streamId = data[1] & 1;
    const NET::Data body(static_cast<unsigned int>(size - 2), reinterpret_cast<const char*>(data + 2));
    try {
        switch (data[0] % 9) {
        case 0:
            handler.HandlePlayerAction(static_cast<std::uint8_t>((data[1] >> 1) % 6), body, streamId);
            break;
        case 1:
            handler.HandleGameResult(body, streamId);
            break;
        case 2:
            handler.HandleStartLoadGame(body);
            break;
        case 3:
            handler.HandleIngameStatus(body);
            break;
        case 4: {
            std::uint64_t date = 0;
            for (std::size_t i = 2; i < size && i < 10; ++i)
                date = date << 8 | data[i];
            handler.HandleGameStart(12, date);
            break;
        }
        case 5: {
            std::uint32_t avatarId = size > 2 ? data[2] : 12;
            handler.HandlePlayerExit(avatarId, 0, false, streamId);
            break;
        }
        case 6: {
            NFW::Common::Trick trick;
            trick.avatarId = size > 2 ? data[2] : 12;
            handler.HandleTrick(trick, streamId);
            break;
        }
        case 7:
            handler.HandleGameFinished();
            break;
        default:
            handler.HandlePlayerEntry(size > 2 ? data[2] : 0);
            break;
        }
    } catch (const std::exception&) {
        // Logged by the match client's message handler in the program.
    }
    return 0;
}
