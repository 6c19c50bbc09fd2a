#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/dev/src/sys/Singleton.h"

namespace SYS {

// Maps each distinct string to a small index and back. Index 0 is the empty
// string. Entries are never removed and never move, so references returned by
// GetString stay valid for the indexer's life. Every call takes the mutex.
class StringIndexer
{
public:
    StringIndexer();
    virtual ~StringIndexer();
    StringIndexer(const StringIndexer&) = delete;
    StringIndexer& operator=(const StringIndexer&) = delete;

    std::uint32_t GetIndex(const char* text);
    std::uint32_t GetIndex(const std::string& text);
    std::uint32_t GetIndex(std::string_view text);
    // An index never issued gives the empty string.
    const std::string& GetString(std::uint32_t index) const;
    bool Contains(const char* text) const;
    bool Contains(const std::string& text) const;
    std::uint32_t GetCount() const;

    // Serialisation: the strings in index order. Assigning replaces the whole
    // table (meant for an indexer being loaded) and maps every string to its
    // position, a later duplicate taking the later position.
    std::vector<std::string> GetStrings() const;
    void AssignStrings(const std::vector<std::string>& strings);

private:
    struct Table;
    std::unique_ptr<Table> table;
};

// The process-wide indexer behind every symbol (GetInstance and
// ReleaseInstance count references, as every singleton).
class SymbolManager : public StringIndexer, public Singleton<SymbolManager>
{
public:
    // The manager, created when missing, without taking a reference: symbols
    // are made everywhere and never released.
    static SymbolManager& Get();

private:
    friend class Singleton<SymbolManager>;
    SymbolManager() = default;
};

// An interned name: compares as its index, turns back into text by a table
// access. All symbols come from the SymbolManager.
class Symbol
{
public:
    Symbol() = default;
    explicit Symbol(std::uint32_t index) : index(index) {}

    static Symbol FromCString(const char* text);
    static Symbol FromString(const std::string& text);

    const std::string& ToString() const;
    const char* ToCString() const;
    std::uint32_t GetIndex() const { return index; }
    bool IsRoot() const;

    bool operator==(Symbol other) const { return index == other.index; }
    bool operator!=(Symbol other) const { return index != other.index; }
    // Order of first interning, not alphabetical.
    bool operator<(Symbol other) const { return index < other.index; }
    // A text is interned before it is compared.
    bool operator==(const char* text) const { return *this == FromCString(text); }
    bool operator!=(const char* text) const { return *this != FromCString(text); }
    bool operator==(const std::string& text) const { return *this == FromString(text); }
    bool operator!=(const std::string& text) const { return *this != FromString(text); }

private:
    std::uint32_t index = 0;
};

// Symbols in the configuration are stored as their text. Option is the
// configuration accessor (GetString (key, default) and SetString (key, text)).
template <class Option>
Symbol GetSymbolOption(Option& option, const std::string& key, Symbol defaultValue)
{
    return Symbol::FromString(std::string(option.GetString(key, defaultValue.ToCString())));
}

template <class Option>
bool SetSymbolOption(Option& option, const std::string& key, Symbol value)
{
    return option.SetString(key, value.ToString());
}

} // namespace SYS
