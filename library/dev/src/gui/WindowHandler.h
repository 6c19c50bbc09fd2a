#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sys/Singleton.h"

namespace LuaPlus { class LuaState; }
namespace IPT { class CommandCategory; }

namespace GUI {

// A screen of the interface: advanced, updated and drawn once a frame.
class Root
{
public:
    // dt is clamped so a long frame cannot throw animations far ahead.
    static constexpr float kMaxAdvance = 0.5f;

    virtual ~Root() = default;

    void Register(const std::string& rootName, LuaPlus::LuaState* state);
    const std::string& GetName() const { return name; }
    virtual void Advance(float dt);
    virtual void Update() {}
    virtual void Draw() {}
    float GetElapsed() const { return elapsed; }

private:
    std::string name;
    LuaPlus::LuaState* luaState = nullptr;
    float elapsed = 0.0f;
};

class RootHandler
{
public:
    void Push(Root* root);
    void Pop();
    void Remove(Root* root);
    Root* GetTop() const { return roots.empty() ? nullptr : roots.back(); }
    bool IsEmpty() const { return roots.empty(); }
    void Update();
    void Draw();

private:
    std::vector<Root*> roots;
};

class WindowHandler : public SYS::Singleton<WindowHandler>
{
public:
    ~WindowHandler() override;

    RootHandler& GetRootHandler() { return rootHandler; }
    IPT::CommandCategory& GetCommandCategory();
    void RegisterLuaMethods(LuaPlus::LuaState* state);
    LuaPlus::LuaState* GetLuaState() const { return luaState; }
    void Draw() { rootHandler.Draw(); }

private:
    RootHandler rootHandler;
    std::unique_ptr<IPT::CommandCategory> category;
    LuaPlus::LuaState* luaState = nullptr;
};

} // namespace GUI
