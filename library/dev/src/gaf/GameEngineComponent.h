#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace SYS { class LogWatcher; }

namespace GAF {

class GameEngine;

// An object the engine owns and calls at fixed moments of the frame.
class GameEngineComponent
{
public:
    virtual ~GameEngineComponent() = default;
    // The engine ignores the result.
    virtual bool Initialize(GameEngine& engine) = 0;
    virtual void Release() {}
    virtual void Update() {}
    virtual void Compute() {}
    virtual void OnLeaveGameState() {}
    virtual void OnExit() {}
};

// Publishes the component as the table GameEngine.<name>.
class GameEngineComponentWithLuaBindings : public GameEngineComponent, public virtual LuaPlus::Bound
{
public:
    explicit GameEngineComponentWithLuaBindings(const std::string& name) : name(name) {}

    bool Initialize(GameEngine& engine) override;
    virtual void RegisterLuaFunctions(LuaPlus::LuaObject& table) = 0;

    const std::string& GetName() const { return name; }

private:
    std::string name;
};

class LuaComponent;

// GameEngine.Components: lets scripts write components of their own.
class LuaComponentManagerComponent : public GameEngineComponentWithLuaBindings
{
public:
    LuaComponentManagerComponent() : GameEngineComponentWithLuaBindings("Components") {}

    bool Initialize(GameEngine& engine) override;
    void RegisterLuaFunctions(LuaPlus::LuaObject& table) override;

    GameEngine* GetGameEngine() const { return engine; }
    // Deletes the script components the engine does not hold and releases
    // every script component's table.
    void Release() override;

private:
    LuaPlus::LuaObject Create();

    struct Created
    {
        LuaComponent* component;
        LuaPlus::LuaObject table;
    };

    GameEngine* engine = nullptr;
    std::vector<Created> created;
};

class LuaComponent : public GameEngineComponent, public virtual LuaPlus::Bound
{
public:
    explicit LuaComponent(GameEngine& engine) : engine(&engine) {}

    bool Initialize(GameEngine&) override { return true; }
    void Update() override;
    void Compute() override;
    void OnExit() override;

    // The table Create hands to Lua.
    LuaPlus::LuaObject CreateLuaTable(LuaPlus::LuaState* state);

    void Register();
    void Unregister();
    void SetCompute(LuaPlus::LuaObject function) { computeFunction = function; }
    void SetHandleEvents(LuaPlus::LuaObject function) { updateFunction = function; }
    void SetOnExit(LuaPlus::LuaObject function) { exitFunction = function; }

private:
    GameEngine* engine;
    LuaPlus::LuaObject updateFunction;
    LuaPlus::LuaObject computeFunction;
    LuaPlus::LuaObject exitFunction;
};

// One Lua watch of the log: the match handler runs on the thread that logged;
// Fire runs on the loop thread.
class LogRegexCallback
{
public:
    explicit LogRegexCallback(const LuaPlus::LuaObject& function);
    virtual ~LogRegexCallback();

    SYS::LogWatcher& GetLogWatcher() { return *logWatcher; }
    void Start();
    bool IsMatched();
    std::string GetMatchedText();
    void Fire();

private:
    void OnMatch(const std::string& text);

    std::mutex matchMutex;
    bool matched = false;
    std::string matchedText;
    std::unique_ptr<SYS::LogWatcher> logWatcher;
    LuaPlus::LuaObject function;
};

} // namespace GAF
