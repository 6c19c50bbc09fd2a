#pragma once
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/gaf/DownloadOwner.h"
#include "library/dev/src/lsd/AttributeHolder.h"

namespace IPT { class CommandCategory; }

namespace LSD {

class Agent;
class CommandCustomizationInterface;
class LoaderInformationInterface;
class Element;
class ElementHandle;
class Level;
class Object;

// Per-level behaviour that game modules attach to a level.
class LevelComponent : public virtual LuaPlus::Bound
{
public:
    explicit LevelComponent(Level& level) : level(level) {}
    LevelComponent(const LevelComponent&) = delete;
    LevelComponent& operator=(const LevelComponent&) = delete;
    virtual ~LevelComponent() = default;
    virtual std::string GetName() const = 0;
    virtual void Compute() {}
    virtual void OnPostLoad() {}
    virtual void OnClear() {}
    // Receives the component's table in "Level".Components.
    virtual void PublishToLua(LuaPlus::LuaObject&) {}

    Level& GetLevel() const { return level; }

private:
    Level& level;
};

// One loaded level: its elements and components (owned), its attributes and
// the deferred work that must die with it (filled from other threads too).
class Level : public GAF::DownloadOwner, public AttributeHolder
{
public:
    // Identity of a lazy compute callback the engine queued for this level.
    using LazyCallback = const void*;

    // Both links serve the level's command sets; without the data paths a
    // level has none.
    explicit Level(LoaderInformationInterface* paths = nullptr,
                   CommandCustomizationInterface* customization = nullptr);
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    // Its downloads dropped, then components, agents and objects deleted.
    ~Level() override;
    virtual void DebugDraw();
    // Components, agents, then objects.
    virtual void Compute();

    void AddObject(Object* object) { objects.push_back(object); }
    void AddAgent(Agent* agent) { agents.push_back(agent); }
    const std::vector<Object*>& GetObjects() const { return objects; }
    const std::vector<Agent*>& GetAgents() const { return agents; }
    // Takes the element out of the world, its level and one list entry; the
    // element is not deleted. True when an entry was unlinked.
    bool RemoveElement(Element* element);
    Agent* FindAgent(const std::string& name) const;
    // Agents first.
    Element* FindElement(const std::string& name) const;
    // Agents counted first, then objects.
    Element* GetElementByIndex(size_t index) const;

    // Owned from now on.
    void AddComponent(LevelComponent* component);
    LevelComponent* GetComponent(const std::string& name) const;
    void RemoveComponent(const std::string& name);
    const std::vector<std::unique_ptr<LevelComponent>>& GetComponents() const { return components; }

    // Components told, every element reset, those not kept deleted.
    void Clear();

    // Any thread; one entry a queued change.
    void AddGraphicChange(const std::shared_ptr<ElementHandle>& element);
    void WithdrawGraphicChanges(const Element* element);
    size_t GetGraphicChangeCount() const;
    // One deferred call an entry, oldest first, until the real-time clock
    // (ms, the precise clock) reaches the deadline; main thread.
    void ApplyGraphicChanges(uint32_t deadline);
    // Every queued change, without deadline.
    void HandleGraphicChanges();

    void RegisterLazyCallback(LazyCallback callback);
    void UnregisterLazyCallback(LazyCallback callback);
    void ClearLazyCallbacks();
    bool HasLazyCallback(LazyCallback callback) const;
    bool IsAccepting() const { return accepting; }
    void SetAccepting(bool value) { accepting = value; }

    // Loads the category from the file under the "Commands" path; kept only
    // when it loaded.
    bool AddCommandSet(const std::string& fileName, const std::string& categoryName);
    void ReloadCommandSets();
    void UpdateCommandSets();
    size_t GetCommandSetCount() const { return commandSets.size(); }
    IPT::CommandCategory* GetCommandSetCategory(size_t index) const;

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    float GetVersion() const { return version; }
    void SetVersion(float value) { version = value; }
    bool IsFresh() const { return fresh; }
    void SetFresh(bool value) { fresh = value; }

private:
    struct CommandSet
    {
        std::string fileName;
        std::string categoryName;
        std::unique_ptr<IPT::CommandCategory> category;
    };

    // False when the queue was empty.
    bool ApplyOneGraphicChange();
    // Replaces the category the record held; false when none loaded.
    bool LoadCommandSet(CommandSet& set);

    std::vector<std::unique_ptr<CommandSet>> commandSets;
    std::string name;
    LoaderInformationInterface* paths;
    CommandCustomizationInterface* customization;
    float version = 0.0f;
    bool fresh = true;
    std::vector<std::unique_ptr<LevelComponent>> components;
    mutable std::recursive_mutex graphicChangesMutex;
    std::deque<std::shared_ptr<ElementHandle>> graphicChanges;
    std::vector<Object*> objects;
    std::vector<Agent*> agents;
    mutable std::recursive_mutex lazyCallbacksMutex;
    std::set<LazyCallback> lazyCallbacks;
    bool accepting = true;
};

} // namespace LSD
