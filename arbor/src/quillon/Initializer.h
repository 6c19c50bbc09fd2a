#pragma once

#include <string>

#include "arbor/src/client/Initializer.h"
#include "library/dev/src/gaf/InitializableComponent.h"

// The city module: the game module the program starts first and every sport
// returns to.
namespace Quillon {

// Keeps the web engine's start-up state alive for the browser's scripts.
class BrowserLuaInitializer : public GAF::InitializableComponent
{
public:
    static constexpr uint32_t kPriority = 100;

    BrowserLuaInitializer() : InitializableComponent(kPriority) {}
    ~BrowserLuaInitializer() override;

    const char* GetName() const override { return "Browser Lua"; }
    bool Initialize(GAF::GameInitializer& initializer) override;
    void Release() override;

private:
    bool acquired = false;
};

// Offers the client's DDE name while the city runs.
class Initializer : public Arbor::Client::Initializer
{
public:
    Initializer();

    GAF::GameEngine* CreateGameEngine() override;
    // The client's components, then "Browser Lua".
    void RegisterComponents() override;
    std::string GetGameName() const override { return "Quillon"; }
};

} // namespace Quillon
