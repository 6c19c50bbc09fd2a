/*
 * Drives the race's in-game state: it lists the level's triggers in course order, tracks how far
 * the local skier has come along them, and wraps the interface and the skiers' physics around the
 * base state's own steps. BuildWaypoints sorts the triggers through a set and copies them into a
 * vector. ManageWaypoint then moves a position forward in that vector, and the getters read the
 * same position and the started flag. The engine pointer is set after construction, so the methods
 * that use it test it first.
 */
#include "alpena/src/client/AlpenaGameState.h"

#include <cmath>
#include <set>

#include "alpena/src/client/AlpenaActionHandler.h"
#include "alpena/src/client/AlpenaGameEngine.h"
#include "alpena/src/client/AlpenaNetworkClient.h"
#include "alpena/src/client/LocatorsManager.h"
#include "alpena/src/client/MultiplayerPhysics.h"
#include "alpena/src/common/AlpenaLog.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/sys/Symbol.h"

namespace Alpena {

namespace {

// The start trigger's id, as the scripts get it.
constexpr float kStartTriggerId = 0.2f;

struct WaypointEntry
{
    double triggerId;
    LSD::Element* element;
};

bool IsFinishId(double id)
{
    // An element without the attribute reads 0, so a trigger with no id counts as a finish too.
    return std::fabs(id) < 0.001;
}

// Ascending ids, the finish (id 0) last.
struct WaypointOrder
{
    bool operator()(const WaypointEntry& a, const WaypointEntry& b) const
    {
        // Ids 0, 3 and 1 sort as 1, 3, 0. Entries that don't precede each other are equal to the
        // set, so the list holds one waypoint per id and at most one finish.
        return !IsFinishId(a.triggerId) && (IsFinishId(b.triggerId) || a.triggerId < b.triggerId);
    }
};

// From the element's own map, made from its definition's when it has none;
// an absent key is added with 0.
double ReadOwnAttribute(LSD::Element& element, SYS::Symbol key)
{
    element.CreateAttributeMap();
    if (const LSD::AttributeMap* const map = element.GetOwnMap()) {
        const auto found = map->find(key);
        if (found != map->end())
            return found->second;
    }
    element.SetAttributeSilently(key, 0.0);
    return 0.0;
}

} // namespace

GameEngineGameState::GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                         LSD::Parameters& parameters)
    : LSD::GameEngineGameState(levelEngine, render, parameters)
{
    // Called for its effect alone; ReleaseInstance in the destructor is its counterpart, so the
    // two must stay paired.
    LocatorsManager::GetInstance();
}

GameEngineGameState::~GameEngineGameState()
{
    waypoints.clear();
    LocatorsManager::ReleaseInstance();
}

void GameEngineGameState::Start()
{
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
        gui->GetRootHandler().PopAll();
    if (ingameInterface)
        ingameInterface->SetVisibilityAndNotify(true);
    // The scripts' "OnStart", a full collection, the music and one clock step.
    LSD::GameEngineGameState::Start();
}

void GameEngineGameState::Stop()
{
    if (gameEngine)
        if (auto* const handler = dynamic_cast<Client::ActionHandler*>(gameEngine->GetNetworkClient().GetActionHandler()))
            handler->CancelRelocation();
    if (ingameInterface)
        ingameInterface->SetVisibilityAndNotify(false);
    LSD::GameEngineGameState::Stop();
}

void GameEngineGameState::ComputeCameras()
{
    if (gameEngine)
        gameEngine->GetMultiplayerPhysics().Compute(gameEngine->GetDeltaTime());
    LSD::GameEngineGameState::ComputeCameras();
}

void GameEngineGameState::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LSD::GameEngineGameState::RegisterLuaMethods(table);
    table.RegisterDirect("ResetWaypointCount", *this, &GameEngineGameState::ResetWaypointCount);
}

void GameEngineGameState::LoadInterface()
{
    // A failed load leaves the pointer null, so a later call tries again, and Start and Stop skip
    // the interface meanwhile.
    if (ingameInterface)
        return;
    ingameInterface = levelEngine ? levelEngine->LoadInterfaceElement("IngameInterface") : nullptr;
    if (ingameInterface)
        ingameInterface->Hide();
    else
        SYS_LOG_ERROR(GetLogger(), "GameEngineGameState", "IngameInterface not loaded !");
}

void GameEngineGameState::BuildWaypoints()
{
    waypoints.clear();
    // The set orders the triggers and drops repeats: of several elements with one id, the one with
    // the lowest level index stays.
    std::set<WaypointEntry, WaypointOrder> ordered;
    const LSD::Level* const level = levelEngine ? levelEngine->GetCurrentLevel() : nullptr;
    const SYS::Symbol isTrigger = SYS::Symbol::FromCString("IsTrigger");
    const SYS::Symbol triggerId = SYS::Symbol::FromCString("TriggerId");
    const SYS::Symbol isSpecial = SYS::Symbol::FromCString("IsSpecialTrigger");
    for (std::size_t index = 0; level; ++index) {
        LSD::Element* const element = level->GetElementByIndex(index);
        if (!element)
            break;
        const double trigger = ReadOwnAttribute(*element, isTrigger);
        const double id = ReadOwnAttribute(*element, triggerId);
        const double* const special = element->FindAttribute(isSpecial);
        // Rounded up to one decimal in single precision, as the start's id was made.
        const float rounded = std::ceil(10.0f * static_cast<float>(id)) / 10.0f;
        // An id of 0.2 gives ceil(2.0) / 10 = 0.2 and is left out as the start; so is 0.15, whose
        // 1.5 rounds up to 2. The negated test also drops a NaN trigger flag.
        if ((special && *special != 0.0) || !(trigger > 0.0) || rounded == kStartTriggerId)
            continue;
        ordered.insert(WaypointEntry{id, element});
    }
    for (const WaypointEntry& entry : ordered)
        waypoints.push_back(entry.element);
    // A position in the old list means nothing in the new one.
    current = 0;
    started = false;
}

LSD::Element* GameEngineGameState::At(std::size_t position) const
{
    if (position >= waypoints.size())
        return nullptr;
    // The scripts may ask after the level went.
    return LSD::IsLiveElement(waypoints[position]) ? waypoints[position] : nullptr;
}

LSD::Element* GameEngineGameState::GetNextWaypoint() const
{
    if (!started)
        return At(0);
    if (current >= waypoints.size())
        return nullptr;
    return At(current + 1 < waypoints.size() ? current + 1 : current);
}

LSD::Element* GameEngineGameState::GetLastWaypointPassed() const
{
    return At(current);
}

std::uint32_t GameEngineGameState::GetWaypointCount() const
{
    // Five waypoints give 4; the empty test keeps size() - 1 from wrapping round.
    return waypoints.empty() ? 0u : static_cast<std::uint32_t>(waypoints.size() - 1);
}

void GameEngineGameState::ManageWaypoint(LSD::Element& element, bool passed)
{
    // Before the first waypoint the search includes position 0; afterwards it starts past the
    // current one, so touching the same trigger again changes nothing.
    std::size_t from = current;
    if (started && current < waypoints.size())
        from = current + 1;
    std::size_t found = from;
    while (found < waypoints.size() && waypoints[found] != &element)
        ++found;
    // The search runs forward only: with A, B, C and the finish, going from A (0) to C sets
    // current to 2, and B is passed over with no callback. An element behind the skier or not in
    // the list ends here, with the place unchanged.
    if (found >= waypoints.size())
        return;
    current = found;
    started = true;
    // The finish: the scripts end the race themselves.
    if (current + 1 == waypoints.size())
        return;
    if (!gameEngine)
        return;
    const AlpenaLuaAccessor& design = gameEngine->GetLuaAccessor();
    const LuaPlus::LuaFunction<void> callback(
        design.Get(passed ? AlpenaLuaAccessor::LocalCheckpointPassed : AlpenaLuaAccessor::LocalCheckpointMissed));
    // The script table goes first, where a Lua colon call puts self, followed by the zero-based
    // position.
    callback(design.Get(AlpenaLuaAccessor::ScriptTable), static_cast<double>(current));
}

void GameEngineGameState::ResetWaypointCount()
{
    current = 0;
    started = false;
}

} // namespace Alpena
