#pragma once

#include <memory>

#include "library/dev/src/gaf/GameEngineComponent.h"

namespace LUA { class CommandServer; }

namespace GAF {

// The remote Lua console, when `startcommandserver` was given; its network
// work runs once a frame so console commands execute on the loop thread.
class CommandServerComponent : public GameEngineComponent
{
public:
    CommandServerComponent();
    ~CommandServerComponent() override;

    bool Initialize(GameEngine& engine) override;
    void Release() override;
    void Update() override;

    LUA::CommandServer* GetServer() const { return server.get(); }

private:
    std::unique_ptr<LUA::CommandServer> server;
};

} // namespace GAF
