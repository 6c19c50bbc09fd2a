/*
 * Turns HSM events into messages made of dictionary ids, a date and packed parameter bytes, and
 * back again. On the way out SendEventFromLua gets the event, SetFromEvent checks and packs it,
 * and SendEventMessage serializes the result. On the way in CreateEventFromMessage finds the
 * definition by name, and ReadParams walks the bytes in that definition's order. The bytes carry
 * neither parameter names nor types, so both ends need the same definition, and the packing and
 * reading code must agree on the width of each type.
 */
#include "library/dev/src/gametools/EventMessage.h"

#include <cstring>

#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/nfw/Client.h"
#include "library/dev/src/sys/Log.h"

namespace GameTools {

namespace {

const SYS::LoggerPtr& GetLogger()
{
    // Fetched on the first call and then kept, so nothing here depends on the order of static
    // initialization.
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.HSM");
    return logger;
}

// Bytes of a parameter of that type, a string's and a map's aside; 0 for a
// type without packing.
std::size_t FixedSize(std::int32_t type)
{
    // The 0 is also a marker: CanPack refuses such a type and ReadParams stops at it. A new
    // fixed-size type therefore needs its width here as well as a case in SetFromEvent and in
    // ReadParams.
    switch (type) {
    case HSM::kNumberType:
    case HSM::kDateType:
        return 8;
    case HSM::kBooleanType:
        return 1;
    case HSM::kVectorType:
        return 12;
    case HSM::kAvatarIdType:
        return 4;
    default:
        return 0;
    }
}

std::size_t PackedSize(const HSM::EventParameterDef& parameter, const HSM::ParameterValue& value)
{
    // A map costs 8 bytes per key of the definition, as only its values are sent. A string costs
    // one length byte plus its text, so "abc" takes 4.
    switch (parameter.type) {
    case HSM::kNumberMapType:
        return 8 * parameter.keyList.size();
    case HSM::kStringType: {
        const std::string* const text = boost::get<std::string>(&value);
        return 1 + (text ? text->size() : 0);
    }
    default:
        return FixedSize(parameter.type);
    }
}

template <class T>
void Put(std::uint8_t* out, std::size_t& offset, const T& value)
{
    // A copy, not a cast, because values follow each other without padding: after a boolean a
    // double may start at an odd offset. The bytes keep the machine's own order, so sender and
    // receiver must share it.
    std::memcpy(out + offset, &value, sizeof value);
    offset += sizeof value;
}

// Checks no bounds and does not advance; ReadParams makes sure beforehand that the whole parameter
// lies inside the buffer.
template <class T>
T Get(const std::uint8_t* in, std::size_t offset)
{
    T value;
    std::memcpy(&value, in + offset, sizeof value);
    return value;
}

// Sending refuses what the reader could not read back as it was.
bool CanPack(const HSM::EventParameterDef& parameter, const HSM::ParameterValue& value, const std::string& eventName)
{
    switch (parameter.type) {
    // The length travels in a single byte, so 256 would be written as 0 and the reader would lose
    // its place.
    case HSM::kStringType: {
        const std::string* const text = boost::get<std::string>(&value);
        if (text && text->size() > EventMessage::kMaxStringLength) {
            SYS_LOG_ERROR(GetLogger(), "EventMessage",
                          "String parameter %s of event %s is %zu bytes long: at most 255 can be sent",
                          parameter.name.c_str(), eventName.c_str(), text->size());
            return false;
        }
        return true;
    }
    // Keys are not sent, so the reader pairs values with the definition's key list by position.
    // The map must therefore yield the same keys in the same order: with keys a and b defined, a
    // map holding a and c is refused. The sizes are compared first, which keeps the key iterator
    // within the list.
    case HSM::kNumberMapType: {
        const HSM::NumberMap* const map = boost::get<HSM::NumberMap>(&value);
        bool same = map && map->size() == parameter.keyList.size();
        if (same) {
            auto key = parameter.keyList.begin();
            for (const auto& entry : *map)
                same = same && entry.first == *key++;
        }
        if (!same)
            SYS_LOG_ERROR(GetLogger(), "EventMessage",
                          "Number map parameter %s of event %s does not hold the keys of its definition",
                          parameter.name.c_str(), eventName.c_str());
        return same;
    }
    default:
        if (FixedSize(parameter.type) == 0) {
            SYS_LOG_ERROR(GetLogger(), "EventMessage", "Parameter %s of event %s has type %d, which cannot be sent",
                          parameter.name.c_str(), eventName.c_str(), parameter.type);
            return false;
        }
        return true;
    }
}

std::uint16_t IndexOf(const std::string& name)
{
    const std::uint32_t index = HSM::Dictionary::GetInstance()->GetIndex(name);
    // Ids are 16 bits wide: 65535 is kept, while 65536 becomes 0 instead of wrapping onto another
    // name's id.
    return index > 0xFFFF ? 0 : static_cast<std::uint16_t>(index);
}

} // namespace

BaseMessage::~BaseMessage() = default;
EventMessage::~EventMessage() = default;

const std::string& EventMessage::GetName() const
{
    const std::string& name = HSM::Dictionary::GetInstance()->GetName(nameId);
    if (name.empty())
        SYS_LOG_ERROR(GetLogger(), "EventMessage", "Can't find event name for id %u", static_cast<unsigned>(nameId));
    return name;
}

const std::string& EventMessage::GetSource() const
{
    const std::string& name = HSM::Dictionary::GetInstance()->GetName(sourceId);
    // Id 0 may have no name without an error being logged, unlike in GetName, where an empty name
    // is logged for any id.
    if (name.empty() && sourceId != 0)
        SYS_LOG_ERROR(GetLogger(), "EventMessage", "Can't find event source for id %u",
                      static_cast<unsigned>(sourceId));
    return name;
}

const std::string& EventMessage::GetDestination() const
{
    const std::string& name = HSM::Dictionary::GetInstance()->GetName(destinationId);
    if (name.empty() && destinationId != 0)
        SYS_LOG_ERROR(GetLogger(), "EventMessage", "Can't find event destination for id %u",
                      static_cast<unsigned>(destinationId));
    return name;
}

std::uint16_t EventMessage::SetName(const std::string& name)
{
    return nameId = IndexOf(name);
}

std::uint16_t EventMessage::SetSource(const std::string& name)
{
    return sourceId = IndexOf(name);
}

std::uint16_t EventMessage::SetDestination(const std::string& name)
{
    return destinationId = IndexOf(name);
}

std::size_t EventMessage::ComputeParamsSize(const HSM::Event& event)
{
    const HSM::EventDef* const eventDefinition = event.GetDefinition();
    if (!eventDefinition)
        return 0;
    const auto& parameters = eventDefinition->GetParameters();
    const auto& values = event.GetParameterValues();
    std::size_t size = 0;
    // Stops at the shorter of the two lists; SetFromEvent uses the same bound when it checks and
    // writes, so the three loops cover the same parameters.
    for (std::size_t i = 0; i < parameters.size() && i < values.size(); ++i)
        size += PackedSize(parameters[i], values[i]);
    return size;
}

bool EventMessage::SetFromEvent(const HSM::EventPtr& event)
{
    definition = event ? event->GetDefinition() : nullptr;
    if (!definition)
        return false;
    const auto& parameters = definition->GetParameters();
    const auto& values = event->GetParameterValues();
    // Every parameter is checked before the first id or byte is changed. On refusal the ids, date
    // and bytes stay as they were, though the definition is already the new event's.
    for (std::size_t i = 0; i < parameters.size() && i < values.size(); ++i)
        if (!CanPack(parameters[i], values[i], event->GetName()))
            return false;

    SetName(event->GetName());
    SetSource(event->GetSource());
    SetDestination(event->GetDestination());
    date = event->GetTimeCreation();
    // Sized in full up front, since the writes below go through a raw pointer and never grow the
    // buffer. A number, a boolean and the string "abc" take 8 + 1 + 4 = 13 bytes: the number at 0,
    // the boolean at 8, the length 3 at 9 and the text from 10 to 12.
    params.assign(ComputeParamsSize(*event), 0);

    std::uint8_t* const out = params.data();
    std::size_t offset = 0;
    for (std::size_t i = 0; i < parameters.size() && i < values.size(); ++i) {
        const HSM::ParameterValue& value = values[i];
        switch (value.which()) {
        case HSM::kAvatarIdKind:
            Put(out, offset, boost::get<std::uint32_t>(value));
            break;
        case HSM::kNumberKind:
            Put(out, offset, boost::get<double>(value));
            break;
        case HSM::kVectorKind: {
            const SPM::V3d& v = boost::get<SPM::V3d>(value);
            Put(out, offset, v.x);
            Put(out, offset, v.y);
            Put(out, offset, v.z);
            break;
        }
        case HSM::kBooleanKind:
            out[offset++] = boost::get<bool>(value) ? 1 : 0;
            break;
        case HSM::kNumberMapKind:
            // CanPack has matched the map's order with the definition's key list, so the values
            // alone are enough.
            for (const auto& entry : boost::get<HSM::NumberMap>(value))
                Put(out, offset, entry.second);
            break;
        case HSM::kStringKind: {
            const std::string& text = boost::get<std::string>(value);
            out[offset++] = static_cast<std::uint8_t>(text.size());
            std::memcpy(out + offset, text.data(), text.size());
            offset += text.size();
            break;
        }
        default:
            break;
        }
    }
    return true;
}

HSM::ParameterMap EventMessage::ReadParams() const
{
    HSM::ParameterMap values;
    // SetDefinition or SetFromEvent has to come first; without a definition the bytes cannot be
    // told apart and the result is empty.
    if (!definition)
        return values;
    const std::uint8_t* const in = params.data();
    const std::size_t end = params.size();
    std::size_t position = 0;
    for (const HSM::EventParameterDef& parameter : definition->GetParameters()) {
        // Bytes that end early are no error: the remaining parameters are just absent from the
        // result. The check also guarantees that the length byte of a string can be read below.
        if (position >= end)
            break;
        std::size_t size = FixedSize(parameter.type);
        if (parameter.type == HSM::kNumberMapType)
            size = 8 * parameter.keyList.size();
        else if (parameter.type == HSM::kStringType)
            size = 1 + in[position];
        // Comparing with the bytes left cannot wrap, as position is below end here. A string whose
        // length byte says 10 needs 11 bytes, so with 6 left it is refused. The loop then ends,
        // because the start of the next parameter is unknown; the values read before are still
        // returned.
        if (size == 0 || size > end - position) {
            SYS_LOG_ERROR(GetLogger(), "EventMessage",
                          "Parameter %s of event %s runs past the end of the parameters: left out",
                          parameter.name.c_str(), definition->GetName().c_str());
            break;
        }
        switch (parameter.type) {
        case HSM::kNumberType:
        case HSM::kDateType:
            values[parameter.name] = Get<double>(in, position);
            break;
        case HSM::kBooleanType:
            values[parameter.name] = in[position] != 0;
            break;
        case HSM::kVectorType:
            values[parameter.name] =
                SPM::V3d(Get<float>(in, position), Get<float>(in, position + 4), Get<float>(in, position + 8));
            break;
        case HSM::kNumberMapType: {
            HSM::NumberMap map;
            std::size_t offset = position;
            for (const std::string& key : parameter.keyList) {
                map[key] = Get<double>(in, offset);
                offset += 8;
            }
            values[parameter.name] = map;
            break;
        }
        case HSM::kAvatarIdType:
            values[parameter.name] = Get<std::uint32_t>(in, position);
            break;
        case HSM::kStringType:
            // Skips the length byte, which size includes. The explicit length keeps zero bytes
            // inside the text.
            values[parameter.name] = std::string(reinterpret_cast<const char*>(in + position + 1), size - 1);
            break;
        default:
            break;
        }
        position += size;
    }
    return values;
}

BaseMessageInitializer::~BaseMessageInitializer() = default;

namespace {

BaseMessageInitializer& PlainMessageInitializer()
{
    static BaseMessageInitializer plain;
    return plain;
}

// Returns a reference to the pointer itself, so that SetMessageInitializer can assign through it.
BaseMessageInitializer*& InstalledMessageInitializer()
{
    static BaseMessageInitializer* installed = nullptr;
    return installed;
}

} // namespace

BaseMessageInitializer& GetMessageInitializer()
{
    BaseMessageInitializer* const installed = InstalledMessageInitializer();
    return installed ? *installed : PlainMessageInitializer();
}

void SetMessageInitializer(BaseMessageInitializer* initializer)
{
    // Null brings the plain initializer back. The pointer is not owned here, so the object must
    // outlive its installation.
    InstalledMessageInitializer() = initializer;
}

EventMessageInitializer::EventMessageInitializer(HSM::EventDefManager* manager_)
    : manager(manager_)
{
}

EventMessageInitializer::~EventMessageInitializer() = default;

HSM::EventPtr EventMessageInitializer::CreateEventFromMessage(EventMessage& message, LuaPlus::LuaState* state,
                                                              LuaPlus::LuaObject* luaTable) const
{
    if (!manager)
        throw HSM::EventCreationException("no event definitions for event messages");
    // The definition must be set before ReadParams, which returns nothing without one.
    message.SetDefinition(manager->GetEventDef(message.GetName()));
    const HSM::ParameterMap values = message.ReadParams();
    HSM::EventPtr event =
        message.GetDefinition()->CreateEventPtr(values, message.GetSource(), message.GetDestination());
    // The event takes the date carried by the message, so it keeps the sender's creation time, not
    // the time of arrival.
    event->SetTimeCreation(message.GetDate());
    // Without a Lua state no table is made and luaTable is left untouched.
    if (state) {
        LuaPlus::LuaObject table = event->ToLua(state);
        if (luaTable)
            *luaTable = table;
    }
    return event;
}

void SendEventMessage(NFW::Client::Client& client, NFW::Common::ActionBase::Type type, const EventMessage& message)
{
    NET::Data body;
    NET::Serializer::ToData(message, body);
    client.SendAction(type, body.GetBytes(), body.GetSize());
}

void SendEventFromLua(NFW::Client::Client& client, NFW::Common::ActionBase::Type type,
                      const LuaPlus::LuaObject& eventTable)
{
    const HSM::EventPtr event(HSM::Event::GetFromLua(eventTable));
    if (!event)
        LuaPlus::ThrowObjectExpected(eventTable, 2, "HSM::Event");
    EventMessage message;
    // An event that SetFromEvent refuses is not sent, and the caller is not told, as nothing is
    // returned.
    if (message.SetFromEvent(event))
        SendEventMessage(client, type, message);
}

} // namespace GameTools
