/*
 * Holds the state of one chat filter: owned 32-bit regexes and a radix tree for the words to
 * catch, a second pair for the white list, character maps, and a replacement text kept as code
 * points. Word and white-list files are only queued by name when they are added, while the Str
 * variants are handed their text directly.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/regex/icu.hpp>

#include "meridel/src/CodePoints.h"
#include "meridel/src/ObjectWithLua.h"
#include "meridel/src/RadixTree.h"

namespace Meridel {

// One chat filter: word patterns, a white list and character
// transformations, applied to a line by ApplyCensorship.
class Censorship : public ObjectWithLua
{
public:
    Censorship() = default;
    ~Censorship() override = default;

    void BindToLua(LuaPlus::LuaObject& table) override;

    // Patterns and transformations go; white list, queues, replacement stay.
    void ResetCensorship();
    // Only the name is stored; the file is not opened, so a missing or unreadable one cannot be
    // noticed by this call.
    void AddCensorship(const std::string& fileName) { pendingWordFiles.push_back(fileName); }
    void AddWhiteList(const std::string& fileName) { pendingWhiteListFiles.push_back(fileName); }
    void AddCensorshipStr(const std::string& text);
    void AddWhiteListStr(const std::string& text);
    void AddCharacterTransformation(const std::string& fileName);
    void AddCharacterTransformationStr(const std::string& text);
    void SetReplacementString(const std::string& text);
    std::string ApplyCensorship(const std::string& text);

    // Words matched after the patterns; no script fills it.
    RadixTree& GetWordTrie() { return wordTrie; }
    // Counts the regexes held now: names still waiting in pendingWordFiles and words in wordTrie
    // are not in it.
    std::size_t GetPatternCount() const { return patterns.size(); }
    std::size_t GetWhitePatternCount() const { return whitePatterns.size(); }
    std::size_t GetTransformationCount() const { return transformations.size(); }

private:
    using Patterns = std::vector<std::unique_ptr<boost::u32regex>>;
    using Transformation = std::map<int32_t, int32_t>;

    // The target list is a parameter, so one reader can serve both patterns and whitePatterns.
    void ReadWordFile(const std::string& fileName, Patterns& into);
    static void ReadWordLines(const char* data, std::size_t size, Patterns& into);
    static bool ReadTransformation(const char* data, std::size_t size, Transformation& into);
    void ReadPendingFiles();

    // Each regex is owned through a pointer, so its address stays the same when the vector grows;
    // it also makes the filter non-copyable.
    Patterns patterns;
    RadixTree wordTrie;
    Patterns whitePatterns;
    RadixTree whiteTrie;
    std::deque<std::string> pendingWordFiles;
    std::deque<std::string> pendingWhiteListFiles;
    std::vector<std::unique_ptr<Transformation>> transformations;
    CodePoints replacement;
};

} // namespace Meridel
