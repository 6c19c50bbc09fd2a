/*
 * Adds the city's parts to the base level engine: a camera manager, two minimaps and collision
 * categories. Loading runs the base first, then sets the categories on the bodies of the level's
 * objects and agents, then calls a Lua function with the level's name if there is a Lua state.
 * Through the registered methods scripts can repeat the category step and bind the camera manager
 * and the minimaps to their own tables.
 */
#include "meridel/src/LevelEngine.h"

#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/GameRender.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/Element.h"
#include "meridel/src/CityKeys.h"
#include "meridel/src/MeridelLog.h"

namespace Meridel {

namespace {

// Present and different from 0; a NaN counts.
bool IsSet(const LSD::Element& element, const SYS::Symbol& key)
{
    const double value = element.GetAttribute(key);
    return value != 0.0;
}

// A null element and one that is no PhysicElement both give null, as does a physic element without
// a body, so callers need a single test.
PHY::Element* BodyOf(LSD::Element* element)
{
    auto* const physic = dynamic_cast<LSD::PhysicElement*>(element);
    return physic ? physic->GetBody() : nullptr;
}

void SetCategories(PHY::Element& body, uint32_t category, uint32_t collide)
{
    body.SetCategoryBits(category);
    body.SetCollideBits(collide);
}

// The category a non-agent element gets, 0 when it keeps its own.
uint32_t CityObjectCategory(const LSD::Element& element)
{
    const CityKeys& keys = GetCityKeys();
    // Triggers are settled first and never become blockers, even with CameraCollide set. A trigger
    // with both a destination and IsCheckPoint counts as a level change.
    if (IsSet(element, LSD::Key::IsTrigger)) {
        if (element.GetSymbolAttribute(keys.destinationLevel).GetIndex() != 0)
            return LevelEngine::kLevelChange;
        if (IsSet(element, LSD::Key::IsCheckPoint))
            return LevelEngine::kCheckPoint;
        return 0;
    }
    // With both flags set the camera category wins. Agents still name it in their collide bits,
    // since kAgentCollideBits is 1 | 2 = 3 and covers both blockers.
    if (IsSet(element, keys.cameraCollide))
        return LevelEngine::kCameraBlocker;
    if (IsSet(element, keys.agentCollide))
        return LevelEngine::kAgentBlocker;
    return 0;
}

} // namespace

LevelEngine::LevelEngine(LSD::LoaderInformationInterface& engine, LSD::GameComputationsInterface* computations,
                         LSD::GameRenderInterface* render, GUI::Root* interfaceRoot, LSD::LevelEngineLinks links)
    : LSD::LevelEngine(engine, computations, render, interfaceRoot, std::move(links))
{
    // Without a render interface the manager is created with a null camera director.
    cameraManager.reset(new CameraManager(kCameraRate, render ? render->GetCameraDirector() : nullptr));
    cameraManager->SetLevel(this);
}

LevelEngine::~LevelEngine()
{
    // The manager was given a pointer to this engine, so it goes first, while the other members
    // still exist; the implicit order would destroy it after both minimaps.
    cameraManager.reset();
}

void LevelEngine::RegisterCommands(IPT::CommandParser& parser)
{
    // A parser without a command manager skips only the base's commands; the camera manager is
    // still asked for its category.
    if (IPT::CommandManager* const manager = parser.GetCommandManager())
        LSD::LevelEngine::RegisterCommands(*manager);
    cameraManager->CreateCommandCategory(parser);
}

void LevelEngine::LoadLevel(const std::string& name)
{
    LSD::LevelEngine::LoadLevel(name);
    LSD::Level* const level = GetCurrentLevel();
    if (!level)
        return;
    // Categories are set before the script call, so InitNPCOnMaps finds them in place and its own
    // changes are not overwritten here.
    InitCityElements();
    LuaPlus::LuaState* const state = GetEngine().GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaFunction<void>(state, "InitNPCOnMaps")(level->GetName());
}

void LevelEngine::InitCityElements()
{
    SYS_LOG_INFO(Logger(), "LevelEngine", "Using the built-in InitCityElements");
    LSD::Level* const level = GetCurrentLevel();
    if (!level)
        return;
    for (LSD::Object* object : level->GetObjects()) {
        PHY::Element* const body = BodyOf(object);
        if (!body)
            continue;
        // A category of 0 leaves the body's bits untouched. Otherwise the collide bits become 0:
        // the element names nothing to collide with, while the agents' and the player's bits name
        // its category.
        if (const uint32_t category = CityObjectCategory(*object))
            SetCategories(*body, category, 0);
    }
    for (LSD::Agent* agent : level->GetAgents()) {
        PHY::Element* const body = BodyOf(agent);
        if (!body)
            continue;
        // Agents that are not NPCs keep their category, but every agent with a body gets the same
        // collide bits.
        if (IsSet(*agent, LSD::Key::IsNPC))
            body->SetCategoryBits(kNonPlayer);
        body->SetCollideBits(kAgentCollideBits);
    }
    // Must follow the agent loop: if the player is among those agents, its collide bits go from 3
    // to 1 | 2 | 16 | 32 = 51, which adds level changes and checkpoints. In the other order the
    // loop would take these away.
    if (PHY::Element* const body = BodyOf(GetPlayerAgent()))
        SetCategories(*body, kPlayer, kPlayerCollideBits);
}

LSD::Element* LevelEngine::FindLevelElement(const std::string& name)
{
    LSD::Level* const level = GetCurrentLevel();
    if (!level)
        return nullptr;
    // The camera manager's auxiliary elements are objects, never agents.
    for (LSD::Object* object : level->GetObjects()) {
        // The first match wins when several objects share a name.
        if (object->GetName() == name)
            return object;
    }
    return nullptr;
}

void LevelEngine::RegisterLuaMethods()
{
    LSD::LevelEngine::RegisterLuaMethods();
    LuaPlus::LuaObject table = GetLuaObject();
    if (!table.IsTable())
        return;
    table.RegisterObjectDirect("RegisterCameraManager", this, &LevelEngine::LuaRegisterCameraManager);
    table.RegisterObjectDirect("RegisterMinimap", this, &LevelEngine::LuaRegisterMinimap);
    table.RegisterObjectDirect("InitCityElements", this, &LevelEngine::LuaInitCityElements);
}

void LevelEngine::LuaRegisterCameraManager(LuaPlus::LuaObject table)
{
    cameraManager->BindToLua(table);
}

void LevelEngine::LuaRegisterMinimap(std::string name, LuaPlus::LuaObject table)
{
    // "city" and "race" share the main minimap, so registering one replaces the other. Any other
    // name, even an empty one, selects the second minimap.
    Minimap& minimap = name == "city" || name == "race" ? mainMinimap : secondMinimap;
    // Reset comes before Bind so that nothing from the previous registration is mixed with the new
    // table, and the new binding is not reset away.
    minimap.Reset();
    minimap.Bind(table);
}

} // namespace Meridel
