/*
 * Loads an effect from a text file of numbered sections, owns the resulting components and writes
 * a chosen subset back. ConstructFromName turns a name into a path and hands it to
 * ConstructFromFile, which reads the component counts from the "Effect" section and then one
 * section per component. SaveToFile writes that same layout, so its section names and numbering
 * must stay in step with the reader. Loading and saving both swap the process's option handler for
 * their duration, and the components are held as raw pointers that the destructor and the remove
 * methods delete.
 */
#include "library/dev/src/vfx/EffectDefinition.h"

#include <algorithm>
#include <exception>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/OptionHandle.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

namespace VFX {

namespace {

// Effect files are read and written as plain files, without the merged
// configuration's [Include] rule; the previous handler comes back on every
// way out, exceptions included.
class PlainOptionFiles
{
public:
    PlainOptionFiles() : previous(SYS::GetOptionHandler())
    {
        // Static because SetOptionHandler receives its address; the one object serves all scopes,
        // nested ones included.
        static SYS_FileOptionHandler plain;
        SYS::SetOptionHandler(&plain);
    }
    ~PlainOptionFiles() { SYS::SetOptionHandler(previous); }
    PlainOptionFiles(const PlainOptionFiles&) = delete;
    PlainOptionFiles& operator=(const PlainOptionFiles&) = delete;

private:
    SYS_OptionHandler* previous;
};

// The comparison ignores case in the name: "Spark.VFA" matches, while a name shorter than four
// characters cannot. The cast to unsigned char is needed because std::tolower is undefined for
// negative char values.
bool EndsWithExtension(const std::string& name)
{
    static const std::string extension = ".vfa";
    if (name.size() < extension.size())
        return false;
    return std::equal(extension.begin(), extension.end(), name.end() - extension.size(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

// ReadComponents is called with these same words as literals, so a prefix changed here must change
// there too, or saved components are no longer found.
const char* GetComponentSectionPrefix(eComponentType type)
{
    switch (type) {
    case Trail: return "Trail";
    case FlowTrail: return "FlowTrail";
    case Billboard: return "Billboard";
    case Flow: return "Flow";
    }
    return "";
}

EffectDefinition::~EffectDefinition()
{
    for (ComponentDef_ABC* component : components)
        delete component;
}

// The name is stored before loading and stays set after a failure. For "spark" the file name is
// "spark.vfa", tried as "Src/spark.vfa" under each search directory in list order; the first hit
// wins. Exceptions derived from std::exception end as false, so callers need only test the result.
bool EffectDefinition::ConstructFromName(const std::string& effectName)
{
    name = effectName;
    try {
        const std::string fileName = EndsWithExtension(effectName) ? effectName : effectName + ".vfa";
        // The fallback when no handler exists or none of its directories has the file: the bare
        // file name, without the "Src" folder.
        std::string path = SYS::MakePath(fileName);
        if (const EffectDefinitionHandler* handler = EffectDefinitionHandler::PeekInstance()) {
            for (const SYS::Uri& directory : handler->GetEffectSearchPaths()) {
                const std::string candidate =
                    SYS::MakePath(SYS::Uri::Combine(directory, SYS::Uri("Src/" + fileName)).ToString());
                if (SYS::MultiFileSystem::Instance().Exists(candidate)) {
                    path = candidate;
                    break;
                }
            }
        }
        return ConstructFromFile(path);
    } catch (const std::exception&) {
        return false;
    }
}

// Reads sections 0 to count - 1 of one kind and appends them to the list. The first missing or
// unreadable section stops the load; components appended before it stay in the list and are freed
// by the destructor. The failure text is a format string that must take one int, the section
// number.
template <class Definition>
bool EffectDefinition::ReadComponents(SYS_Option& option, unsigned count, const char* prefix, const char* failure)
{
    for (unsigned i = 0; i < count; ++i) {
        Definition* const component = new Definition;
        if (!option.SetSection(prefix, static_cast<int>(i)) || !component->ReadAsciiSection(option)) {
            SYS_LOG_ERROR(Logger(), "EffectDefinition", failure, static_cast<int>(i));
            // Not yet in the list, so nothing else would free it.
            delete component;
            return false;
        }
        components.push_back(component);
    }
    return true;
}

bool EffectDefinition::ConstructFromFile(const std::string& path)
{
    if (path.empty() || !SYS::MultiFileSystem::Instance().Exists(path)) {
        SYS_LOG_ERROR(Logger(), "EffectDefinition", "Could not find effect file %s", path.c_str());
        return false;
    }
    // Must be in place before the file is loaded, and it outlives the option object, which is
    // declared after it.
    PlainOptionFiles plain;
    SYS_Option option;
    if (!option.Load(path)) {
        SYS_LOG_ERROR(Logger(), "EffectDefinition", "Could not read effect file %s", path.c_str());
        return false;
    }
    if (option.SetSection("Version")) {
        const uint32_t major = option.Get("major", uint32_t(0));
        const uint32_t minor = option.Get("minor", uint32_t(0));
        // Each part keeps only its low 4 bits. Version 0.1, which SaveToFile writes, becomes 0 | 1
        // << 4 = 16.
        version = static_cast<uint8_t>((major & 0xFu) | (minor & 0xFu) << 4);
    }
    // Without an "Effect" section the counts stay 0 and the load succeeds with no components
    // added.
    unsigned flows = 0, trails = 0, flowTrails = 0, billboards = 0;
    if (option.SetSection("Effect")) {
        flows = option.Get("numFlows");
        trails = option.Get("numTrails");
        flowTrails = option.Get("numFlowtrails");
        billboards = option.Get("numBillboards");
    }
    // Loading appends rather than replaces, hence the current size in the sum.
    components.reserve(components.size() + flows + trails + flowTrails + billboards);
    // The kinds are read in this fixed order, so it decides the component indices: an effect saved
    // as billboard, flow comes back as flow, billboard. The && chain skips the remaining kinds
    // after a failure.
    return ReadComponents<FlowDefinition>(option, flows, "Flow", "Could not read flow component %d")
        && ReadComponents<TrailDefinition>(option, trails, "Trail", "Could not read trail component %d")
        && ReadComponents<FlowTrailDefinition>(option, flowTrails, "FlowTrail", "Could not read flowtrail component %d")
        && ReadComponents<BillboardDefinition>(option, billboards, "Billboard", "Could not read billboard component %d");
}

// Components whose mask entry is false are left out. The version written is 0.1 whatever
// GetVersion returns. A false result can come after some sections have already been set.
bool EffectDefinition::SaveToFile(const std::string& path, const std::vector<bool>& mask) const
{
    PlainOptionFiles plain;
    SYS_Option option;
    if (!option.LoadWritable(path))
        return false;
    if (!option.UseSection("Version"))
        return false;
    option.Set("major", uint32_t(0));
    option.Set("minor", uint32_t(1));
    if (!option.UseSection("Effect"))
        return false;
    // Indexed by eComponentType, as is next below, so the value of each kind must stay below 4.
    // The counts are taken in a first pass because they go into the "Effect" section, ahead of the
    // components.
    uint8_t counts[4] = {};
    for (std::size_t i = 0; i < components.size(); ++i)
        if (mask.at(i))
            ++counts[components[i]->GetType()];
    option.Set("numFlows", counts[Flow]);
    option.Set("numTrails", counts[Trail]);
    option.Set("numFlowtrails", counts[FlowTrail]);
    option.Set("numBillboards", counts[Billboard]);
    int next[4] = {};
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (!mask.at(i))
            continue;
        const eComponentType type = components[i]->GetType();
        // Numbers run per kind and skip masked components, leaving no gaps for ReadComponents to
        // stop at. With three flows and the second masked out, the first and third become flow
        // sections 0 and 1.
        if (!option.UseSection(GetComponentSectionPrefix(type), next[type]++))
            return false;
        if (!components[i]->WriteAsciiSection(option))
            return false;
    }
    return true;
}

ComponentDef_ABC* EffectDefinition::GetComponent(int index) const
{
    return index >= 0 && index < GetComponentCount() ? components[index] : nullptr;
}

// Takes ownership and returns the new index. The pointer must come from new and be added only
// once, since each entry is deleted separately.
int EffectDefinition::AddComponent(ComponentDef_ABC* component)
{
    components.push_back(component);
    return GetComponentCount() - 1;
}

FlowDefinition* EffectDefinition::AddFlow()
{
    FlowDefinition* const added = new FlowDefinition;
    AddComponent(added);
    return added;
}

TrailDefinition* EffectDefinition::AddTrail()
{
    TrailDefinition* const added = new TrailDefinition;
    AddComponent(added);
    return added;
}

FlowTrailDefinition* EffectDefinition::AddFlowTrail()
{
    FlowTrailDefinition* const added = new FlowTrailDefinition;
    AddComponent(added);
    return added;
}

BillboardDefinition* EffectDefinition::AddBillboard()
{
    BillboardDefinition* const added = new BillboardDefinition;
    AddComponent(added);
    return added;
}

// Like the other copy methods, leaves the source with its owner; only the new object joins the
// list.
FlowDefinition* EffectDefinition::AddFlowCopy(const FlowDefinition& other)
{
    FlowDefinition* const added = new FlowDefinition(other);
    AddComponent(added);
    return added;
}

TrailDefinition* EffectDefinition::AddTrailCopy(const TrailDefinition& other)
{
    TrailDefinition* const added = new TrailDefinition(other);
    AddComponent(added);
    return added;
}

FlowTrailDefinition* EffectDefinition::AddFlowTrailCopy(const FlowTrailDefinition& other)
{
    FlowTrailDefinition* const added = new FlowTrailDefinition(other);
    AddComponent(added);
    return added;
}

BillboardDefinition* EffectDefinition::AddBillboardCopy(const BillboardDefinition& other)
{
    BillboardDefinition* const added = new BillboardDefinition(other);
    AddComponent(added);
    return added;
}

bool EffectDefinition::HasComponent(const ComponentDef_ABC* component) const
{
    return std::find(components.begin(), components.end(), component) != components.end();
}

// Matches by address, not by content, and frees the component, so the caller's pointer is dead
// afterwards. A pointer that is not in the list is ignored.
void EffectDefinition::RemoveComponent(const ComponentDef_ABC* component)
{
    const auto found = std::find(components.begin(), components.end(), component);
    if (found == components.end())
        return;
    delete *found;
    components.erase(found);
}

void EffectDefinition::RemoveComponentAt(int index)
{
    if (index < 0 || index >= GetComponentCount())
        return;
    delete components[index];
    // Later components move down by one: after removing index 1 of three, the former index 2 is
    // index 1.
    components.erase(components.begin() + index);
}

} // namespace VFX
