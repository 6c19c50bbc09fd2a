/*
 * Interns strings: a text gets a small index, and a Symbol carries only that index. Table holds
 * the texts in index order plus a hash index leading from a text to its position. Symbols go
 * through the one SymbolManager, both when made from text and when turned back into it. Find,
 * Lookup, Grow and Append take no lock themselves, so their callers hold the mutex; the
 * constructor need not, as no other thread can reach its table yet.
 */
#include "library/dev/src/sys/Symbol.h"

#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>

#include "library/dev/src/sys/GarbageCollector.h"

namespace SYS {

// The strings and an open-addressing index over them, both in blocks the
// collector does not scan: they point to nothing but the strings' own
// buffers, which are uncollectable. A deque never moves its elements on
// append, so references to the stored strings stay valid.
struct StringIndexer::Table
{
    // The full hash is kept so that Find compares texts only when hashes agree, and Grow can place
    // entries without hashing again.
    struct Slot
    {
        std::size_t hash = 0;
        // Index of the string plus one; 0 marks a free slot.
        std::uint32_t position = 0;
    };

    std::deque<std::string, PointerFreeAllocator<std::string>> strings;
    // The slot count must be a power of two, because size - 1 serves as the bit mask; starting at
    // 64 and doubling keeps it so.
    PointerFreeVector<Slot> slots = PointerFreeVector<Slot>(64);
    mutable std::mutex mutex;

    static std::size_t Hash(std::string_view text) { return std::hash<std::string_view>()(text); }

    // The slot of text, or the free slot where it would go.
    Slot& Find(std::string_view text, std::size_t hash)
    {
        const std::size_t mask = slots.size() - 1;
        // Probes linearly and wraps: with 64 slots, hash 127 starts at slot 63 and goes on to slot
        // 0. An absent text ends the loop only at a free slot, so the index must never be full.
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            Slot& entry = slots[slot];
            if (entry.position == 0 || (entry.hash == hash && strings[entry.position - 1] == text))
                return entry;
        }
    }

    const Slot* Lookup(std::string_view text) const
    {
        const Slot& entry = const_cast<Table*>(this)->Find(text, Hash(text));
        return entry.position ? &entry : nullptr;
    }

    void Grow()
    {
        PointerFreeVector<Slot> larger(slots.size() * 2);
        const std::size_t mask = larger.size() - 1;
        for (const Slot& entry : slots) {
            if (entry.position == 0)
                continue;
            // Indexed texts are distinct, so the first free slot will do and no text is compared.
            std::size_t slot = entry.hash & mask;
            while (larger[slot].position != 0)
                slot = (slot + 1) & mask;
            larger[slot] = entry;
        }
        slots.swap(larger);
    }

    // A string met again takes the new position (as AssignStrings wants).
    std::uint32_t Append(std::string_view text)
    {
        const std::size_t hash = Hash(text);
        const std::uint32_t index = std::uint32_t(strings.size());
        strings.emplace_back(text);
        Slot& entry = Find(text, hash);
        entry.hash = hash;
        // Find may have returned the slot of an equal text. Appending "a", "b", "a" to an empty
        // table stores three strings and leaves "a" at index 2.
        entry.position = index + 1;
        // Keeps the index at most half full: the 33rd string gives 66 > 64 and doubles it to 128.
        // This comes after the slot is filled, since Grow replaces the block that entry refers to.
        if (strings.size() * 2 > slots.size())
            Grow();
        return index;
    }

    std::uint32_t GetIndex(std::string_view text)
    {
        // One lock spans search and append, so two threads interning the same new text get the
        // same index.
        std::lock_guard<std::mutex> lock(mutex);
        const std::size_t hash = Hash(text);
        const Slot& entry = Find(text, hash);
        if (entry.position != 0)
            return entry.position - 1;
        return Append(text);
    }

    bool Contains(std::string_view text) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return Lookup(text) != nullptr;
    }
};

namespace {

// A null pointer counts as the empty text.
std::string_view ViewOf(const char* text)
{
    return text ? std::string_view(text, std::strlen(text)) : std::string_view();
}

} // namespace

StringIndexer::StringIndexer() : table(new Table)
{
    // Claims index 0 for the empty text, which is the index a default Symbol holds.
    table->Append(std::string_view());
}

StringIndexer::~StringIndexer() = default;

std::uint32_t StringIndexer::GetIndex(const char* text)
{
    return table->GetIndex(ViewOf(text));
}

std::uint32_t StringIndexer::GetIndex(const std::string& text)
{
    return table->GetIndex(text);
}

std::uint32_t StringIndexer::GetIndex(std::string_view text)
{
    return table->GetIndex(text);
}

const std::string& StringIndexer::GetString(std::uint32_t index) const
{
    // Static, because the caller gets a reference that must outlive this call.
    static const std::string empty;
    std::lock_guard<std::mutex> lock(table->mutex);
    return index < table->strings.size() ? table->strings[index] : empty;
}

bool StringIndexer::Contains(const char* text) const
{
    return table->Contains(ViewOf(text));
}

bool StringIndexer::Contains(const std::string& text) const
{
    return table->Contains(text);
}

std::uint32_t StringIndexer::GetCount() const
{
    std::lock_guard<std::mutex> lock(table->mutex);
    return std::uint32_t(table->strings.size());
}

std::vector<std::string> StringIndexer::GetStrings() const
{
    std::lock_guard<std::mutex> lock(table->mutex);
    return std::vector<std::string>(table->strings.begin(), table->strings.end());
}

void StringIndexer::AssignStrings(const std::vector<std::string>& strings)
{
    std::lock_guard<std::mutex> lock(table->mutex);
    table->strings.clear();
    // Old slots hold positions in the cleared deque, so all are reset before the new strings go
    // in.
    table->slots.assign(64, Table::Slot());
    for (const std::string& text : strings)
        table->Append(text);
}

SymbolManager& SymbolManager::Get()
{
    return *UseInstance();
}

Symbol Symbol::FromCString(const char* text)
{
    return Symbol(SymbolManager::Get().GetIndex(text));
}

Symbol Symbol::FromString(const std::string& text)
{
    return Symbol(SymbolManager::Get().GetIndex(text));
}

const std::string& Symbol::ToString() const
{
    return SymbolManager::Get().GetString(index);
}

const char* Symbol::ToCString() const
{
    return ToString().c_str();
}

bool Symbol::IsRoot() const
{
    // Interned on the first call only; later calls compare two integers, relying on the manager to
    // keep that index.
    static const Symbol root = FromCString("ROOT");
    return *this == root;
}

} // namespace SYS
