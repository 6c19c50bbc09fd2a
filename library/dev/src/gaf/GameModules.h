#pragma once

#include "gaf/GameEngine.h"
#include "gaf/GameInitializer.h"
#include "gaf/InitializableComponent.h"
#include "gaf/InitializerFactory.h"

// The game modules' initializers in their least form: the standard start-up
// components and an engine in its null state. Each module's own subsystem
// replaces the bodies; the factories and their settings stay.

namespace Arbor { namespace Client {

// The engine every module runs until its own arrives.
class GameEngine : public GAF::GameEngine
{
public:
    using GAF::GameEngine::GameEngine;
    GAF::State& GetMenuState() override { return menuState; }

private:
    GAF::MenuState menuState;
};

// The client core's initializer, base of every module's.
class Initializer : public GAF::GameInitializer
{
public:
    // Makes the start-up component of the web view module, which is built
    // over this framework: the client program installs it.
    using ComponentMaker = GAF::InitializableComponent* (*)();
    static void SetWebViewComponentMaker(ComponentMaker maker) { WebViewComponentMaker() = maker; }
    // A new web view component, null when none is installed; for modules
    // whose initializer does not derive from this one.
    static GAF::InitializableComponent* MakeWebViewComponent()
    {
        const ComponentMaker maker = WebViewComponentMaker();
        return maker ? maker() : nullptr;
    }

    // The online framework's start-up component likewise.
    static void SetOnlineComponentMaker(ComponentMaker maker) { OnlineComponentMaker() = maker; }
    static GAF::InitializableComponent* MakeOnlineComponent()
    {
        const ComponentMaker maker = OnlineComponentMaker();
        return maker ? maker() : nullptr;
    }

    GAF::GameEngine* CreateGameEngine() override { return new GameEngine(*this); }
    void RegisterComponents() override
    {
        GAF::GameInitializer::RegisterComponents();
        if (GAF::InitializableComponent* const webView = MakeWebViewComponent())
            RegisterComponent(webView);
        if (GAF::InitializableComponent* const online = MakeOnlineComponent())
            RegisterComponent(online);
    }

private:
    static ComponentMaker& WebViewComponentMaker()
    {
        static ComponentMaker maker = nullptr;
        return maker;
    }
    static ComponentMaker& OnlineComponentMaker()
    {
        static ComponentMaker maker = nullptr;
        return maker;
    }
};

}} // namespace Arbor::Client

// The city module (Quillon) is level-based: the program registers it.
namespace Hoopra { class Initializer : public Arbor::Client::Initializer {}; }
namespace Golara { class Initializer : public Arbor::Client::Initializer {}; }
namespace Racqel { class Initializer : public Arbor::Client::Initializer {}; }
namespace Sledra { class Initializer : public Arbor::Client::Initializer {}; }
namespace Alpena { class Initializer : public Arbor::Client::Initializer {}; }
namespace Strida { class Initializer : public Arbor::Client::Initializer {}; }

namespace GAF {

// Window icon resource of every module.
constexpr uint16_t kGameIconResource = 101;
// The slower sports allow longer frames than the default.
constexpr int32_t kLongMaxFrameDuration = 250;

// Creates a module's initializer and applies the factory's settings to it.
template <class T>
class GameFactory : public InitializerFactory
{
public:
    explicit GameFactory(int32_t maxFrameDuration = 0, const char* ddeName = nullptr)
        : maxFrameDuration(maxFrameDuration), ddeName(ddeName)
    {
    }

    GameInitializer* Create() override;

private:
    int32_t maxFrameDuration;
    const char* ddeName;
};

// Sets the process-wide DDE application name of the window.
void SetWindowDdeApplicationName(const char* name);

template <class T>
GameInitializer* GameFactory<T>::Create()
{
    T* const initializer = new T;
    initializer->GetWindowIconComponent().SetIconResource(kGameIconResource);
    if (maxFrameDuration > 0)
        initializer->SetMaxFrameDuration(maxFrameDuration);
    if (ddeName)
        SetWindowDdeApplicationName(ddeName);
    return initializer;
}

} // namespace GAF
