#pragma once

// The installer's plug-in interface: a string stack of linked nodes, each
// allocated zero-filled with calloc (freed with free by whoever pops it), and
// exports called with the parent window, the string size, the variables, the
// stack's top and extra parameters; the caller cleans up.
#include <cstddef>
#include <string>

namespace NSIS {

struct StackNode
{
    StackNode* next;
    wchar_t text[1]; // as long as the string size
};

using PluginFunction = void (*)(void* parent, int stringSize, wchar_t* variables, StackNode** stackTop, void* extra);

// A new top node with the text copied up to the string size (its end included).
bool PushString(StackNode** stackTop, int stringSize, const std::wstring& text);
// Takes the top node's text into a buffer of bufferSize characters (cut to
// bufferSize - 1) and frees the node; false, with an empty text, when the
// stack is empty.
bool PopString(StackNode** stackTop, wchar_t* buffer, std::size_t bufferSize);
void FreeStack(StackNode** stackTop);

// Texts are UTF-8 outside; invalid bytes become U+FFFD.
std::wstring ToWide(const std::string& text);
std::string ToUtf8(const std::wstring& text);

} // namespace NSIS
