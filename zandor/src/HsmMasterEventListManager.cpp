/*
 * Events queue in two lists per manager and leave them in batches, while two small helpers read
 * and write the fields of an agent's Lua table. Sending stamps a batch with one trigger date, then
 * passes it to the network, to the target agent's incoming list, or both. Receiving turns that
 * date into a delay and hands the event to the game timers. The date is thus what links the two
 * sides: the sender sets it and the receiver measures it against its own loop time.
 */
#include "zandor/src/HsmMasterEventListManager.h"

#include <cmath>

#include <lua.hpp>

#include "library/dev/src/gaf/TimeModifier.h"
#include "library/dev/src/gametools/TimerManager.h"
#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/AgentDispatcher.h"
#include "zandor/src/GameEngine.h"
#include "zandor/src/Network.h"
#include "zandor/src/ZandorGame.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

namespace {

const char* const kTriggerDate = "_triggerDate";
const char* const kStartTrajectoryDate = "_startTrajectoryDate";

bool Declares(const HSM::Event& event, const char* name)
{
    // An event may come without a definition; it then declares nothing and its parameters are left
    // alone.
    return event.GetDefinition() && event.GetDefinition()->HasParameter(name);
}

double AsNumber(const HSM::ParameterValue& value)
{
    // An avatar id fits a double exactly and a boolean counts as 1 or 0. Strings, vectors and maps
    // have no number here and give 0.
    switch (value.which()) {
    case HSM::kAvatarIdKind:
        return static_cast<double>(boost::get<std::uint32_t>(value));
    case HSM::kNumberKind:
        return boost::get<double>(value);
    case HSM::kBooleanKind:
        return boost::get<bool>(value) ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

} // namespace

void HsmMasterEventListManager::SendMaster2GhostEventList()
{
    GAF::AbstractTimeModifier* const clock = engine ? engine->GetLoopTimeModifier() : nullptr;
    // One date serves the whole batch, so its events keep a common time. With a loop time of 5000
    // and an extra time of 100, each is stamped 5100.
    const double triggerDate = clock ? clock->GetCurrentLoopTime() + clock->GetExtraTime() : 0.0;
    // The list is emptied before the loop, so an event queued while this batch goes out waits for
    // the next call and cannot disturb the iteration. Without an engine the batch taken here is
    // dropped.
    const std::vector<HSM::EventPtr> events = std::move(outgoing);
    outgoing.clear();
    if (!engine)
        return;
    ZandorGame& game = engine->GetZandorGame();
    for (const HSM::EventPtr& event : events) {
        if (!event)
            continue;
        if (Declares(*event, kTriggerDate))
            event->SetParameter(kTriggerDate, triggerDate);
        // This branch and the local one below are independent: an event can take both, one or
        // neither.
        if (game.IsOnLine() && !game.IsInGameTypeInstantiated()) {
            if (game.GetNetworkMessageLog())
                SYS_LOG_DEBUG(GetLogger(), "HsmMasterEventListManager", "Sending master event %s To network",
                              event->GetName().c_str());
            engine->GetNetwork().SendEventMessage(event, Network::kAvatarEventAction);
        }
        if (game.GetSendGhostNetworkMessageToLocal()) {
            HSM::HsmAgent* const target = engine->GetDispatcher().FindAgent(event->GetDestination());
            // The target gets the event in its incoming list, and it is not scheduled until that
            // manager runs ReceiveMaster2GhostEventList.
            if (target && target->GetMasterEventListManager())
                target->GetMasterEventListManager()->ReceiveMaster2GhostNetworkEvent(event);
        }
    }
}

void HsmMasterEventListManager::ReceiveMaster2GhostEventList()
{
    const std::vector<HSM::EventPtr> events = std::move(incoming);
    incoming.clear();
    if (!engine)
        return;
    GAF::AbstractTimeModifier* const clock = engine->GetLoopTimeModifier();
    const double endOfLoop = clock ? clock->GetCurrentLoopTime() : 0.0;
    const bool log = engine->GetZandorGame().GetNetworkMessageLog();
    for (const HSM::EventPtr& event : events) {
        if (!event)
            continue;
        // The clock's time is only the default, for events that declare no trigger date.
        double date = clock ? clock->GetTime() : 0.0;
        if (Declares(*event, kTriggerDate))
            date = AsNumber(event->GetParameter(kTriggerDate));
        // An event stamped 5100 and handled at loop time 5016 waits 84 ms. One that arrives late
        // gets a negative delay, which is passed on as it is.
        double delay = date - endOfLoop;
        // A date that is no number would break the timers' ordered set.
        if (!std::isfinite(delay)) {
            SYS_LOG_WARN(GetLogger(), "HsmMasterEventListManager", "Event %s has no finite trigger date: sent now",
                         event->GetName().c_str());
            delay = 0.0;
        }
        // The sender's value is replaced by 0 before the event is scheduled, so receivers of the
        // event do not see it.
        if (Declares(*event, kStartTrajectoryDate))
            event->SetParameter(kStartTrajectoryDate, 0.0);
        if (log)
            SYS_LOG_DEBUG(GetLogger(), "HsmMasterEventListManager", "[ Client Network AvatarEvent] Receiving : %s in %f ms",
                          event->ToString().c_str(), delay);
        engine->GetTimerManager().SendGameDelayedEvent(event, delay);
    }
}

void HsmMasterEventListManager::ClearMaster2GhostEventList()
{
    incoming.clear();
    outgoing.clear();
}

bool HsmAttributeHolder::HasAttribute(const std::string& name)
{
    if (!holder || !holder->GetTable().IsTable())
        return false;
    return holder->GetTable().GetByName(name.c_str()).IsNumber();
}

double HsmAttributeHolder::GetAttribute(const std::string& name)
{
    if (!holder || !holder->GetTable().IsTable())
        return 0.0;
    const LuaPlus::LuaObject value = holder->GetTable().GetByName(name.c_str());
    // A string field is converted, and other kinds or a missing field give 0, so HasAttribute is
    // needed to tell a stored 0 from none. The cast rounds to the float precision that
    // SetAttribute writes.
    return static_cast<float>(value.IsNumber() || value.IsString() ? value.ToNumber() : 0.0);
}

void HsmAttributeHolder::SetAttribute(const std::string& name, float value)
{
    if (holder && holder->GetTable().IsTable())
        holder->GetTable().SetNumber(name.c_str(), static_cast<double>(value));
}

void HsmEventParametersStoring::Store(const HSM::EventPtr& event)
{
    if (!event || !holder || !event->GetDefinition())
        return;
    LuaPlus::LuaObject& table = holder->GetTable();
    if (!table.IsTable())
        return;
    LuaPlus::LuaState* const state = table.GetState();
    const std::vector<HSM::EventParameterDef>& parameters = event->GetDefinition()->GetParameters();
    const std::vector<HSM::ParameterValue>& values = event->GetParameterValues();
    // Names and values are parallel lists matched by index, and the shorter one ends the loop.
    // Fields left by an earlier event stay in the table unless this one has a parameter of the
    // same name.
    for (std::size_t i = 0; i < parameters.size() && i < values.size(); ++i) {
        const char* const key = parameters[i].name.c_str();
        const HSM::ParameterValue& value = values[i];
        switch (value.which()) {
        case HSM::kAvatarIdKind:
        case HSM::kNumberKind:
            table.SetNumber(key, AsNumber(value));
            break;
        case HSM::kVectorKind:
            table.SetObject(key, LUA::CreateVectorTable(state, boost::get<SPM::V3d>(value)));
            break;
        case HSM::kBooleanKind:
            // Booleans keep their Lua type here instead of going through AsNumber: in Lua the
            // number 0 counts as true.
            table.SetBoolean(key, boost::get<bool>(value));
            break;
        case HSM::kNumberMapKind: {
            // A new table is made for each map, so entries of an earlier event do not remain in
            // it.
            LuaPlus::LuaObject map;
            map.AssignNewTable(state);
            for (const auto& entry : boost::get<HSM::NumberMap>(value))
                map.SetNumber(entry.first.c_str(), entry.second);
            table.SetObject(key, map);
            break;
        }
        default: {
            // What is left is taken to be a string, and boost::get throws on another kind. A kind
            // added to ParameterValue needs its own case above.
            const std::string& text = boost::get<std::string>(value);
            // The length is passed along, so the text does not depend on a terminating zero.
            table.SetString(key, text.c_str(), static_cast<int>(text.size()));
            break;
        }
        }
    }
}

} // namespace Zandor
