#pragma once

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

struct lua_State;
namespace LuaPlus { class LuaState; }

namespace Zandor {

// Which kind of game the ball sport runs in. The scripts own the game modes:
// every answer but the online flag and the switches is asked of "Arbor" and
// of "ZandorInst.GameMode". A failing or missing script function throws
// LuaPlus::LuaException to the caller.
class ZandorGame : public virtual LuaPlus::Bound
{
public:
    ZandorGame() = default;
    virtual ~ZandorGame() = default;
    ZandorGame(const ZandorGame&) = delete;
    ZandorGame& operator=(const ZandorGame&) = delete;

    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);
    // A new table with "__object" and the methods, kept as the object's; its
    // state serves every later script call.
    void CreateLuaObject(LuaPlus::LuaState* state);
    LuaPlus::LuaObject GetLuaObject() const { return luaTable; }
    void ReleaseLuaObject() { luaTable.Reset(); }

    // The flag is set before "Arbor".SetOnlineMode is asked.
    void SetOnLine(bool value);
    bool IsOnLine() const { return online; }
    bool IsInMatch() { return !IsInGameTypeInstantiated(); }
    bool IsInTournament() { return AskArbor("IsInTournamentGameMode"); }
    bool IsInTutorial() { return AskArbor("IsInTutorialGameMode"); }
    bool IsInTutorialMatch() { return IsInTutorial() && !IsInGameTypeInstantiated(); }
    bool IsInMission() { return AskArbor("IsInMissionGameMode"); }
    bool IsInInstantiatedTutorial() { return IsInTutorial() && IsInGameTypeInstantiated(); }
    bool IsTutorialOnLine() { return AskArbor("IsOnlineMode") && IsInTutorial(); }
    bool IsInGameTypeInstantiated();
    // Copies the boolean globals "NetworkMessageLog" and
    // "SendGhostNetworkMessageToLocal"; other values leave the switches.
    void UpdatePreprocessorFlags();

    void SetUsePlayersGroundMarker(bool value) { usePlayersGroundMarker = value; }
    bool GetUsePlayersGroundMarker() const { return usePlayersGroundMarker; }
    bool GetNetworkMessageLog() const { return networkMessageLog; }
    bool GetSendGhostNetworkMessageToLocal() const { return sendGhostNetworkMessageToLocal; }

private:
    // Calls table[name](table [, flag]) protected; the truth of the last
    // result. The stack is restored.
    bool Ask(const char* global, const char* subTable, const char* name, const bool* flag);
    bool AskArbor(const char* name) { return Ask("Arbor", nullptr, name, nullptr); }

    LuaPlus::LuaObject luaTable;
    bool online = false;
    bool usePlayersGroundMarker = true;
    bool networkMessageLog = false;
    bool sendGhostNetworkMessageToLocal = false;
};

} // namespace Zandor
