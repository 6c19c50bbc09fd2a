#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "meridel/src/CodePoints.h"

namespace Meridel {

class RadixTreeNode
{
public:
    RadixTreeNode() = default;
    virtual ~RadixTreeNode() = default;
    RadixTreeNode(const RadixTreeNode&) = delete;
    RadixTreeNode& operator=(const RadixTreeNode&) = delete;

    std::map<int32_t, std::unique_ptr<RadixTreeNode>> children;
    bool terminal = false;
};

// A trie of words over code points.
class RadixTree
{
public:
    RadixTree() = default;
    virtual ~RadixTree() = default;
    RadixTree(const RadixTree&) = delete;
    RadixTree& operator=(const RadixTree&) = delete;

    // Adds the word text[start..]; returns the length of text.
    std::size_t Insert(const CodePoints& text, std::size_t start = 0);
    // Length of the longest word starting at index; -1 when none does (0 only
    // for the empty word).
    int LongestMatch(const CodePoints& text, std::size_t index) const;
    void Clear();

private:
    RadixTreeNode root;
};

} // namespace Meridel
