/*
 * Stores words as paths of code points from a shared root, so words with a common start share
 * nodes, and finds the longest stored word at a position.
 */
#include "meridel/src/RadixTree.h"

namespace Meridel {

std::size_t RadixTree::Insert(const CodePoints& text, std::size_t start)
{
    RadixTreeNode* node = &root;
    for (std::size_t i = start; i < text.size(); ++i) {
        std::unique_ptr<RadixTreeNode>& child = node->children[static_cast<int32_t>(text[i])];
        if (!child)
            child.reset(new RadixTreeNode);
        node = child.get();
    }
    // With start at or past the end the loop does not run, and the root is marked: the empty word.
    node->terminal = true;
    return text.size();
}

int RadixTree::LongestMatch(const CodePoints& text, std::size_t index) const
{
    // Walked rather than recursed: a long line must not grow the stack.
    int longest = root.terminal ? 0 : -1;
    const RadixTreeNode* node = &root;
    for (std::size_t i = index; i < text.size(); ++i) {
        const auto found = node->children.find(static_cast<int32_t>(text[i]));
        if (found == node->children.end())
            break;
        node = found->second.get();
        // With "car" and "carts" stored, "carton" matches as far as "cart", but only "car" ended a
        // word, so the result is 3.
        if (node->terminal)
            longest = static_cast<int>(i - index + 1);
    }
    return longest;
}

void RadixTree::Clear()
{
    root.children.clear();
    root.terminal = false;
}

} // namespace Meridel
