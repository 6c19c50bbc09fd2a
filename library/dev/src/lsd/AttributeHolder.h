#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/sys/Symbol.h"

struct lua_State;
namespace LuaPlus { class LuaObject; }
namespace XML { class Element; }

namespace LSD {

struct SymbolHash
{
    std::size_t operator()(SYS::Symbol symbol) const noexcept { return symbol.GetIndex(); }
};

using AttributeMap = std::unordered_map<SYS::Symbol, double, SymbolHash>;

// Numeric attributes keyed by symbol. Until its first write a holder reads
// its parent's (a definition's) values; the first write gives it a copy of
// its own. 0 means absent.
class AttributeHolder : public virtual LuaPlus::Bound
{
public:
    explicit AttributeHolder(const AttributeHolder* parent = nullptr) : parent(parent) {}
    AttributeHolder(const AttributeHolder& other);
    AttributeHolder& operator=(const AttributeHolder& other);
    virtual ~AttributeHolder();
    // After a write that changed a stored value.
    virtual void OnAttributeChanged() {}

    // Read every frame: inline, so that a read costs one map lookup.
    const double* FindAttribute(SYS::Symbol key) const
    {
        const AttributeMap* map = ownMap.get();
        for (const AttributeHolder* holder = parent; !map && holder; holder = holder->parent)
            map = holder->ownMap.get();
        if (!map)
            return nullptr;
        const auto found = map->find(key);
        return found == map->end() ? nullptr : &found->second;
    }
    double GetAttribute(SYS::Symbol key) const
    {
        const double* const value = FindAttribute(key);
        return value ? *value : 0.0;
    }
    SYS::Symbol GetSymbolAttribute(SYS::Symbol key) const;
    bool HasAttribute(SYS::Symbol key) const { return GetAttribute(key) != 0.0; }

    void SetAttribute(SYS::Symbol key, double value);
    void SetBoolAttribute(SYS::Symbol key, bool value) { SetAttribute(key, value ? 1.0 : 0.0); }
    void SetSymbolAttribute(SYS::Symbol key, SYS::Symbol value) { SetAttribute(key, double(value.GetIndex())); }
    void IncreaseAnimCounterDone(double amount);
    // Gives a holder without its own map a copy of its parent's; an own map
    // is kept as it is.
    void CreateAttributeMap();
    // Stored as is, 0 included, without notification.
    void SetAttributeSilently(SYS::Symbol key, double value);
    // No notification; true when the own map held the key.
    bool EraseOwnAttribute(SYS::Symbol key);

    const AttributeHolder* GetParent() const { return parent; }
    void SetParent(const AttributeHolder* value)
    {
        parent = value;
        NoteChange();
    }

    // Counts the changes of every holder's values and parents: what a reader
    // derived from attributes holds while the count stands.
    static std::uint64_t GetChangeCount() { return changes.load(std::memory_order_relaxed); }
    const AttributeMap* GetOwnMap() const { return ownMap.get(); }

    // The "__newindex" handler of a holder's "attributes" table (upvalue 1:
    // the holder).
    static int LuaSetAttribute(lua_State* L);

private:
    static void NoteChange() { changes.fetch_add(1, std::memory_order_relaxed); }

    static std::atomic<std::uint64_t> changes;
    std::unique_ptr<AttributeMap> ownMap;
    const AttributeHolder* parent;
};

// The number a data-file text stands for: a decimal number, else the symbol
// of the text.
double AttributeStrToR64(const std::string& text);
// The "attr" entries (name, value) of every "attributes" child of `element`.
void ReadAttributesToAttributeHolder(const XML::Element& element, AttributeHolder& holder);
// parent.attributes, reading and writing the holder through its metatable.
void CreateLuaAttributesTable(LuaPlus::LuaObject& parent, AttributeHolder& holder);

} // namespace LSD
