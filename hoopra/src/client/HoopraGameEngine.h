/*
 * Answers the base engine's questions about name, activity and factory with the basketball values.
 */
#pragma once

#include "hoopra/src/client/HoopraFactory.h"
#include "zandor/src/GameEngine.h"

namespace Hoopra {

// The basketball engine: "Hoopra", activity 8, its network and factory.
class GameEngine : public Zandor::GameEngine
{
public:
    explicit GameEngine(Arbor::Client::Initializer& initializer);
    ~GameEngine() override;

    Factory& GetFactory() override { return factory; }
    const char* GetGameName() const override { return "Hoopra"; }
    int GetActivityId() const override { return 8; }
    Zandor::StartLoadGameHandler* CreateStartLoadGameHandler() override;

private:
    // Held by value: built after the base engine and destroyed before it, so base constructors and
    // destructors cannot use it.
    Factory factory;
};

} // namespace Hoopra
