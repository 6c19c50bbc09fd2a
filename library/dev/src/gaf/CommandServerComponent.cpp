#include "gaf/CommandServerComponent.h"

#include "gaf/GameEngine.h"
#include "gaf/GameInitializer.h"
#include "lua/CommandServer.h"
#include "lua/GlobalState.h"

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
