#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"

namespace NET {

// The decoded transport header.
class TransportLayer
{
public:
    std::map<std::string, std::string>& GetOptions() { return options; }
    const std::map<std::string, std::string>& GetOptions() const { return options; }
    // L: the bytes after the length field.
    std::uint32_t GetLength() const { return length; }
    void SetLength(std::uint32_t value) { length = value; }

private:
    friend class Message;
    // As a new layer, without building and assigning one.
    void Reset()
    {
        if (!options.empty())
            options.clear();
        length = 0;
    }

    std::map<std::string, std::string> options;
    std::uint32_t length = 0;
};

// Addressing and reliability data shared by every message of a packet.
class SessionLayer
{
public:
    // Bits that bring fields.
    static const std::uint16_t kServiceCodeFlag = 0x10;
    static const std::uint16_t kListFlag = 0x20;
    static const std::uint16_t kCorrelatorFlag = 0x40;
    static const std::uint16_t kWideCountFlag = 0x800;
    static const std::uint16_t kExtraWordFlag = 0x1000;
    // Bits the interfaces set and read.
    static const std::uint16_t kReliableFlag = 0x04;
    static const std::uint16_t kAcknowledgementFlag = 0x08;
    static const std::uint16_t kCloseFlag = 0x80;
    static const std::uint16_t kAnswerFlag = 0x100;
    static const std::uint16_t kRequestFlag = 0x200;

    // Three characters, no terminator needed; sets 0x10.
    void SetServiceCode(const char* code);
    // Three bytes and a terminating zero.
    const char* GetServiceCode() const { return serviceCode; }

    std::uint16_t GetFlags() const { return flags; }
    // The flag word as such; the field operations below keep it consistent.
    void SetFlags(std::uint16_t value) { flags = value; }
    bool HasFlag(std::uint16_t flag) const { return (flags & flag) != 0; }
    void SetFlag(std::uint16_t flag, bool on);

    std::uint16_t GetSequenceNumber() const { return sequenceNumber; }
    void SetSequenceNumber(std::uint16_t value) { sequenceNumber = value; }

    std::uint32_t GetCorrelator() const { return correlator; }
    // Sets 0x40.
    void SetCorrelator(std::uint32_t value);

    std::uint32_t GetExtraWord() const { return extraWord; }
    // Sets 0x1000; ClearExtraWord clears it.
    void SetExtraWord(std::uint32_t value);
    void ClearExtraWord();

    void SetListPresent(bool present);
    // 0x800 with a 2-byte count, or a 1-byte count.
    void SetWideCount(bool wide);
    std::uint8_t GetCountWidth() const { return countWidth; }

    // Sets 0x20; the 256th entry switches the count to 2 bytes (0x800).
    void AddEntry(std::uint32_t value);
    bool GetFirstEntry(std::uint32_t& value) const;
    // Both clear 0x20 when the last entry goes.
    bool PopLastEntry(std::uint32_t& value);
    bool PopFirstEntry(std::uint32_t& value);
    // All entries, in order, into `out`; the layer keeps none.
    void TakeEntries(std::list<std::uint32_t>& out);
    std::uint32_t GetEntryCount() const { return entryCount; }
    // Every entry in order, the first included.
    std::vector<std::uint32_t> GetEntries() const;

    static std::uint32_t GetNarrowCountLimit() { return 255; }

    bool operator==(const SessionLayer& other) const;
    bool operator!=(const SessionLayer& other) const { return !(*this == other); }

private:
    friend class Brisk_SessionProtocol;
    friend class Message;
    // As a new layer, without building and assigning one.
    void Reset();

    char serviceCode[4] = {0, 0, 0, 0};
    std::uint16_t flags = 0;
    std::uint16_t sequenceNumber = 0;
    std::uint32_t correlator = 0;
    std::uint32_t entryCount = 0;
    // The second and later entries; the first is held in the layer itself.
    std::list<std::uint32_t> otherEntries;
    std::uint32_t firstEntry = 0;
    std::uint32_t extraWord = 0xFFFFFFFF;
    std::uint8_t countWidth = 1;
};

// The typed messages of a packet.
class ApplicationLayer
{
public:
    using Entry = std::pair<std::uint8_t, Data>;

    ApplicationLayer() = default;
    ApplicationLayer(const ApplicationLayer&) = default;
    ApplicationLayer(ApplicationLayer&&) noexcept = default;
    ApplicationLayer& operator=(const ApplicationLayer&) = default;
    ApplicationLayer& operator=(ApplicationLayer&&) noexcept = default;
    virtual ~ApplicationLayer();

    // Shares the body.
    void AddMessage(unsigned char type, const Data& body)
    {
        MakeRoom();
        messages.emplace_back(type, body);
        ++messageCount;
    }
    // Takes the body over: no count to raise and drop again.
    void AddMessage(unsigned char type, Data&& body)
    {
        MakeRoom();
        messages.emplace_back(type, std::move(body));
        ++messageCount;
    }
    // The messages of a received packet, as found in it.
    struct Received
    {
        std::uint32_t offset;
        std::uint32_t size;
        unsigned char type;
    };
    // Copies the bodies out of `packet` into one block of the layer's, each at
    // a multiple of 16 bytes.
    void AddReceived(const char* packet, const Received* received, std::size_t count);
    void Reserve(std::size_t messages) { this->messages.reserve(messages); }
    std::uint32_t GetMessageCount() const { return messageCount; }
    const std::vector<Entry>& GetMessages() const { return messages; }
    // The body of the message at `index` for a hook that changes it; null past
    // the last message. Shared bodies stay read-only: a caller replaces one
    // with its own copy before writing.
    Data* GetMutableBody(std::size_t index) { return index < messages.size() ? &messages[index].second : nullptr; }

    bool operator==(const ApplicationLayer& other) const;

private:
    friend class Message;
    // Empty again; a message vector of at most `keptCapacity` entries keeps
    // its room for the next packet.
    void Reset(std::size_t keptCapacity);
    // Packets of a few messages grow without reallocating.
    void MakeRoom()
    {
        if (messages.capacity() == 0)
            messages.reserve(4);
    }

    std::uint32_t messageCount = 0;
    // The bytes of the received bodies, which view it.
    Data receivedBytes;
    std::vector<Entry> messages;
};

// One packet of three layers, shared by its handles: copies share the layers,
// the last release deletes them. The count is atomic, as handles of a
// received packet are released on the reading and the loop threads; the
// layers themselves belong to one thread at a time.
class Message
{
public:
    Message() noexcept = default;
    Message(std::unique_ptr<TransportLayer> transport, std::unique_ptr<SessionLayer> session,
            std::unique_ptr<ApplicationLayer> application);
    // Shares the layers; the new handle's discard flag is clear.
    Message(const Message& other) noexcept
        : shared(other.shared)
    {
        if (shared)
            shared->count.fetch_add(1, std::memory_order_relaxed);
    }
    // Shares the layers and copies the discard flag.
    Message& operator=(const Message& other) noexcept;
    // As the copies, without touching the count.
    Message(Message&& other) noexcept;
    Message& operator=(Message&& other) noexcept;
    ~Message()
    {
        if (shared)
            Release();
    }

    // Empty layers with their defaults, count 1; any layer accessor calls it.
    void Create() const
    {
        if (!shared)
            CreateShared();
    }
    bool IsCreated() const { return shared != nullptr; }

    TransportLayer& GetTransportLayer() const
    {
        Create();
        return shared->transport;
    }
    SessionLayer& GetSessionLayer() const
    {
        Create();
        return shared->session;
    }
    ApplicationLayer& GetApplicationLayer() const
    {
        Create();
        return shared->application;
    }

    // Set when framing the packet for sending failed.
    bool GetDiscardFlag() const { return discard; }
    void SetDiscardFlag(bool value) const { discard = value; }

    // A new packet with copies of the layers; the bodies are copied too when
    // deepBodies, else shared.
    Message Clone(bool deepBodies) const;

    int GetRefCount() const { return shared ? shared->count.load(std::memory_order_relaxed) : 0; }

private:
    // The layers and the count in one block: a packet costs one allocation,
    // and released blocks go back to a cache of the releasing thread.
    struct Shared
    {
        TransportLayer transport;
        SessionLayer session;
        ApplicationLayer application;
        std::atomic<int> count{1};
    };

    struct BlockCache;
    static thread_local BlockCache blockCache;

public:
    // Deletes the thread's cached packet blocks; run as the thread ends.
    static void DrainBlockCache();

private:

    void CreateShared() const;
    void Release() noexcept;

    mutable Shared* shared = nullptr;
    mutable bool discard = false;
};

// A packet handle that stands for one of its messages (by index), as handed
// to that message's handler.
class RefCountedMessage : public Message
{
public:
    RefCountedMessage() noexcept = default;
    RefCountedMessage(const Message& message, std::uint32_t index_ = 0) noexcept
        : Message(message)
        , index(index_)
    {
    }

    std::uint32_t GetIndex() const { return index; }
    void SetIndex(std::uint32_t value) { index = value; }

    // The message at the index: its type and body; null when there is none.
    const ApplicationLayer::Entry* GetEntry() const
    {
        if (!IsCreated())
            return nullptr;
        const std::vector<ApplicationLayer::Entry>& messages = GetApplicationLayer().GetMessages();
        return index < messages.size() ? &messages[index] : nullptr;
    }

    // Decodes the message at the index into `value` (version word first);
    // false when the packet has no message there. Raises
    // Serializer::Exception on a body that does not decode.
    template <class T>
    bool Read(T& value) const
    {
        const ApplicationLayer::Entry* const entry = GetEntry();
        if (!entry)
            return false;
        Serializer::FromData(entry->second, value);
        return true;
    }

private:
    std::uint32_t index = 0;
};

// "0x41("A")": the type in hexadecimal, and the character when printable.
std::string DescribeMessageType(std::uint8_t type);
// "AB. (0x41420A)": each byte as its character when printable, else ".",
// then every byte in hexadecimal. Log lines show at most `limit` bytes of a
// body; a longer one ends in "...".
std::string DumpBytes(const std::string& bytes, std::size_t limit = 256);
// "CLK (0x434C4B)": the three bytes (non-printable ones as ".") and their
// values; empty for an empty code. `code` holds three bytes.
std::string DescribeServiceCode(const char* code);

} // namespace NET
