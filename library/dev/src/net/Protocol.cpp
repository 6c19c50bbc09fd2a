#include "library/dev/src/net/Protocol.h"

#include <algorithm>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetLog.h"

namespace NET {

namespace {

// One byte after the length, counted by it, never looked at.
const unsigned int kCountedHeaderSize = 1;
const std::uint32_t kMaxWideEntryCount = 0xFFFF;
const std::size_t kMaxMessageCount = 255;

// A codec's reading into a new layer of its own, moved into the packet's.
template <class Layer, class Read>
int ReadIntoLayer(Layer& out, Read read)
{
    std::unique_ptr<Layer> layer;
    const int result = read(layer);
    if (layer)
        out = std::move(*layer);
    return result;
}

template <class T>
T Get(const char* buffer)
{
    T value;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

template <class T>
void Put(char* out, T value)
{
    std::memcpy(out, &value, sizeof value);
}

unsigned int ToUnsigned(std::uint64_t value)
{
    return static_cast<unsigned int>(std::min<std::uint64_t>(value, std::numeric_limits<unsigned int>::max()));
}

} // namespace

TransportProtocol::~TransportProtocol() = default;
SessionProtocol::~SessionProtocol() = default;
ApplicationProtocol::~ApplicationProtocol() = default;

unsigned int Brisk_TransportProtocolBase::GetHeaderSize(const TransportLayer&, unsigned int) const
{
    return GetFixedHeaderSize() + kCountedHeaderSize;
}

unsigned int Brisk_TransportProtocolBase::GetCountedHeaderSize(const TransportLayer&) const
{
    return kCountedHeaderSize;
}

bool Brisk_TransportProtocolBase::IsValid(const char* buffer, unsigned int size) const
{
    if (size < GetFixedHeaderSize())
        return true;
    return Get<std::uint16_t>(buffer) == kMagic;
}

unsigned int Brisk_TransportProtocolBase::GetPacketSize(const char* buffer, unsigned int size) const
{
    if (size < 2)
        return 0;
    unsigned int consumed = 0;
    const std::uint64_t length = ReadLength(buffer + 2, size - 2, consumed);
    const std::uint64_t packetSize = length + GetFixedHeaderSize();
    if (consumed == 0 || size < packetSize)
        return 0;
    return static_cast<unsigned int>(packetSize);
}

int TransportProtocol::ReadInto(const char* buffer, unsigned int size, TransportLayer& out) const
{
    return ReadIntoLayer(out, [&](std::unique_ptr<TransportLayer>& layer) { return Read(buffer, size, layer); });
}

int Brisk_TransportProtocolBase::Read(const char* buffer, unsigned int size, std::unique_ptr<TransportLayer>& out) const
{
    out = std::make_unique<TransportLayer>();
    return ReadInto(buffer, size, *out);
}

int Brisk_TransportProtocolBase::ReadInto(const char* buffer, unsigned int size, TransportLayer& out) const
{
    if (size < 2)
        return -1;
    unsigned int consumed = 0;
    const std::uint32_t length = ReadLength(buffer + 2, size - 2, consumed);
    if (length == 0)
        return -1;
    out.SetLength(length);
    const unsigned int fixed = GetFixedHeaderSize();
    return static_cast<int>(size > fixed ? fixed + kCountedHeaderSize : fixed);
}

int Brisk_TransportProtocolBase::GeneratePacketInBuffer(const TransportLayer&, unsigned int payloadSize, char* out,
                                                        unsigned int room) const
{
    if (room < 2)
        return -1;
    Put(out, kMagic);
    if (!IsLengthValid(payloadSize)) {
        SYS_LOG_ERROR(GetLogger(), "Brisk_TransportProtocol", "[Send]: Msg too large, discarding msg");
        return -1;
    }
    const unsigned int written = WriteLength(out + 2, payloadSize, room - 2);
    const unsigned int fixed = GetFixedHeaderSize();
    if (written == 0 || room < fixed + kCountedHeaderSize)
        return -1;
    out[fixed] = 0;
    return static_cast<int>(fixed + kCountedHeaderSize);
}

unsigned int Brisk_SessionProtocol::GetSize(const SessionLayer& layer) const
{
    std::uint64_t size = 4;
    if (layer.HasFlag(SessionLayer::kServiceCodeFlag))
        size += 3;
    if (layer.HasFlag(SessionLayer::kListFlag))
        size += (layer.HasFlag(SessionLayer::kWideCountFlag) ? 2 : 1) + 4 * std::uint64_t(layer.GetEntryCount());
    if (layer.HasFlag(SessionLayer::kCorrelatorFlag))
        size += 4;
    if (layer.HasFlag(SessionLayer::kExtraWordFlag))
        size += 4;
    return ToUnsigned(size);
}

int SessionProtocol::ParseInto(const char* buffer, unsigned int size, SessionLayer& out) const
{
    return ReadIntoLayer(out, [&](std::unique_ptr<SessionLayer>& layer) { return Parse(buffer, size, layer); });
}

int Brisk_SessionProtocol::Parse(const char* buffer, unsigned int size, std::unique_ptr<SessionLayer>& out) const
{
    out = std::make_unique<SessionLayer>();
    return ParseInto(buffer, size, *out);
}

int Brisk_SessionProtocol::ParseInto(const char* buffer, unsigned int size, SessionLayer& layer) const
{
    if (size < 2)
        return -1;
    const std::uint16_t flags = Get<std::uint16_t>(buffer);
    const std::uint8_t width = (flags & SessionLayer::kWideCountFlag) ? 2 : 1;
    unsigned int position = 2;
    if (flags & SessionLayer::kServiceCodeFlag) {
        if (size < 5)
            return -1;
        std::memcpy(layer.serviceCode, buffer + position, 3);
        position += 3;
    }
    if (size - position < 2)
        return -1;
    layer.sequenceNumber = Get<std::uint16_t>(buffer + position);
    position += 2;
    if (flags & SessionLayer::kListFlag) {
        if (size - position < width)
            return -1;
        const std::uint32_t count = width == 2 ? Get<std::uint16_t>(buffer + position)
                                               : static_cast<std::uint8_t>(buffer[position]);
        position += width;
        if (size - position < 4 * std::uint64_t(count))
            return -1;
        for (std::uint32_t i = 0; i < count; ++i, position += 4)
            layer.AddEntry(Get<std::uint32_t>(buffer + position));
    }
    if (flags & SessionLayer::kCorrelatorFlag) {
        if (size - position < 4)
            return -1;
        layer.correlator = Get<std::uint32_t>(buffer + position);
        position += 4;
    }
    if (flags & SessionLayer::kExtraWordFlag) {
        if (size - position < 4)
            return -1;
        layer.extraWord = Get<std::uint32_t>(buffer + position);
        position += 4;
    }
    // The flag word stays as received, whatever adding the entries set.
    layer.flags = flags;
    layer.countWidth = width;
    return static_cast<int>(position);
}

int Brisk_SessionProtocol::Write(const SessionLayer& layer, char* out, unsigned int room) const
{
    if (room < 2)
        return -1;
    Put(out, layer.GetFlags());
    unsigned int position = 2;
    if (layer.HasFlag(SessionLayer::kServiceCodeFlag)) {
        if (room - position < 3)
            return -1;
        std::memcpy(out + position, layer.GetServiceCode(), 3);
        position += 3;
    }
    if (room - position < 2)
        return -1;
    Put(out + position, layer.GetSequenceNumber());
    position += 2;
    if (layer.HasFlag(SessionLayer::kListFlag)) {
        const bool wide = layer.HasFlag(SessionLayer::kWideCountFlag);
        const unsigned int width = wide ? 2 : 1;
        if (room - position < width)
            return -1;
        if (wide)
            Put(out + position, static_cast<std::uint16_t>(layer.GetEntryCount()));
        else
            out[position] = static_cast<char>(layer.GetEntryCount());
        position += width;
        for (const std::uint32_t entry : layer.GetEntries()) {
            if (room - position < 4)
                return -1;
            Put(out + position, entry);
            position += 4;
        }
    }
    if (layer.HasFlag(SessionLayer::kCorrelatorFlag)) {
        if (room - position < 4)
            return -1;
        Put(out + position, layer.GetCorrelator());
        position += 4;
    }
    if (layer.HasFlag(SessionLayer::kExtraWordFlag)) {
        if (room - position < 4)
            return -1;
        Put(out + position, layer.GetExtraWord());
        position += 4;
    }
    return static_cast<int>(position);
}

int ApplicationProtocol::ParseFromHandler(const char* buffer, unsigned int size, std::unique_ptr<ApplicationLayer>& out,
                                          const TransportLayer&, unsigned int) const
{
    return Parse(buffer, size, out);
}

int ApplicationProtocol::ParseFromHandlerInto(const char* buffer, unsigned int size, ApplicationLayer& out,
                                              const TransportLayer& transport, unsigned int sessionSize) const
{
    return ReadIntoLayer(out, [&](std::unique_ptr<ApplicationLayer>& layer) {
        return ParseFromHandler(buffer, size, layer, transport, sessionSize);
    });
}

unsigned int Brisk_ApplicationProtocolBase::GetSize(const ApplicationLayer& layer) const
{
    std::uint64_t size = 1;
    for (const ApplicationLayer::Entry& entry : layer.GetMessages())
        size += GetLengthSize() + 1 + std::uint64_t(entry.second.GetSize());
    return ToUnsigned(size);
}

int Brisk_ApplicationProtocolBase::Parse(const char* buffer, unsigned int size,
                                         std::unique_ptr<ApplicationLayer>& out) const
{
    out = std::make_unique<ApplicationLayer>();
    return ParseInto(buffer, size, *out);
}

int Brisk_ApplicationProtocolBase::ParseFromHandlerInto(const char* buffer, unsigned int size, ApplicationLayer& out,
                                                        const TransportLayer&, unsigned int) const
{
    return ParseInto(buffer, size, out);
}

namespace {

// The lengths of a codec of a plain length type, inline.
template <class LengthType>
struct FixedLengths
{
    static unsigned int Size() { return sizeof(LengthType); }
    static std::uint32_t Read(const char* buffer) { return Get<LengthType>(buffer); }
    static void Write(char* out, std::uint32_t value) { Put(out, static_cast<LengthType>(value)); }
    static std::uint32_t Max() { return std::numeric_limits<LengthType>::max(); }
};

template <class Lengths>
int ParseMessages(const char* buffer, unsigned int size, ApplicationLayer& out, const Lengths& lengths)
{
    if (size == 0)
        return -1;
    const unsigned int count = static_cast<std::uint8_t>(buffer[0]);
    const unsigned int lengthSize = lengths.Size();
    // Every message is found before any is kept: the bodies then go to one
    // block together.
    ApplicationLayer::Received found[kMaxMessageCount];
    unsigned int position = 1;
    unsigned int complete = 0;
    for (; complete < count; ++complete) {
        if (size - position < lengthSize)
            break;
        const std::uint32_t length = lengths.Read(buffer + position);
        position += lengthSize;
        if (std::uint64_t(size - position) < std::uint64_t(length) + 1)
            break;
        found[complete].type = static_cast<unsigned char>(buffer[position]);
        position += 1;
        found[complete].offset = position;
        found[complete].size = length;
        position += length;
    }
    out.AddReceived(buffer, found, complete);
    if (complete != count)
        return -1;
    return static_cast<int>(position);
}

template <class Lengths>
int WriteMessages(const ApplicationLayer& layer, char* out, unsigned int room, const Lengths& lengths)
{
    if (room == 0)
        return -1;
    const std::vector<ApplicationLayer::Entry>& messages = layer.GetMessages();
    out[0] = static_cast<char>(messages.size());
    unsigned int position = 1;
    const unsigned int lengthSize = lengths.Size();
    const std::uint32_t maxLength = lengths.Max();
    for (const ApplicationLayer::Entry& entry : messages) {
        const unsigned int bodySize = entry.second.GetSize();
        // A length cut to its type would make the receiver read the body's
        // tail as further messages.
        if (room - position < lengthSize || bodySize > maxLength)
            return -1;
        lengths.Write(out + position, bodySize);
        position += lengthSize;
        if (room - position < 1)
            return -1;
        out[position++] = static_cast<char>(entry.first);
        if (room - position < bodySize)
            return -1;
        if (bodySize)
            std::memcpy(out + position, entry.second.GetBytes(), bodySize);
        position += bodySize;
    }
    return static_cast<int>(position);
}

} // namespace

// The lengths of any codec, through its own functions.
struct Brisk_ApplicationProtocolBase::VirtualLengths
{
    const Brisk_ApplicationProtocolBase& codec;
    unsigned int Size() const { return codec.GetLengthSize(); }
    std::uint32_t Read(const char* buffer) const { return codec.ReadLength(buffer); }
    void Write(char* out, std::uint32_t value) const { codec.WriteLength(out, value); }
    std::uint32_t Max() const { return codec.GetMaxLength(); }
};

int Brisk_ApplicationProtocolBase::ParseInto(const char* buffer, unsigned int size, ApplicationLayer& out) const
{
    return ParseMessages(buffer, size, out, VirtualLengths{*this});
}

int Brisk_ApplicationProtocolBase::Write(const ApplicationLayer& layer, char* out, unsigned int room) const
{
    return WriteMessages(layer, out, room, VirtualLengths{*this});
}

template <class LengthType>
int WriteApplicationMessages(const ApplicationLayer& layer, char* out, unsigned int room)
{
    return WriteMessages(layer, out, room, FixedLengths<LengthType>());
}

template <class LengthType>
int ParseApplicationMessages(const char* buffer, unsigned int size, ApplicationLayer& out)
{
    return ParseMessages(buffer, size, out, FixedLengths<LengthType>());
}

template int WriteApplicationMessages<unsigned char>(const ApplicationLayer&, char*, unsigned int);
template int WriteApplicationMessages<unsigned short>(const ApplicationLayer&, char*, unsigned int);
template int WriteApplicationMessages<unsigned int>(const ApplicationLayer&, char*, unsigned int);
template int ParseApplicationMessages<unsigned char>(const char*, unsigned int, ApplicationLayer&);
template int ParseApplicationMessages<unsigned short>(const char*, unsigned int, ApplicationLayer&);
template int ParseApplicationMessages<unsigned int>(const char*, unsigned int, ApplicationLayer&);

Protocol::Protocol(std::unique_ptr<TransportProtocol> transport_, std::unique_ptr<SessionProtocol> session_,
                   std::unique_ptr<ApplicationProtocol> application_)
    : transport(std::move(transport_))
    , session(std::move(session_))
    , application(std::move(application_))
{
}

Protocol::~Protocol() = default;

std::unique_ptr<Protocol> Protocol::CreateDefault()
{
    return std::make_unique<Protocol>(std::make_unique<Brisk_TransportProtocolT<unsigned short>>(),
                                      std::make_unique<Brisk_SessionProtocol>(),
                                      std::make_unique<Brisk_ApplicationProtocolT<unsigned short>>());
}

unsigned int Protocol::GetPacketSize(const Message& message) const
{
    const std::uint64_t payload = std::uint64_t(session->GetSize(message.GetSessionLayer()))
                                  + application->GetSize(message.GetApplicationLayer());
    return ToUnsigned(payload + transport->GetHeaderSize(message.GetTransportLayer(), ToUnsigned(payload)));
}

bool Protocol::WritePacket(const Message& message, char* out, unsigned int room) const
{
    const SessionLayer& sessionLayer = message.GetSessionLayer();
    const ApplicationLayer& applicationLayer = message.GetApplicationLayer();

    // The receiver would read a wrapped count as fewer messages or entries
    // and parse the rest of the packet as something else.
    const std::size_t messageCount = applicationLayer.GetMessages().size();
    if (messageCount > kMaxMessageCount) {
        SYS_LOG_ERROR(GetLogger(), "Protocol", "[Send]: Too many messages in one packet (%zu > %zu), discarding msg",
                      messageCount, kMaxMessageCount);
        message.SetDiscardFlag(true);
        return false;
    }
    if (sessionLayer.HasFlag(SessionLayer::kListFlag)) {
        const std::uint32_t limit = sessionLayer.HasFlag(SessionLayer::kWideCountFlag)
                                        ? kMaxWideEntryCount
                                        : SessionLayer::GetNarrowCountLimit();
        if (sessionLayer.GetEntryCount() > limit) {
            SYS_LOG_ERROR(GetLogger(), "Protocol",
                          "[Send]: Too many session entries in one packet (%u > %u), discarding msg",
                          sessionLayer.GetEntryCount(), limit);
            message.SetDiscardFlag(true);
            return false;
        }
    }

    const TransportLayer& transportLayer = message.GetTransportLayer();
    const std::uint64_t payload = std::uint64_t(application->GetSize(applicationLayer))
                                  + session->GetSize(sessionLayer) + transport->GetCountedHeaderSize(transportLayer);
    const int header = transport->GeneratePacketInBuffer(transportLayer, ToUnsigned(payload), out, room);
    if (header < 0) {
        message.SetDiscardFlag(true);
        return false;
    }
    unsigned int position = static_cast<unsigned int>(header);
    const int sessionSize = session->Write(sessionLayer, out + position, room - position);
    if (sessionSize < 0)
        return false;
    position += static_cast<unsigned int>(sessionSize);
    return application->Write(applicationLayer, out + position, room - position) >= 0;
}

int Protocol::ReadPacket(const char* buffer, unsigned int size, Message& out) const
{
    if (!transport->IsValid(buffer, size))
        return -1;
    const unsigned int packetSize = transport->GetPacketSize(buffer, size);
    if (packetSize == 0)
        return 0;
    // Never past the bytes given, whatever the framing says.
    if (packetSize > size)
        return -1;

    // Parsed straight into a packet's own layers; `out` is left as it was
    // when the bytes do not parse.
    Message packet;
    packet.Create();
    const int header = transport->ReadInto(buffer, packetSize, packet.GetTransportLayer());
    if (header < 0)
        return -1;
    unsigned int position = static_cast<unsigned int>(header);

    const int sessionSize = session->ParseInto(buffer + position, packetSize - position, packet.GetSessionLayer());
    if (sessionSize < 0)
        return -1;
    position += static_cast<unsigned int>(sessionSize);

    const int applicationSize = application->ParseFromHandlerInto(buffer + position, packetSize - position,
                                                                  packet.GetApplicationLayer(),
                                                                  packet.GetTransportLayer(),
                                                                  static_cast<unsigned int>(sessionSize));
    if (applicationSize < 0 || position + static_cast<unsigned int>(applicationSize) != packetSize)
        return -1;

    out = std::move(packet);
    return static_cast<int>(packetSize);
}

} // namespace NET
