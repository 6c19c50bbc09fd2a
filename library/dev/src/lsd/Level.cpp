/*
 * Owns a level's agents, objects, components and command sets, and runs, searches, clears and
 * destroys them. Compute goes through components, then agents, then objects. Deferred graphic work
 * waits in a queue of element handles, which the Apply and Handle methods drain one call at a
 * time. That queue and the set of lazy callbacks each have their own mutex; the element lists have
 * none.
 */
#include "library/dev/src/lsd/Level.h"

#include <algorithm>

#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/GameCommandCustomization.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/renderer/RenderLists.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Time.h"

namespace LSD {

namespace {

// Unlinks the first entry naming the element.
template <class Kind>
bool UnlinkFirst(std::vector<Kind*>& list, const Element* element)
{
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        // Both sides are compared as Element pointers, since the caller knows only the base type.
        // Returning right after the erase matters, because the iterator is no longer valid.
        if (static_cast<const Element*>(*entry) == element) {
            list.erase(entry);
            return true;
        }
    }
    return false;
}

} // namespace

Level::Level(LoaderInformationInterface* paths, CommandCustomizationInterface* customization)
    : paths(paths), customization(customization)
{
}

Level::~Level()
{
    // No download may reach the elements about to go.
    CancelDownloads();
    // Components go while the elements still exist, so a component's destructor can still reach
    // them.
    components.clear();
    // Each element's destructor withdraws its own queued changes.
    std::vector<Agent*> dyingAgents;
    // The member list is emptied before the deletions, so an element's destructor that calls back
    // into the level finds no half-destroyed neighbours there and cannot disturb this loop.
    dyingAgents.swap(agents);
    for (Agent* agent : dyingAgents)
        delete agent;
    std::vector<Object*> dyingObjects;
    dyingObjects.swap(objects);
    for (Object* object : dyingObjects)
        delete object;
    {
        const std::lock_guard<std::recursive_mutex> lock(graphicChangesMutex);
        graphicChanges.clear();
    }
    ClearLazyCallbacks();
    commandSets.clear();
}

bool Level::LoadCommandSet(CommandSet& set)
{
    // Dropped first, so a failure at any later step leaves the set without a category instead of
    // with an outdated one.
    set.category.reset();
    if (!paths)
        return false;
    IPT::CommandParser parser;
    // Customization has to reach the parser before the file is loaded and the category is created
    // from it.
    if (customization)
        customization->CustomizeCommands(parser);
    if (!parser.LoadFile(SYS::JoinPath(paths->GetDataRoot("Commands"), set.fileName)))
        return false;
    set.category.reset(parser.CreateCategory(set.categoryName));
    return set.category != nullptr;
}

bool Level::AddCommandSet(const std::string& fileName, const std::string& categoryName)
{
    std::unique_ptr<CommandSet> set(new CommandSet{fileName, categoryName, nullptr});
    // A set that fails its first load is not stored, so it takes up no index.
    if (!LoadCommandSet(*set))
        return false;
    commandSets.push_back(std::move(set));
    return true;
}

// A set whose reload fails keeps its place, so the indexes of the others do not shift. It has no
// category until a later reload succeeds.
void Level::ReloadCommandSets()
{
    for (const auto& set : commandSets)
        LoadCommandSet(*set);
}

void Level::UpdateCommandSets()
{
    for (const auto& set : commandSets)
        if (set->category)
            set->category->Update();
}

// The pointer is borrowed and ends with the next reload, so callers must fetch it again
// afterwards. Null means an index out of range or a set whose reload failed.
IPT::CommandCategory* Level::GetCommandSetCategory(size_t index) const
{
    return index < commandSets.size() ? commandSets[index]->category.get() : nullptr;
}

void Level::DebugDraw()
{
    // Every element draws only under a debug flag: without one, no visit.
    const DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance();
    if (!batch || !batch->IsAnyDebugFlagSet())
        return;
    for (Agent* agent : agents)
        agent->DebugDraw();
    for (Object* object : objects)
        object->DebugDraw();
}

void Level::Compute()
{
    for (const auto& component : components)
        component->Compute();
    // Agents must not be added to or removed from the list while this loop runs, as that would
    // invalidate its iterators.
    for (Agent* agent : agents)
        agent->Compute();
    // Elements lie apart in memory: the next ones are fetched while one computes.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Renderer::PrefetchAhead(objects, i);
        // The size is read again each round, so an object appended during this loop is computed in
        // the same pass.
        objects[i]->Compute();
    }
}

// Unlinks the element without deleting it, so the caller is left responsible for it. False can
// also mean that it was in neither list, although it has by then left the world and its level.
bool Level::RemoveElement(Element* element)
{
    if (!element)
        return false;
    element->RemoveFromWorld();
    if (element->GetLevel())
        element->SetLevel(nullptr);
    return UnlinkFirst(agents, element) || UnlinkFirst(objects, element);
}

Agent* Level::FindAgent(const std::string& wanted) const
{
    for (Agent* agent : agents)
        if (agent->GetName() == wanted)
            return agent;
    return nullptr;
}

Element* Level::FindElement(const std::string& wanted) const
{
    // Agents come first: an agent hides an object of the same name.
    if (Agent* const agent = FindAgent(wanted))
        return agent;
    for (Object* object : objects)
        if (object->GetName() == wanted)
            return object;
    return nullptr;
}

Element* Level::GetElementByIndex(size_t index) const
{
    if (index < agents.size())
        return agents[index];
    // Objects are numbered on from the agents. With 3 agents and 5 objects, index 4 gives the
    // second object and index 8 gives null.
    index -= agents.size();
    return index < objects.size() ? objects[index] : nullptr;
}

void Level::AddComponent(LevelComponent* component)
{
    // The level takes ownership of the component; null is ignored.
    if (component)
        components.emplace_back(component);
}

LevelComponent* Level::GetComponent(const std::string& wanted) const
{
    for (const auto& component : components)
        if (component->GetName() == wanted)
            return component.get();
    return nullptr;
}

void Level::RemoveComponent(const std::string& wanted)
{
    for (auto component = components.begin(); component != components.end(); ++component) {
        if ((*component)->GetName() == wanted) {
            // Destroys the component and invalidates the iterator, hence the immediate return.
            // Just the first component of that name goes.
            components.erase(component);
            return;
        }
    }
}

void Level::Clear()
{
    // Components are told and elements reset before the first deletion, so these calls can still
    // reach the whole level. Kept elements are reset as well.
    for (const auto& component : components)
        component->OnClear();
    for (Agent* agent : agents)
        agent->Reset();
    for (Object* object : objects)
        object->Reset();
    std::vector<Object*> keptObjects;
    for (Object* object : objects) {
        if (object->IsKeptOnLevelClear())
            keptObjects.push_back(object);
        else
            delete object;
    }
    objects.swap(keptObjects);
    std::vector<Agent*> keptAgents;
    for (Agent* agent : agents) {
        if (agent->IsKeptOnLevelClear())
            keptAgents.push_back(agent);
        else
            delete agent;
    }
    agents.swap(keptAgents);
}

void Level::AddGraphicChange(const std::shared_ptr<ElementHandle>& element)
{
    const std::lock_guard<std::recursive_mutex> lock(graphicChangesMutex);
    // One entry stands for one deferred call, so an element queued three times gets three runs.
    // The queue holds handles, so an entry does not keep its element alive.
    graphicChanges.push_back(element);
}

void Level::WithdrawGraphicChanges(const Element* element)
{
    if (!element)
        return;
    // By handle: a dying element's handle no longer names it.
    const std::shared_ptr<ElementHandle>& handle = element->GetHandle();
    const std::lock_guard<std::recursive_mutex> lock(graphicChangesMutex);
    // Takes out each entry with this handle, however often it was queued, and keeps the order of
    // the rest.
    graphicChanges.erase(std::remove(graphicChanges.begin(), graphicChanges.end(), handle), graphicChanges.end());
}

size_t Level::GetGraphicChangeCount() const
{
    const std::lock_guard<std::recursive_mutex> lock(graphicChangesMutex);
    // The count is a snapshot: another thread may change the queue as soon as the lock is
    // released.
    return graphicChanges.size();
}

bool Level::ApplyOneGraphicChange()
{
    std::shared_ptr<ElementHandle> entry;
    {
        const std::lock_guard<std::recursive_mutex> lock(graphicChangesMutex);
        if (graphicChanges.empty())
            return false;
        // The handle is copied out and the lock released before the call runs, so a slow change
        // does not hold up threads that want to queue more.
        entry = graphicChanges.front();
        graphicChanges.pop_front();
    }
    // Elements die on this thread only: a live entry stays alive here.
    if (Element* const element = entry->GetElement())
        element->RunOneDeferredCall();
    // True means that an entry was taken, even if its element was already gone; otherwise a dead
    // entry would stop the draining loops early.
    return true;
}

// The deadline is on the same scale as SYS::GetPreciseTime. If it has already passed, nothing is
// applied and the entries wait for a later call.
void Level::ApplyGraphicChanges(uint32_t deadline)
{
    // The clock is read before every entry: the last change may end late.
    while (GetGraphicChangeCount() != 0 && SYS::GetPreciseTime() < double(deadline) && ApplyOneGraphicChange()) {
    }
}

void Level::HandleGraphicChanges()
{
    // Without a deadline this also applies changes queued while it runs, so a change that always
    // queues another would keep it from ending.
    while (ApplyOneGraphicChange()) {
    }
}

void Level::RegisterLazyCallback(LazyCallback callback)
{
    const std::lock_guard<std::recursive_mutex> lock(lazyCallbacksMutex);
    // Registering a callback twice stores it once, so a single unregister removes it.
    lazyCallbacks.insert(callback);
}

void Level::UnregisterLazyCallback(LazyCallback callback)
{
    const std::lock_guard<std::recursive_mutex> lock(lazyCallbacksMutex);
    lazyCallbacks.erase(callback);
}

void Level::ClearLazyCallbacks()
{
    const std::lock_guard<std::recursive_mutex> lock(lazyCallbacksMutex);
    lazyCallbacks.clear();
}

bool Level::HasLazyCallback(LazyCallback callback) const
{
    const std::lock_guard<std::recursive_mutex> lock(lazyCallbacksMutex);
    return lazyCallbacks.count(callback) != 0;
}

} // namespace LSD
