#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/vfx/ComponentDefinitions.h"

namespace VFX {

// A named list of component definitions read from a ".vfa" file; owns them.
class EffectDefinition
{
public:
    EffectDefinition() = default;
    ~EffectDefinition();
    EffectDefinition(const EffectDefinition&) = delete;
    EffectDefinition& operator=(const EffectDefinition&) = delete;

    // Looks for the file in the "Src" folder of each effect directory.
    bool ConstructFromName(const std::string& name);
    bool ConstructFromFile(const std::string& path);
    // One mask entry a component; a short mask throws std::out_of_range.
    bool SaveToFile(const std::string& path, const std::vector<bool>& mask) const;

    const std::string& GetName() const { return name; }
    // Major version in the low 4 bits, minor in the high 4.
    uint8_t GetVersion() const { return version; }

    int GetComponentCount() const { return static_cast<int>(components.size()); }
    ComponentDef_ABC* GetComponent(int index) const;
    int AddComponent(ComponentDef_ABC* component);
    FlowDefinition* AddFlow();
    TrailDefinition* AddTrail();
    FlowTrailDefinition* AddFlowTrail();
    BillboardDefinition* AddBillboard();
    FlowDefinition* AddFlowCopy(const FlowDefinition& other);
    TrailDefinition* AddTrailCopy(const TrailDefinition& other);
    FlowTrailDefinition* AddFlowTrailCopy(const FlowTrailDefinition& other);
    BillboardDefinition* AddBillboardCopy(const BillboardDefinition& other);
    bool HasComponent(const ComponentDef_ABC* component) const;
    void RemoveComponent(const ComponentDef_ABC* component);
    void RemoveComponentAt(int index);

private:
    template <class Definition>
    bool ReadComponents(SYS_Option& option, unsigned count, const char* prefix, const char* failure);

    std::string name;
    std::vector<ComponentDef_ABC*> components;
    uint8_t version = 0;
};

// The section prefix of a kind: "Trail", "FlowTrail", "Billboard", "Flow".
const char* GetComponentSectionPrefix(eComponentType type);

} // namespace VFX
