#include "sys/Symbol.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace SYS {

struct StringIndexer::Table
{
    // A deque never moves its elements on append, so the views in the lookup
    // table keep pointing at the stored copies.
    std::deque<std::string> strings;
    std::unordered_map<std::string_view, std::uint32_t> lookup;
    mutable std::mutex mutex;

    std::uint32_t Append(std::string_view text)
    {
        const std::uint32_t index = std::uint32_t(strings.size());
        strings.emplace_back(text);
        lookup[std::string_view(strings.back())] = index;
        return index;
    }

    std::uint32_t GetIndex(std::string_view text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = lookup.find(text);
        if (found != lookup.end())
            return found->second;
        return Append(text);
    }

    bool Contains(std::string_view text) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lookup.count(text) != 0;
    }
};

namespace {

std::string_view ViewOf(const char* text)
{
    return text ? std::string_view(text, std::strlen(text)) : std::string_view();
}

} // namespace

StringIndexer::StringIndexer() : table(new Table)
{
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

const std::string& StringIndexer::GetString(std::uint32_t index) const
{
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
    table->lookup.clear();
    table->strings.clear();
    for (const std::string& text : strings)
        table->Append(text);
}

SymbolManager& SymbolManager::Get()
{
    if (SymbolManager* const instance = PeekInstance())
        return *instance;
    return *GetInstance();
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
    static const Symbol root = FromCString("ROOT");
    return *this == root;
}

} // namespace SYS
