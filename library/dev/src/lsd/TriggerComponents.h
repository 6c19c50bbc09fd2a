#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/lsd/ElementComponent.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"

struct lua_State;

namespace PHY {
class Actor;
class Element;
} // namespace PHY

namespace LSD {

// A zone that runs the element's entry action when its activator comes in
// and its exit action when it leaves.
class TriggerComponent : public ElementComponent
{
public:
    TriggerComponent() : ElementComponent(0) {}

    void Compute() override;
    void OnElementInitialized() override;

    virtual void UpdateActivator() {}
    virtual void EndCompute() {}
    virtual void InitializeFromParent();
    virtual bool IsActivated() = 0;

    bool IsInside() const { return inside; }
    const std::string& GetActivatedBy() const { return activatedBy; }
    bool IsActivatedByGroup() const { return activatedByGroup; }

protected:
    void RunEntryAction();
    void RunExitAction();

    bool inside = false;
    std::string activatedBy;
    bool activatedByGroup = false;

private:
    void CallAction(SYS::Symbol attribute, const char* prefix);
};

// Entered when the element's own physics touches the activator.
class PhysicTriggerComponent : public TriggerComponent
{
public:
    const std::string& GetName() const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void InitializeFromParent() override;
    void UpdateActivator() override;
    void EndCompute() override;
    bool IsActivated() override;
    virtual void ApplyActivatorMask();

    uint32_t GetActivatorMask() const { return activatorMask; }
    const SPM::V3d& GetLastContactNormal() const { return lastContactNormal; }

protected:
    // The first contact of the geoms that activates: in group mode any,
    // else one whose other side belongs to the activator.
    bool FindActivatingContact(const PHY::Actor& actor, const std::vector<const PHY::Actor*>& own);
    PHY::Element* OwnBody() const;

    uint32_t activatorMask = 0;
    PHY::Element* activator = nullptr;
    SPM::V3d lastContactNormal;

private:
    static int LuaGetLastContactNormal(PhysicTriggerComponent& self, lua_State* L);
    Element* FindActivatorElement() const;
};

// Entered when the activator comes within a sphere around the element.
class DistanceTriggerComponent : public PhysicTriggerComponent
{
public:
    DistanceTriggerComponent();
    ~DistanceTriggerComponent() override;

    const std::string& GetName() const override;
    void InitializeFromParent() override;
    bool IsActivated() override;
    void ApplyActivatorMask() override;
    void OnMatrixChanged(const SPM::Mtx4x3& matrix) override;
    void OnPositionChanged(const SPM::V3d& position) override;

    uint32_t GetActivationDistance() const { return activationDistance; }
    PHY::Actor* GetSphereActor() const { return sphereActor.get(); }

private:
    void PlaceSphere();

    uint32_t activationDistance = 0;
    std::unique_ptr<PHY::Actor> sphereActor;
};

// Nothing detects: a script starts the entry action.
class LuaTriggerComponent : public TriggerComponent
{
public:
    const std::string& GetName() const override;
    void Compute() override {}
    void OnElementInitialized() override {}
    bool IsActivated() override { return false; }
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    // Entry action, then outside again so it can start once more.
    void Start();

private:
    static int LuaStart(LuaTriggerComponent& self, lua_State* L);
};

// The local player's reaction to clicking another element: one script with
// "srcElement" and "dstElement" set around its run.
class CanClickElementComponent : public ElementComponent
{
public:
    CanClickElementComponent();
    const std::string& GetName() const override;
    void OnClick(Element* clicked);
    bool IsScriptLoaded() const { return scriptLoaded; }

private:
    bool scriptLoaded = false;
    LuaPlus::LuaObject script;
};

} // namespace LSD
