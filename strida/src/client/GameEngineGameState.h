#pragma once

#include "strida/src/client/TrainingState.h"
#include "library/dev/src/lsd/GameStates.h"

namespace Strida {

// The race's in-game state: the level engine's, with the training state
// the scripts drive. Its start ends with "Athletics"."OnLoadingEnded".
class GameEngineGameState : public LSD::GameEngineGameState
{
public:
    GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render, LSD::Parameters& parameters);
    ~GameEngineGameState() override;

    void Start() override;
    void ComputeLevel() override;
    // "__object", "CanShowPopup" and the training state's methods.
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    // The base's categories, then "TrainingState".
    void ReadCommands(IPT::CommandParser& parser) override;
    void ReleaseCommands() override;

    TrainingState& GetTrainingState() { return *trainingState; }

private:
    std::unique_ptr<TrainingState> trainingState;
};

} // namespace Strida
