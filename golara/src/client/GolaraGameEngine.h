/*
 * Gives the shared ball-game engine its soccer identity, so that the base code, calling through
 * virtual methods, reaches the soccer factory and start-load handler.
 */
#pragma once

#include "golara/src/client/GolaraFactory.h"
#include "zandor/src/GameEngine.h"

namespace Golara {

// The soccer engine: "Golara", activity 10, its network and factory.
class GameEngine : public Zandor::GameEngine
{
public:
    explicit GameEngine(Arbor::Client::Initializer& initializer);
    ~GameEngine() override;

    Factory& GetFactory() override { return factory; }
    const char* GetGameName() const override { return "Golara"; }
    int GetActivityId() const override { return 10; }
    Zandor::StartLoadGameHandler* CreateStartLoadGameHandler() override;

private:
    // Built after the base class and destroyed before it.
    Factory factory;
};

} // namespace Golara
