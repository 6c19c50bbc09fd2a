#pragma once

#include "racqel/src/client/Match.h"
#include "library/dev/src/lsd/GameStates.h"

namespace GUI { class Widget; }

namespace Racqel {

// The tennis in-game state: the level engine's, with the match the scripts
// see as "Match" and the in-level interface "IngameInterface".
class GameEngineGameState : public LSD::GameEngineGameState
{
public:
    GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                        LSD::Parameters& parameters);
    ~GameEngineGameState() override;

    // The base's start, then the stroke and lob scripts of the game design.
    void Start() override;
    // The game design's stroke table and lob heights, read again.
    static void LoadGameDesign();
    // The base's stop, then the in-game interface is hidden.
    void Stop() override;
    // "__object", "CanShowPopup", then the global "Match".
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    bool CanShowPopup() override { return true; }
    // The in-game interface, loaded hidden.
    void OnGlobalDataLoaded() override { LoadInterface(); }
    void LoadInterface();

    Match& GetMatch() { return match; }
    GUI::Widget* GetIngameInterface() const { return ingameInterface; }

private:
    GUI::Widget* ingameInterface = nullptr;
    Match match;
};

} // namespace Racqel
