#pragma once

#include "client/GameEngine.h"
#include "client/Initializer.h"
#include "lsd/Factory.h"

namespace GAF { class Starter; }

namespace Arbor {

// A sport's engine until the sport's module brings its own: the client
// engine over the level engine's own factory.
class SportEngine : public Client::GameEngine
{
public:
    using Client::GameEngine::GameEngine;
    LSD::Factory& GetFactory() override { return factory; }

private:
    LSD::Factory factory;
};

// A sport's initializer until its module brings its own.
class SportInitializer : public Client::Initializer
{
public:
    GAF::GameEngine* CreateGameEngine() override { return new SportEngine(*this); }
};

// The data roots of every module, one factory per module, "Quillon" pending.
void RegisterGameModules(GAF::Starter& starter);

} // namespace Arbor

namespace Sledra { class Initializer : public Arbor::SportInitializer {}; }
