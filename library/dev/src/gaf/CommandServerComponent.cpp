#include "library/dev/src/gaf/CommandServerComponent.h"

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/lua/CommandServer.h"
#include "library/dev/src/lua/GlobalState.h"

namespace GAF {

CommandServerComponent::CommandServerComponent() = default;
CommandServerComponent::~CommandServerComponent() = default;

bool CommandServerComponent::Initialize(GameEngine& engine)
{
    GameInitializer& initializer = engine.GetInitializer();
    if (!initializer.GetStartCommandServer() || server)
        return true;
    server.reset(new LUA::CommandServer);
    server->SetScriptState(LUA::GetGlobalState());
    server->SetBasePort(static_cast<uint16_t>(initializer.GetCommandServerPort()));
    server->Start();
    return true;
}

void CommandServerComponent::Release()
{
    server.reset();
}

void CommandServerComponent::Update()
{
    if (server)
        server->Poll();
}

} // namespace GAF
