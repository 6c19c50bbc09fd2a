/*
 * Builds, shares and recycles packets of three layers, and renders their bytes as readable text. A
 * Message handle points at one counted block that holds the layers. Accessors create the block on
 * first use, and the last handle to let go empties it and offers it to its thread's cache, from
 * which CreateShared draws before it allocates. The session layer's setters keep its flag bits in
 * step with its fields, and the application layer lists typed bodies, which may be views into one
 * received block. Cached blocks are used again without being constructed, so the layers' Reset
 * methods must restore a new layer's state.
 */
#include "library/dev/src/net/Message.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace NET {

// The caller must supply three readable bytes; a zero among them is copied like any other byte.
void SessionLayer::SetServiceCode(const char* code)
{
    std::memcpy(serviceCode, code, 3);
    serviceCode[3] = 0;
    flags |= kServiceCodeFlag;
}

// The complement is computed as an int, hence the cast back to 16 bits: clearing 0x20 from 0x0060
// leaves 0x0040.
void SessionLayer::SetFlag(std::uint16_t flag, bool on)
{
    if (on)
        flags |= flag;
    else
        flags &= static_cast<std::uint16_t>(~flag);
}

void SessionLayer::SetCorrelator(std::uint32_t value)
{
    correlator = value;
    flags |= kCorrelatorFlag;
}

void SessionLayer::SetExtraWord(std::uint32_t value)
{
    extraWord = value;
    flags |= kExtraWordFlag;
}

// Drops only the bit: the stored word stays readable and still counts in operator==.
void SessionLayer::ClearExtraWord()
{
    SetFlag(kExtraWordFlag, false);
}

void SessionLayer::SetListPresent(bool present)
{
    SetFlag(kListFlag, present);
}

// Bit and width change together here, whereas SetFlags writes the flag word alone and leaves
// countWidth as it was.
void SessionLayer::SetWideCount(bool wide)
{
    SetFlag(kWideCountFlag, wide);
    countWidth = wide ? 2 : 1;
}

// The first value goes into firstEntry and later ones into the list, so otherEntries holds
// entryCount - 1 values and a single entry needs no list node. With 255 entries present, the next
// call turns the wide count on before it stores the value; removing entries does not turn it off
// again.
void SessionLayer::AddEntry(std::uint32_t value)
{
    flags |= kListFlag;
    if (entryCount == GetNarrowCountLimit())
        SetWideCount(true);
    if (entryCount == 0)
        firstEntry = value;
    else
        otherEntries.push_back(value);
    ++entryCount;
}

bool SessionLayer::GetFirstEntry(std::uint32_t& value) const
{
    if (entryCount == 0)
        return false;
    value = firstEntry;
    return true;
}

bool SessionLayer::PopLastEntry(std::uint32_t& value)
{
    if (entryCount == 0)
        return false;
    // With entries left and an empty list, the one remaining is firstEntry. Its old value stays
    // behind after the pop, which is why readers test entryCount first.
    if (otherEntries.empty()) {
        value = firstEntry;
    } else {
        value = otherEntries.back();
        otherEntries.pop_back();
    }
    if (--entryCount == 0)
        SetListPresent(false);
    return true;
}

bool SessionLayer::PopFirstEntry(std::uint32_t& value)
{
    if (entryCount == 0)
        return false;
    value = firstEntry;
    // The second entry moves up: with 7, 8, 9 the caller gets 7, firstEntry becomes 8 and the list
    // keeps 9.
    if (!otherEntries.empty()) {
        firstEntry = otherEntries.front();
        otherEntries.pop_front();
    }
    if (--entryCount == 0)
        SetListPresent(false);
    return true;
}

void SessionLayer::TakeEntries(std::list<std::uint32_t>& out)
{
    out.clear();
    if (entryCount != 0) {
        out.push_back(firstEntry);
        // Splicing moves the list nodes themselves, so only the first entry needs a new one.
        out.splice(out.end(), otherEntries);
    }
    otherEntries.clear();
    entryCount = 0;
    SetListPresent(false);
}

std::vector<std::uint32_t> SessionLayer::GetEntries() const
{
    std::vector<std::uint32_t> entries;
    if (entryCount == 0)
        return entries;
    entries.reserve(entryCount);
    entries.push_back(firstEntry);
    entries.insert(entries.end(), otherEntries.begin(), otherEntries.end());
    return entries;
}

// Has to match the member initialisers in the class: a field added there must be reset here too,
// or a recycled block carries the last packet's value into the next.
void SessionLayer::Reset()
{
    std::memset(serviceCode, 0, sizeof serviceCode);
    flags = 0;
    sequenceNumber = 0;
    correlator = 0;
    entryCount = 0;
    if (!otherEntries.empty())
        otherEntries.clear();
    firstEntry = 0;
    extraWord = 0xFFFFFFFF;
    countWidth = 1;
}

bool SessionLayer::operator==(const SessionLayer& other) const
{
    // firstEntry is compared only when there are entries, as removals can leave a stale value in
    // it.
    return std::memcmp(serviceCode, other.serviceCode, sizeof serviceCode) == 0 && flags == other.flags
           && sequenceNumber == other.sequenceNumber && correlator == other.correlator
           && entryCount == other.entryCount && (entryCount == 0 || firstEntry == other.firstEntry)
           && otherEntries == other.otherEntries && extraWord == other.extraWord && countWidth == other.countWidth;
}

ApplicationLayer::~ApplicationLayer() = default;

void ApplicationLayer::Reset(std::size_t keptCapacity)
{
    // A packet of many messages gives its room back rather than keep it
    // cached; a full packet of small bodies keeps it (2 KB a cached packet).
    if (messages.capacity() > keptCapacity)
        std::vector<Entry>().swap(messages);
    else
        messages.clear();
    receivedBytes = Data();
    messageCount = 0;
}

// Each body takes its size rounded up to 16: sizes 20 and 5 take 32 and 16 bytes, so the block has
// 48 bytes and the bodies start at 0 and 32. The sum is kept in 64 bits so that it can be compared
// with the limit before it is narrowed. Every offset and size must lie within `packet`.
void ApplicationLayer::AddReceived(const char* packet, const Received* bodies, std::size_t count)
{
    const std::uint64_t kAlignment = 16;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += (bodies[i].size + kAlignment - 1) & ~(kAlignment - 1);
    messages.reserve(messages.size() + count);
    // A layer that holds received bodies already, or bodies beyond one
    // block's size, gets a block a body.
    if (receivedBytes.GetRefCount() != 0 || total > std::numeric_limits<unsigned int>::max()) {
        for (std::size_t i = 0; i < count; ++i)
            AddMessage(bodies[i].type, Data(bodies[i].size, packet + bodies[i].offset));
        // AddMessage has counted these bodies already, so the addition at the end must be skipped.
        return;
    }
    receivedBytes = Data::Allocate(static_cast<unsigned int>(total));
    char* const bytes = receivedBytes.GetWritableBytes();
    const std::size_t first = messages.size();
    // Made in place, as empty bodies: moving a view in would count it.
    messages.resize(first + count);
    // Taken after the resize, since growing the vector can move its entries.
    Entry* const entries = messages.data() + first;
    unsigned int offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned int size = bodies[i].size;
        if (size)
            std::memcpy(bytes + offset, packet + bodies[i].offset, size);
        entries[i].first = bodies[i].type;
        entries[i].second.MakeView(receivedBytes, offset, size);
        offset += static_cast<unsigned int>((size + kAlignment - 1) & ~(kAlignment - 1));
    }
    messageCount += static_cast<std::uint32_t>(count);
}

// Bodies are compared by content, not by the block they lie in, so a deep clone equals its source.
bool ApplicationLayer::operator==(const ApplicationLayer& other) const
{
    if (messageCount != other.messageCount || messages.size() != other.messages.size())
        return false;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const Data& a = messages[i].second;
        const Data& b = other.messages[i].second;
        if (messages[i].first != other.messages[i].first || a.GetSize() != b.GetSize()
            || (a.GetSize() && std::memcmp(a.GetBytes(), b.GetBytes(), a.GetSize()) != 0))
            return false;
    }
    return true;
}

// Packets are made and dropped by the thousand a second; the collector's
// allocation and release each take its global lock. Released blocks, their
// layers emptied, wait here for the releasing thread's next packets: room for
// a full queue's worth of a busy frame (a thousand packets read before the
// loop handles them), the blocks past the first few keeping no more than a
// small message list (some 450 KB a thread at most). The
// cache is plain thread storage, reached without the guard a thread_local
// with a destructor costs every access; the drainer, armed by the first block
// kept, deletes the blocks when the thread ends.
struct Message::BlockCache
{
    static const std::size_t kBlocks = 1024;
    // The first blocks kept may keep the message list of a full packet.
    static const std::size_t kRoomyBlocks = 64;
    static const std::size_t kRoomyCapacity = 64;
    static const std::size_t kSmallCapacity = 4;

    // The block kept last is handed out first, and the caller owns it from then on.
    Shared* Take() { return count ? blocks[--count] : nullptr; }
    bool Keep(Shared* block);
    void Drain()
    {
        gone = true;
        while (count)
            delete blocks[--count];
    }

    Shared* blocks[kBlocks];
    std::size_t count;
    bool armed;
    // Set once drained: packets released later in the thread's exit delete
    // their block.
    bool gone;
};

// Thread storage starts zeroed, which gives a count of 0 and both flags false with no constructor
// to run.
thread_local Message::BlockCache Message::blockCache;

namespace {

struct PacketCacheDrainer
{
    // The call itself matters: using the thread_local object makes sure it is constructed in this
    // thread, so that its destructor runs at thread exit.
    void Arm() { armed = true; }
    ~PacketCacheDrainer();
    bool armed = false;
};

thread_local PacketCacheDrainer packetCacheDrainer;

} // namespace

// False leaves the block with the caller, who must delete it.
bool Message::BlockCache::Keep(Shared* block)
{
    if (count == kBlocks || gone)
        return false;
    if (!armed) {
        armed = true;
        packetCacheDrainer.Arm();
    }
    blocks[count++] = block;
    return true;
}

void Message::DrainBlockCache()
{
    blockCache.Drain();
}

PacketCacheDrainer::~PacketCacheDrainer()
{
    Message::DrainBlockCache();
}

// A null pointer leaves that layer at its defaults. The others are moved into the block, and the
// objects passed in are freed with the parameters.
Message::Message(std::unique_ptr<TransportLayer> transport, std::unique_ptr<SessionLayer> session,
                 std::unique_ptr<ApplicationLayer> application)
{
    Create();
    if (transport)
        shared->transport = std::move(*transport);
    if (session)
        shared->session = std::move(*session);
    if (application)
        shared->application = std::move(*application);
}

Message& Message::operator=(const Message& other) noexcept
{
    // Release sets shared to null, so assigning a handle to itself would lose the packet.
    if (this == &other)
        return *this;
    if (other.shared)
        other.shared->count.fetch_add(1, std::memory_order_relaxed);
    // Comes after the increment: for two handles of one packet the count goes from 2 to 3 and back
    // to 2.
    Release();
    shared = other.shared;
    discard = other.discard;
    return *this;
}

// The discard flag is not taken over and starts false; move assignment does copy it.
Message::Message(Message&& other) noexcept
    : shared(std::exchange(other.shared, nullptr))
{
}

Message& Message::operator=(Message&& other) noexcept
{
    if (this == &other)
        return *this;
    Release();
    shared = std::exchange(other.shared, nullptr);
    discard = other.discard;
    return *this;
}

void Message::Release() noexcept
{
    // The only handle needs no atomic decrement: nobody else can copy a
    // packet they hold no handle to.
    if (shared
        && (shared->count.load(std::memory_order_acquire) == 1
            || shared->count.fetch_sub(1, std::memory_order_acq_rel) == 1)) {
        // The acquire ordering of either test makes the writes of threads that released earlier
        // visible before the layers are emptied.
        Shared* const block = shared;
        if (blockCache.gone) {
            delete block;
        } else {
            block->transport.Reset();
            block->session.Reset();
            // A message list with room for 40 entries is kept while fewer than 64 blocks are
            // cached, and freed from then on.
            block->application.Reset(blockCache.count < BlockCache::kRoomyBlocks ? BlockCache::kRoomyCapacity
                                                                                  : BlockCache::kSmallCapacity);
            if (!blockCache.Keep(block))
                delete block;
        }
    }
    shared = nullptr;
}

void Message::CreateShared() const
{
    Shared* block = blockCache.Take();
    // The count may still read 1 or have dropped to 0, depending on which test in Release
    // succeeded. The layers were emptied there.
    if (block)
        block->count.store(1, std::memory_order_relaxed);
    else
        block = new Shared;
    shared = block;
}

// Cloning an empty handle gives the source a block as well. The clone's discard flag is false.
Message Message::Clone(bool deepBodies) const
{
    Create();
    Message copy;
    copy.Create();
    copy.shared->transport = shared->transport;
    copy.shared->session = shared->session;
    if (deepBodies) {
        for (const ApplicationLayer::Entry& entry : shared->application.GetMessages())
            copy.shared->application.AddMessage(entry.first, entry.second.DeepCopy());
    } else {
        copy.shared->application = shared->application;
    }
    return copy;
}

std::string DescribeMessageType(std::uint8_t type)
{
    char text[16];
    if (type >= 32 && type <= 126)
        std::snprintf(text, sizeof text, "0x%02x(\"%c\")", type, type);
    else
        std::snprintf(text, sizeof text, "0x%02x", type);
    return text;
}

std::string DumpBytes(const std::string& bytes, std::size_t limit)
{
    const std::size_t shown = std::min(bytes.size(), limit);
    std::string text;
    // One character and two digits a byte, plus 8 for the opening " (0x", the ")" and the "...".
    // "ABC" with a limit of 2 gives "AB (0x4142)...".
    text.reserve(shown * 3 + 8);
    for (std::size_t i = 0; i < shown; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        text += byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '.';
    }
    text += " (0x";
    static const char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < shown; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    text += ")";
    if (shown < bytes.size())
        text += "...";
    return text;
}

std::string DescribeServiceCode(const char* code)
{
    if (!code[0] && !code[1] && !code[2])
        return std::string();
    std::string text;
    for (int i = 0; i < 3; ++i) {
        const unsigned char byte = static_cast<unsigned char>(code[i]);
        text += byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '.';
    }
    text += " (0x";
    char hex[3];
    for (int i = 0; i < 3; ++i) {
        // The cast keeps a byte such as 0xE9 from being widened as a negative number, which would
        // not fit the two digits.
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(code[i]));
        text += hex;
    }
    text += ")";
    return text;
}

} // namespace NET
