#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/sys/Log.h"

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
