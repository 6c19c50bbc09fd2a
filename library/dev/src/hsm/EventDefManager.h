#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/EventPool.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace SYS {
class AbstractTimeModifier;
}

namespace HSM {

class Event;

// Owns the event types of one game engine, creates and stamps their events,
// keeps the live ones and pools the released ones. Seen by scripts as the
// global table "Event".
class EventDefManager : public virtual LuaPlus::Bound
{
public:
    explicit EventDefManager(SYS::AbstractTimeModifier* timeModifier);
    virtual ~EventDefManager();
    EventDefManager(const EventDefManager&) = delete;
    EventDefManager& operator=(const EventDefManager&) = delete;

    // Sorts the parameters by name. A name already registered keeps its first
    // definition in the map; the new one is still returned.
    EventDef* RegisterEventDef(const std::string& name, std::vector<EventParameterDef> parameters, int32_t priority,
                               bool exclusive, bool alone);
    // Throws EventCreationException for an unknown name.
    EventDef* GetEventDef(const std::string& name) const;
    // Null for an unknown name.
    EventDef* FindEventDef(const std::string& name) const;

    void RegisterLua(LuaPlus::LuaState* state);
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);
    // The metatable of every event table, for that state.
    const LuaPlus::LuaObject& GetEventMethodTable(LuaPlus::LuaState* state);
    void ResetLuaObjects();

    // Count 0, not stamped, not counted, not live yet.
    Event* NewEvent(EventDef* definition, const std::string& source, const std::string& destination,
                    const std::vector<ParameterValue>& values);
    // Creation time, creation number, into the live set.
    void StampEvent(Event* event);
    // For an event whose count has fallen to zero.
    void ReleaseEvent(Event* event);
    void RemoveLiveEvent(Event* event) { liveEvents.erase(event); }
    bool IsLiveEvent(const Event* event) const { return liveEvents.count(const_cast<Event*>(event)) != 0; }
    std::size_t GetLiveEventCount() const { return liveEvents.size(); }

    SYS::AbstractTimeModifier* GetTimeModifier() const { return timeModifier; }
    // 0 without a time modifier.
    double GetCurrentTime() const;
    uint32_t GetCreationCounter() const { return creationCounter; }
    bool IsUsingPool() const { return usePool; }
    void UseEventPool(bool value) { usePool = value; }
    EventPool& GetPool() { return *pool; }

private:
    int RegisterEventDefLUA(lua_State* L);
    int DereferenceEventLUA(lua_State* L);
    int IsValidLUA(lua_State* L);

    // Nodes of the live set are recycled: an event's life costs no allocation.
    std::pmr::unsynchronized_pool_resource liveEventNodes;
    std::pmr::set<Event*> liveEvents{&liveEventNodes};
    std::unique_ptr<EventPool> pool;
    std::unordered_map<std::string, EventDef*> definitions;
    // Every definition made, also those a later registration of their name
    // kept out of the map: their events still point to them.
    std::vector<std::unique_ptr<EventDef>> ownedDefinitions;
    uint32_t creationCounter = 0;
    LuaPlus::LuaObject eventTable;
    LuaPlus::LuaObject eventMethodTable;
    SYS::AbstractTimeModifier* timeModifier;
    bool registerNamesInDictionary = true;
    bool usePool = true;
};

} // namespace HSM
