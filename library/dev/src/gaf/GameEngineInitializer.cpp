#include "gaf/GameEngine.h"
#include "gaf/GafLog.h"
#include "gaf/GameInitializer.h"
#include "gaf/StandardComponents.h"
#include "gaf/Starter.h"
#include "sys/Log.h"

namespace GAF {

bool GameEngineInitializer::Initialize(GameInitializer& initializer)
{
    GameEngine* const engine = initializer.CreateGameEngine();
    GameEngine::SetCurrent(engine);
    // An initializer without an engine leaves none: the starter ends the
    // program instead of running frames without one.
    if (!engine) {
        SYS_LOG_ERROR(logger, "GameEngineInitializer", "No game engine created");
        return true;
    }
    engine->Initialize();
    engine->ReloadCommands();
    engine->Start();
    return true;
}

void GameEngineInitializer::Release()
{
    ShutDownGameEngine(false);
}

} // namespace GAF
