#pragma once

#include "library/dev/src/gaf/State.h"

struct lua_State;

namespace IPT {
class CommandCategory;
class CommandParser;
} // namespace IPT

namespace Sledra {

// The input commands of the race's scripted sequences: the category
// "SEQUENCE_STATE", through the table of GameEngine.GetTrainingState.
class SequenceState : public GAF::GameState
{
public:
    SequenceState();
    ~SequenceState() override;

    void EnterFrom(GAF::State&) override {}
    void LeaveFor(GAF::State&) override {}
    // Every command of the category once; nothing without one.
    void Compute() override;
    // "__object", "CanShowPopup", "GetCommands" (nil without a category).
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    virtual void CreateCommands(IPT::CommandParser& parser);
    virtual void ReleaseCommands();

    IPT::CommandCategory* GetCategory() const { return category; }

private:
    int GetCommandsLua(lua_State* L);

    IPT::CommandCategory* category = nullptr;
};

} // namespace Sledra
