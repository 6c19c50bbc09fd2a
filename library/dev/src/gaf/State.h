#pragma once

#include <cstdint>
#include <string>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace LuaPlus { class LuaState; }

namespace GAF {

class Menus;

// One mode of the running game. The engine calls EnterFrom on the new state
// and LeaveFor on the old one at a switch, so the old state stops before the
// new one starts.
class State : public virtual LuaPlus::Bound
{
public:
    // Bit pattern 0xFF7FFFFF: the most negative finite float.
    static constexpr float kUnsetDeltaTime = -3.4028235e38f;

    State();
    virtual ~State();

    virtual void Reset() {}
    virtual void Start();
    virtual void Stop();
    virtual void EnterFrom(State& previous);
    virtual void LeaveFor(State& next);
    virtual void CloseModal() {}
    virtual void Restart();
    virtual uint32_t GetDeltaTime();
    virtual void SetFixedDeltaTime(float ms) { fixedDeltaTime = ms; }
    virtual void Compute() {}
    virtual void PostCompute() {}
    virtual void PreRender() {}
    virtual void Render();
    virtual void RenderScene(int width, int height);
    virtual void PostRender() {}
    virtual void RenderInterface(int width, int height);
    virtual void RenderExtra(void*) {}
    virtual LuaPlus::LuaObject GetLuaObject() { return luaTable; }
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);
    virtual void CreateLuaTable(LuaPlus::LuaState* state);
    virtual bool IsInPause() { return false; }
    virtual bool IsGameState() { return false; }
    virtual void SwitchBugReport();
    virtual bool CanShowPopup() { return true; }

    float GetFixedDeltaTime() const { return fixedDeltaTime; }

protected:
    // Calls the table's function of that name with the table as self; a Lua
    // error is reported and swallowed.
    void CallLuaHandler(const char* name);

    LuaPlus::LuaObject luaTable;
    float fixedDeltaTime = kUnsetDeltaTime;
};

class GameState : public State
{
public:
    bool IsGameState() override { return true; }
};

class NullGameState : public State
{
public:
    uint32_t GetDeltaTime() override { return 0; }
};

// Entering a pause leaves the state below running; leaving it does not
// restart the next one.
class PauseState : public State
{
public:
    void EnterFrom(State&) override {}
    void LeaveFor(State&) override {}
    uint32_t GetDeltaTime() override { return 0; }
    bool IsInPause() override { return true; }
};

class QALGameState : public PauseState
{
public:
    void SwitchBugReport() override;
};

// Shows an inner state (pause, bug report) over the state that was current
// when it was pushed.
class ModalGameState : public State
{
public:
    ModalGameState(State* inner, State* underlying) : inner(inner), underlying(underlying) {}

    void Reset() override;
    void Start() override;
    void Stop() override;
    void EnterFrom(State& previous) override;
    void LeaveFor(State& next) override;
    void CloseModal() override;
    uint32_t GetDeltaTime() override;
    void SetFixedDeltaTime(float ms) override;
    void Compute() override;
    void PostCompute() override;
    void PreRender() override;
    void RenderScene(int width, int height) override;
    void PostRender() override;
    void RenderInterface(int width, int height) override;
    LuaPlus::LuaObject GetLuaObject() override;
    bool IsInPause() override;
    bool IsGameState() override;
    void SwitchBugReport() override;

    State* GetInnerState() const { return inner; }
    State* GetUnderlyingState() const { return underlying; }

private:
    State* inner = nullptr;
    State* underlying = nullptr;
};

class MenuState : public State
{
public:
    void Start() override;
    void Stop() override;
    uint32_t GetDeltaTime() override;

    void SetMenus(Menus* value) { menus = value; }
    void SetFirstMenu(const std::string& name);
    const std::string& GetFirstMenu() const;
    Menus* GetMenu() const;

private:
    Menus* menus = nullptr;
};

} // namespace GAF
