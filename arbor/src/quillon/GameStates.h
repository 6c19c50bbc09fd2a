#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "arbor/src/corvo/GameEngineGameState.h"
#include "library/dev/src/gaf/State.h"

namespace GAF { class LoadingScreen; }
namespace GUI { class Widget; }
namespace IPT {
class CommandCategory;
class CommandParser;
} // namespace IPT

namespace Quillon {

// One of the city's interchangeable overlays.
class Hud
{
public:
    virtual ~Hud();
    virtual void Hide() = 0;
    virtual void Show() = 0;
};

// An overlay made of one interface widget (none until loaded).
class WidgetHud : public Hud
{
public:
    void Hide() override;
    void Show() override;

    GUI::Widget* widget = nullptr;
};

// The engine's loading screen as an overlay (none until set).
template <class Screen>
class ScreenHud : public Hud
{
public:
    void Hide() override;
    void Show() override;

    Screen* screen = nullptr;
};

// The city's in-game state with its four overlays, at most one shown.
class GameEngineGameState : public Corvo::GameEngineGameState
{
public:
    static constexpr std::int32_t kCityHud = 0;
    static constexpr std::int32_t kLoadingHud = 1;
    static constexpr std::int32_t kSelectCharacterHud = 2;
    static constexpr std::int32_t kCreateCharacterHud = 3;
    static constexpr std::int32_t kNoHud = 4;

    GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                        LSD::Parameters& parameters);
    ~GameEngineGameState() override;

    void Start() override;
    // Asks the scripts to unload the city level unless the level is "Empty"
    // or an interface level; the overlay choice is kept for the next Start.
    void Stop() override;
    // The overlays' widgets come with the level's global data.
    void OnGlobalDataLoaded() override;
    void SetLoadingScreen(GAF::LoadingScreen* screen) override;

    // 4 or more (or a negative index): none.
    void SetCurrentHud(std::int32_t index);
    std::int32_t GetCurrentHud() const { return currentHud; }
    Hud& GetHud(std::int32_t index) { return *huds[static_cast<std::size_t>(index)]; }

private:
    bool IsShownIndex(std::int32_t index) const { return index >= 0 && index < kNoHud; }

    WidgetHud cityHud;
    ScreenHud<GAF::LoadingScreen> loadingHud;
    WidgetHud selectCharacterHud;
    WidgetHud createCharacterHud;
    std::array<Hud*, 4> huds{{&cityHud, &loadingHud, &selectCharacterHud, &createCharacterHud}};
    std::int32_t currentHud = kNoHud;
};

// The training activity's state, entered and left by the scripts as a
// modal state over the city.
class TrainingState : public GAF::GameState
{
public:
    TrainingState();
    ~TrainingState() override;

    // Picking is on again once the training ends.
    void Stop() override;
    void Compute() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    // The category "TrainingState".
    void LoadCommands(IPT::CommandParser& parser);
    void ReleaseCommands();
    IPT::CommandCategory* GetCommands() const { return commands.get(); }

private:
    std::unique_ptr<IPT::CommandCategory> commands;
};

} // namespace Quillon
