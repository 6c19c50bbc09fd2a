/*
 * Exposes engine components to Lua and lets scripts build their own. A script calls Create to get
 * a table bound to a new component, stores its functions through that table, then registers it,
 * after which the component's frame calls run those functions. The manager remembers each
 * component it made, so Release can cut the tables loose and settle who deletes what. Separately,
 * a log watch stores matched text under a mutex, and Fire later passes it to a Lua function.
 */
#include "library/dev/src/gaf/GameEngineComponent.h"

#include <algorithm>

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/sys/LogWatcher.h"

namespace GAF {

namespace {

// A slot no script has filled is not a function and is skipped silently. A LuaException is
// reported here and goes no further, so the caller carries on.
void CallIfFunction(const LuaPlus::LuaObject& function)
{
    if (!function.IsFunction())
        return;
    try {
        const LuaPlus::LuaFunction<void> call(function);
        call();
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
}

} // namespace

bool GameEngineComponentWithLuaBindings::Initialize(GameEngine& engine)
{
    LuaPlus::LuaObject& engineTable = engine.GetLuaObject();
    // Without an engine table nothing is published, yet this still counts as success.
    if (!engineTable.IsTable())
        return true;
    LuaPlus::LuaObject table = engineTable.CreateTable(name.c_str());
    LuaPlus::BindObject(table, this);
    RegisterLuaFunctions(table);
    return true;
}

bool LuaComponentManagerComponent::Initialize(GameEngine& gameEngine)
{
    // Set before the base call publishes Create, which dereferences this pointer.
    engine = &gameEngine;
    return GameEngineComponentWithLuaBindings::Initialize(gameEngine);
}

void LuaComponentManagerComponent::RegisterLuaFunctions(LuaPlus::LuaObject& table)
{
    table.RegisterObjectDirect("Create", static_cast<LuaComponentManagerComponent*>(nullptr),
                               &LuaComponentManagerComponent::Create);
}

LuaPlus::LuaObject LuaComponentManagerComponent::Create()
{
    // Lives as long as scripts may register it again; the engine never deletes
    // a component it was handed through Register.
    LuaComponent* const component = new LuaComponent(*engine);
    LuaPlus::LuaObject table = component->CreateLuaTable(LUA::GetGlobalState());
    created.push_back({component, table});
    return table;
}

void LuaComponentManagerComponent::Release()
{
    // The engine deletes the components it holds; one a script made and never
    // registered, or took back, is deleted here. The tables may outlive them.
    std::vector<GameEngineComponent*> held;
    if (engine)
        engine->ForEachComponent([&held](GameEngineComponent& component) { held.push_back(&component); });
    for (Created& entry : created) {
        LuaPlus::BindObject(entry.table, nullptr);
        // With A and B created and only A still registered, B is deleted here and A is left to the
        // engine.
        if (std::find(held.begin(), held.end(), entry.component) == held.end())
            delete entry.component;
    }
    created.clear();
}

LuaPlus::LuaObject LuaComponent::CreateLuaTable(LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("Register", static_cast<LuaComponent*>(nullptr), &LuaComponent::Register);
    table.RegisterObjectDirect("Unregister", static_cast<LuaComponent*>(nullptr), &LuaComponent::Unregister);
    table.RegisterObjectDirect("SetCompute", static_cast<LuaComponent*>(nullptr), &LuaComponent::SetCompute);
    table.RegisterObjectDirect("SetHandleEvents", static_cast<LuaComponent*>(nullptr), &LuaComponent::SetHandleEvents);
    table.RegisterObjectDirect("SetOnExit", static_cast<LuaComponent*>(nullptr), &LuaComponent::SetOnExit);
    return table;
}

void LuaComponent::Register()
{
    engine->AddComponent(this);
}

void LuaComponent::Unregister()
{
    engine->RemoveComponent(this);
}

// Runs the function that scripts set through SetHandleEvents.
void LuaComponent::Update()
{
    CallIfFunction(updateFunction);
}

void LuaComponent::Compute()
{
    CallIfFunction(computeFunction);
}

void LuaComponent::OnExit()
{
    CallIfFunction(exitFunction);
}

LogRegexCallback::LogRegexCallback(const LuaPlus::LuaObject& function)
    : logWatcher(new SYS::LogWatcher), function(function)
{
    // The handler captures this object's address, so the object must stay in place while the
    // watcher runs.
    logWatcher->SetCallback([this](const std::string& text) { OnMatch(text); });
}

LogRegexCallback::~LogRegexCallback()
{
    // No match handler may run once this object is gone.
    logWatcher->Stop();
}

void LogRegexCallback::Start()
{
    logWatcher->Start();
}

// A later match overwrites the text of an earlier one, so only the latest is kept.
void LogRegexCallback::OnMatch(const std::string& text)
{
    std::lock_guard<std::mutex> lock(matchMutex);
    matched = true;
    matchedText = text;
}

bool LogRegexCallback::IsMatched()
{
    std::lock_guard<std::mutex> lock(matchMutex);
    return matched;
}

std::string LogRegexCallback::GetMatchedText()
{
    std::lock_guard<std::mutex> lock(matchMutex);
    return matchedText;
}

void LogRegexCallback::Fire()
{
    // The text is copied and the mutex released before the script runs. If the script logs a
    // matching line, OnMatch can then take the lock on this same thread; std::mutex is not
    // recursive.
    const std::string text = GetMatchedText();
    if (!function.IsFunction())
        return;
    try {
        const LuaPlus::LuaFunction<void> call(function);
        call(text);
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
}

} // namespace GAF
