#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/sys/Symbol.h"

struct lua_State;

namespace LSD {

// Dresses a non-player agent's doll only while the agent is seen: the body
// parts load on the first drawn frame and go after 30 s without a draw,
// which keeps crowds cheap in memory.
class AgentLoaderComponent : public ElementComponent
{
public:
    struct Slot
    {
        SYS::Symbol name;
        SYS::Symbol shading;
        SYS::Symbol model;
        // 0xAARRGGBB; 0 leaves the doll's colour.
        uint32_t renderColor = 0;
    };

    // Undrawn longer than this (in computed frames) unloads.
    static const uint32_t kUnloadDelay = 30000;

    AgentLoaderComponent() = default;
    ~AgentLoaderComponent() override;

    const std::string& GetName() const override;
    void Compute() override;
    void OnRendered(Renderer::RenderLists* lists) override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void ReadFromXml(const XML::Element& entry) override;
    void Reset() override;
    // One "slot" child; one without "key" is skipped.
    virtual void ReadSlot(const XML::Element& slot);

    void LoadBodyPartsNow();
    void UnloadBodyPartsNow();
    void OverrideShading(SYS::Symbol slot, SYS::Symbol shading);
    void OverrideModel(SYS::Symbol slot, SYS::Symbol model);

    const std::vector<Slot>& GetSlots() const { return slots; }
    bool IsLoaded() const { return loaded; }
    uint32_t GetNotDrawnTime() const { return notDrawnTime; }

private:
    void ApplySlot(const Slot& slot);
    Slot* FindSlot(SYS::Symbol name);
    static int LuaOverrideShading(AgentLoaderComponent& self, lua_State* L);
    static int LuaOverrideModel(AgentLoaderComponent& self, lua_State* L);

    std::vector<Slot> slots;
    bool loaded = false;
    uint32_t notDrawnTime = 0;
};

} // namespace LSD
