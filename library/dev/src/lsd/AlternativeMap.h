#pragma once

#include <map>
#include <set>

#include "library/dev/src/sys/Symbol.h"

namespace MDL { class Model; }

namespace LSD {

// From keyword sets to values, with a default: a query gets the value of
// the largest key set it holds entirely.
template <class Value>
class AlternativeMap
{
public:
    using Keys = std::set<SYS::Symbol>;
    using Entries = std::map<Keys, Value>;

    virtual ~AlternativeMap() = default;

    // Among key sets of one size the first in map order wins; an empty key
    // set never does.
    const Value& Lookup(const Keys& query) const
    {
        const Value* best = &defaultValue;
        size_t bestSize = 0;
        for (const auto& entry : entries) {
            if (entry.first.size() <= bestSize)
                continue;
            bool contained = true;
            for (const SYS::Symbol& key : entry.first) {
                if (!query.count(key)) {
                    contained = false;
                    break;
                }
            }
            if (contained) {
                best = &entry.second;
                bestSize = entry.first.size();
            }
        }
        return *best;
    }
    Value& operator[](const Keys& keys) { return entries[keys]; }
    const Value& GetDefault() const { return defaultValue; }
    void SetDefault(const Value& value) { defaultValue = value; }
    bool IsNonTrivial() const
    {
        return entries.size() > 1 || (entries.size() == 1 && !(entries.begin()->second == defaultValue));
    }
    void Clear() { entries.clear(); }
    const Entries& GetEntries() const { return entries; }

private:
    Entries entries;
    Value defaultValue = Value();
};

using AnimAlternativeMap = AlternativeMap<SYS::Symbol>;

// Reads a model's clip names into an alternative map: "WalkHappy" serves
// {Walk, Happy}, "Talk_Stand" serves {Talk}, a "Stand" clip is the default.
class ModelAnimCompiler
{
public:
    explicit ModelAnimCompiler(const MDL::Model& model) : model(model) {}
    // Adds to what the map holds.
    void CompileTo(AnimAlternativeMap& map) const;

    // A clip name's keywords, "_Stand" at its end left out.
    static std::set<SYS::Symbol> GetClipKeywords(const std::string& clip);

private:
    const MDL::Model& model;
};

} // namespace LSD
