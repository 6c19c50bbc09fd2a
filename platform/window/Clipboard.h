#pragma once

// The clipboard and the key-state query in their Windows shapes, over SDL2.
// Text goes through the clipboard as CF_UNICODETEXT (UTF-16 on this side,
// UTF-8 to SDL). SDL's clipboard belongs to the window thread: callers with a
// game window run these there. A scripted form replaces the desktop's
// clipboard for tests: its text and failure switches live in the process.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window/NativeWindow.h"

namespace WND {

constexpr uint32_t CF_UNICODETEXT = 13;
constexpr uint32_t GMEM_DDESHARE = 0x2000;

// A movable global-memory block; null for none.
struct GlobalBlock;
using GlobalHandle = GlobalBlock*;

// Zero-filled; null when the size is 0 or the memory is refused.
GlobalHandle GlobalAlloc(uint32_t flags, std::size_t bytes);
void* GlobalLock(GlobalHandle block);
bool GlobalUnlock(GlobalHandle block);
std::size_t GlobalSize(GlobalHandle block);
// Null back on success; blocks handed to the clipboard belong to it.
GlobalHandle GlobalFree(GlobalHandle block);

// One thread at a time holds the clipboard open; false while another does.
bool OpenClipboard(WindowHandle owner);
bool CloseClipboard();
// The clipboard must be open for these.
bool EmptyClipboard();
bool IsClipboardFormatAvailable(uint32_t format);
// The clipboard keeps the block until it is closed; only CF_UNICODETEXT.
GlobalHandle GetClipboardData(uint32_t format);
// Takes the block over (also when it fails); only CF_UNICODETEXT.
GlobalHandle SetClipboardData(uint32_t format, GlobalHandle block);

// Bit 0x8000 while the key is down, from the key table the event
// translation fills (any thread).
int16_t GetKeyState(int32_t virtualKey);
void SetKeyDown(uint32_t virtualKey, bool down);
// Every key up (focus lost, tests).
void ClearKeyStates();

struct ScriptedClipboard
{
    bool hasText = false;
    std::u16string text; // what a paste reads (up to its first zero)
    bool openFails = false;
    bool allocationFails = false;
    int opens = 0;
    int sets = 0;
};

// Switching resets the scripted clipboard.
void SetClipboardScripted(bool scripted);
bool IsClipboardScripted();
// The test keeps its calls apart from the clipboard's users.
ScriptedClipboard& GetScriptedClipboard();

} // namespace WND
