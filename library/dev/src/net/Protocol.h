#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace NET {

class ApplicationLayer;
class Message;
class SessionLayer;
class TransportLayer;

// Every multi-byte field of the three layers is little-endian, as the host
// writes it: nothing swaps bytes. Codecs hold no state. Parsers create their
// layer before judging the bytes and return -1 for bytes too short or not
// well formed; the caller deletes what they made.

// The frame of a packet in a byte stream or datagram.
class TransportProtocol
{
public:
    virtual ~TransportProtocol();
    // Header bytes in front of the session header.
    virtual unsigned int GetHeaderSize(const TransportLayer& layer, unsigned int payloadSize) const = 0;
    // Header bytes after the length field that the length counts.
    virtual unsigned int GetCountedHeaderSize(const TransportLayer& layer) const = 0;
    // False once the bytes cannot begin a packet.
    virtual bool IsValid(const char* buffer, unsigned int size) const = 0;
    // Said by GetPacketSize of a packet whose length cannot be known: the
    // input is bad.
    static constexpr unsigned int kUnusableLength = 0xFFFFFFFF;

    // The whole packet's size, 0 while incomplete, or kUnusableLength.
    virtual unsigned int GetPacketSize(const char* buffer, unsigned int size) const = 0;
    // The header bytes read, or -1.
    virtual int Read(const char* buffer, unsigned int size, std::unique_ptr<TransportLayer>& out) const = 0;
    // As Read, into a layer that is as a new one is (the packet's own).
    virtual int ReadInto(const char* buffer, unsigned int size, TransportLayer& out) const;
    // The header bytes written, or -1 (payload too large, room too short).
    virtual int GeneratePacketInBuffer(const TransportLayer& layer, unsigned int payloadSize, char* out,
                                       unsigned int room) const = 0;
    // True when bytes that are not a packet end the stream they came on:
    // a stream that lost its framing, or a peer sending what it should
    // not, would otherwise be read and logged without end.
    virtual bool EndsStreamOnBadInput() const { return false; }
};

// Magic 0xB7C2, the length L of what follows it, a zero byte.
class Brisk_TransportProtocolBase : public TransportProtocol
{
public:
    static const std::uint16_t kMagic = 0xB7C2;

    unsigned int GetHeaderSize(const TransportLayer& layer, unsigned int payloadSize) const override;
    unsigned int GetCountedHeaderSize(const TransportLayer& layer) const override;
    bool IsValid(const char* buffer, unsigned int size) const override;
    unsigned int GetPacketSize(const char* buffer, unsigned int size) const override;
    int Read(const char* buffer, unsigned int size, std::unique_ptr<TransportLayer>& out) const override;
    int ReadInto(const char* buffer, unsigned int size, TransportLayer& out) const override;
    int GeneratePacketInBuffer(const TransportLayer& layer, unsigned int payloadSize, char* out,
                               unsigned int room) const override;

protected:
    // Magic and length.
    virtual unsigned int GetFixedHeaderSize() const = 0;
    // 0 when the length field is not all there.
    virtual std::uint32_t ReadLength(const char* buffer, unsigned int size, unsigned int& consumed) const = 0;
    // The bytes written, 0 without room.
    virtual unsigned int WriteLength(char* out, std::uint32_t value, unsigned int room) const = 0;
    virtual bool IsLengthValid(std::uint64_t value) const = 0;
};

template <class LengthType>
class Brisk_TransportProtocolT : public Brisk_TransportProtocolBase
{
protected:
    unsigned int GetFixedHeaderSize() const override { return 2 + sizeof(LengthType); }

    std::uint32_t ReadLength(const char* buffer, unsigned int size, unsigned int& consumed) const override
    {
        if (size < sizeof(LengthType))
            return 0;
        LengthType length;
        std::memcpy(&length, buffer, sizeof length);
        consumed = sizeof length;
        return length;
    }

    unsigned int WriteLength(char* out, std::uint32_t value, unsigned int room) const override
    {
        if (room < sizeof(LengthType))
            return 0;
        const LengthType length = static_cast<LengthType>(value);
        std::memcpy(out, &length, sizeof length);
        return sizeof length;
    }

    bool IsLengthValid(std::uint64_t value) const override { return value <= std::numeric_limits<LengthType>::max(); }
};

// Flags, service code (0x10), sequence number, entry list (0x20, 0x800),
// correlator (0x40), extra word (0x1000).
class SessionProtocol
{
public:
    virtual ~SessionProtocol();
    virtual unsigned int GetSize(const SessionLayer& layer) const = 0;
    // The bytes consumed, or -1.
    virtual int Parse(const char* buffer, unsigned int size, std::unique_ptr<SessionLayer>& out) const = 0;
    // As Parse, into a layer that is as a new one is (the packet's own).
    virtual int ParseInto(const char* buffer, unsigned int size, SessionLayer& out) const;
    // The bytes written, or -1 without room.
    virtual int Write(const SessionLayer& layer, char* out, unsigned int room) const = 0;
};

class Brisk_SessionProtocol : public SessionProtocol
{
public:
    unsigned int GetSize(const SessionLayer& layer) const override;
    int Parse(const char* buffer, unsigned int size, std::unique_ptr<SessionLayer>& out) const override;
    int ParseInto(const char* buffer, unsigned int size, SessionLayer& out) const override;
    int Write(const SessionLayer& layer, char* out, unsigned int room) const override;
};

// A count byte, then length, type and body of each message.
class ApplicationProtocol
{
public:
    virtual ~ApplicationProtocol();
    virtual unsigned int GetSize(const ApplicationLayer& layer) const = 0;
    // The event handlers' entry; the transport layer and session size are not used.
    virtual int ParseFromHandler(const char* buffer, unsigned int size, std::unique_ptr<ApplicationLayer>& out,
                                 const TransportLayer& transport, unsigned int sessionSize) const;
    // As ParseFromHandler, into a layer that is as a new one is (the packet's own).
    virtual int ParseFromHandlerInto(const char* buffer, unsigned int size, ApplicationLayer& out,
                                     const TransportLayer& transport, unsigned int sessionSize) const;
    // The bytes consumed when every counted message was there, else -1.
    virtual int Parse(const char* buffer, unsigned int size, std::unique_ptr<ApplicationLayer>& out) const = 0;
    // The bytes written, or -1 without room.
    virtual int Write(const ApplicationLayer& layer, char* out, unsigned int room) const = 0;
};

class Brisk_ApplicationProtocolBase : public ApplicationProtocol
{
public:
    unsigned int GetSize(const ApplicationLayer& layer) const override;
    int Parse(const char* buffer, unsigned int size, std::unique_ptr<ApplicationLayer>& out) const override;
    int ParseFromHandlerInto(const char* buffer, unsigned int size, ApplicationLayer& out,
                             const TransportLayer& transport, unsigned int sessionSize) const override;
    int Write(const ApplicationLayer& layer, char* out, unsigned int room) const override;

protected:
    // Through the length functions below; a codec of a fixed length type
    // reads and writes its lengths inline instead.
    virtual int ParseInto(const char* buffer, unsigned int size, ApplicationLayer& out) const;
    virtual unsigned int GetLengthSize() const = 0;
    virtual std::uint32_t ReadLength(const char* buffer) const = 0;
    // The value is cut to the length type.
    virtual void WriteLength(char* out, std::uint32_t value) const = 0;
    virtual std::uint32_t GetMaxLength() const = 0;

private:
    struct VirtualLengths;
};

// The message loops of a codec whose lengths are a plain LengthType, made
// for unsigned char, unsigned short and unsigned int.
template <class LengthType>
int WriteApplicationMessages(const ApplicationLayer& layer, char* out, unsigned int room);
template <class LengthType>
int ParseApplicationMessages(const char* buffer, unsigned int size, ApplicationLayer& out);

template <class LengthType>
class Brisk_ApplicationProtocolT : public Brisk_ApplicationProtocolBase
{
public:
    int Write(const ApplicationLayer& layer, char* out, unsigned int room) const override
    {
        return WriteApplicationMessages<LengthType>(layer, out, room);
    }

protected:
    int ParseInto(const char* buffer, unsigned int size, ApplicationLayer& out) const override
    {
        return ParseApplicationMessages<LengthType>(buffer, size, out);
    }
    unsigned int GetLengthSize() const override { return sizeof(LengthType); }

    std::uint32_t ReadLength(const char* buffer) const override
    {
        LengthType length;
        std::memcpy(&length, buffer, sizeof length);
        return length;
    }

    void WriteLength(char* out, std::uint32_t value) const override
    {
        const LengthType length = static_cast<LengthType>(value);
        std::memcpy(out, &length, sizeof length);
    }

    std::uint32_t GetMaxLength() const override { return std::numeric_limits<LengthType>::max(); }
};

// A stack of one codec a layer, owned.
class Protocol
{
public:
    Protocol(std::unique_ptr<TransportProtocol> transport, std::unique_ptr<SessionProtocol> session,
             std::unique_ptr<ApplicationProtocol> application);
    virtual ~Protocol();
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    // The default stack: 2-byte transport and message lengths.
    static std::unique_ptr<Protocol> CreateDefault();

    TransportProtocol& GetTransportProtocol() const { return *transport; }
    SessionProtocol& GetSessionProtocol() const { return *session; }
    ApplicationProtocol& GetApplicationProtocol() const { return *application; }

    // Session, application and transport header sizes; creates the layers of
    // an empty message.
    unsigned int GetPacketSize(const Message& message) const;
    // The whole packet into `out`; false when it does not fit. A packet that
    // cannot be framed (payload too large for the length, more messages or
    // entries than the count fields hold) is logged and marked to discard.
    bool WritePacket(const Message& message, char* out, unsigned int room) const;
    // The packet at the front of `buffer` into `out`: its size, 0 while it is
    // incomplete, -1 for bad data. Both layers are parsed within the packet's
    // own bytes and must end exactly where it ends.
    int ReadPacket(const char* buffer, unsigned int size, Message& out) const;

private:
    std::unique_ptr<TransportProtocol> transport;
    std::unique_ptr<SessionProtocol> session;
    std::unique_ptr<ApplicationProtocol> application;
};

} // namespace NET
