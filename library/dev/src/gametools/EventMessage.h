#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchRecords.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace HSM {
class EventDefManager;
}

namespace LuaPlus {
class LuaObject;
class LuaState;
}

namespace NFW {
namespace Client {
class Client;
}
}

namespace GameTools {

// A match action that the game tools build; adds no bytes.
class BaseMessage : public NFW::Common::ActionBase
{
public:
    ~BaseMessage() override;

    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
};

// The network form of a state-machine event: names as dictionary indexes,
// the parameters packed in the definition's order, the creation time.
class EventMessage : public BaseMessage
{
public:
    using Params = SYS::ByteBuffer;

    // A string parameter's length travels in one byte.
    static constexpr std::size_t kMaxStringLength = 255;

    ~EventMessage() override;

    // The dictionary's names; empty, with an ERROR, for an id without one
    // (source and destination 0 mean none and log nothing).
    const std::string& GetName() const;
    const std::string& GetSource() const;
    const std::string& GetDestination() const;
    // The name's index, 0 when the dictionary does not hold it.
    std::uint16_t SetName(const std::string& name);
    std::uint16_t SetSource(const std::string& name);
    std::uint16_t SetDestination(const std::string& name);

    // False, with an ERROR, for an event that cannot travel: a string of more
    // than 255 bytes, a number map whose keys are not its definition's, a
    // parameter of a type that has no packing.
    bool SetFromEvent(const HSM::EventPtr& event);
    // The packed size of the event's parameters.
    static std::size_t ComputeParamsSize(const HSM::Event& event);
    // The parameters present in `params`; one whose bytes would run past the
    // end is left out with an ERROR, and so are those after it.
    HSM::ParameterMap ReadParams() const;

    std::uint16_t GetNameId() const { return nameId; }
    std::uint16_t GetSourceId() const { return sourceId; }
    std::uint16_t GetDestinationId() const { return destinationId; }
    void SetIds(std::uint16_t name, std::uint16_t source, std::uint16_t destination)
    {
        nameId = name;
        sourceId = source;
        destinationId = destination;
    }
    const Params& GetParams() const { return params; }
    Params& GetParams() { return params; }
    double GetDate() const { return date; }
    void SetDate(double value) { date = value; }
    HSM::EventDef* GetDefinition() const { return definition; }
    void SetDefinition(HSM::EventDef* value) { definition = value; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        BaseMessage::serialize(ar, version);
        ar & nameId & sourceId & destinationId & params & date;
    }

private:
    std::uint16_t nameId = 0;
    std::uint16_t sourceId = 0;
    std::uint16_t destinationId = 0;
    Params params;
    double date = 0.0;
    // Not sent.
    HSM::EventDef* definition = nullptr;
};

class BaseMessageInitializer
{
public:
    virtual ~BaseMessageInitializer();
};

// Turns received event messages into events of the sport's definitions.
class EventMessageInitializer : public BaseMessageInitializer
{
public:
    explicit EventMessageInitializer(HSM::EventDefManager* manager);
    ~EventMessageInitializer() override;

    // Throws HSM::EventCreationException for an unknown name or parameters
    // the definition refuses. With a Lua state the event's table is made too,
    // into `luaTable` when given.
    HSM::EventPtr CreateEventFromMessage(EventMessage& message, LuaPlus::LuaState* state = nullptr,
                                         LuaPlus::LuaObject* luaTable = nullptr) const;

    HSM::EventDefManager* GetManager() const { return manager; }

private:
    HSM::EventDefManager* manager;
};

// The message-initializer slot: the initializer a sport client installed
// for the messages it receives, else a plain one. A client puts the plain one
// back before its own goes, so the slot never names a destroyed initializer.
BaseMessageInitializer& GetMessageInitializer();
// Not owned; null installs the plain initializer.
void SetMessageInitializer(BaseMessageInitializer* initializer);

// Encodes the message and sends it as a match action of that type.
void SendEventMessage(NFW::Client::Client& client, NFW::Common::ActionBase::Type type, const EventMessage& message);

// The Lua methods "SendServerEvent" and "SendAvatarEvent": the event under
// the table's "__object" as an action of that type. A table without a live
// event raises the Lua argument error "bad argument" (argument 1 after the
// network table).
void SendEventFromLua(NFW::Client::Client& client, NFW::Common::ActionBase::Type type,
                      const LuaPlus::LuaObject& eventTable);

} // namespace GameTools
