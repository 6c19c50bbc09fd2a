/*
 * Emulates the Windows clipboard calls and the key-state query on top of SDL2, with an in-process
 * scripted clipboard that can take the desktop's place. A caller opens the clipboard, reads or
 * replaces its text through memory blocks, and closes it; the opening thread is remembered, and
 * reads and writes from other threads are turned away. The scripted form follows the same open and
 * ownership rules. One mutex guards the open state and the two blocks the clipboard owns, while
 * the key table is a separate set of atomics that needs no lock.
 */
#include "platform/window/Clipboard.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include <SDL.h>

namespace WND {

// The bytes live in an allocation of their own, so the pointer from GlobalLock stays the same
// until GlobalFree. The lock count pins nothing; it feeds the result of GlobalUnlock.
struct GlobalBlock
{
    std::size_t size = 0;
    unsigned char* bytes = nullptr;
    int locks = 0;
};

namespace {

std::atomic<bool> clipboardScripted{false};
ScriptedClipboard scriptedClipboard;

std::mutex clipboardLock;
// Meaningful only while clipboardOpen is true.
std::thread::id clipboardHolder;
bool clipboardOpen = false;
// What GetClipboardData handed out; freed when the clipboard closes.
GlobalHandle readBlock = nullptr;
// The block last handed over; the clipboard keeps it until the next one.
GlobalHandle ownedBlock = nullptr;

// Static storage starts at zero, so a key reads as up until SetKeyDown marks it.
std::atomic<uint8_t> keyTable[256];

GlobalHandle BlockOfUnits(const std::u16string& units)
{
    // The extra unit is the terminator, already zeroed by GlobalAlloc: "ab" gives a block of 6
    // bytes, of which 4 are copied over. Empty text gives 2 bytes.
    GlobalHandle block = GlobalAlloc(GMEM_DDESHARE, (units.size() + 1) * sizeof(char16_t));
    if (block && !units.empty())
        std::memcpy(block->bytes, units.data(), units.size() * sizeof(char16_t));
    return block;
}

std::u16string UnitsOfBlock(GlobalHandle block)
{
    std::u16string units;
    if (!block)
        return units;
    // Whole units only: a block of 7 bytes is read as 3 units. The count also ends the scan when
    // the block holds no zero.
    const std::size_t count = block->size / sizeof(char16_t);
    for (std::size_t i = 0; i < count; ++i) {
        char16_t unit;
        std::memcpy(&unit, block->bytes + i * sizeof(char16_t), sizeof(unit));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return units;
}

bool HoldsClipboard()
{
    // The caller must already hold clipboardLock. It is not taken here because one thread cannot
    // lock a std::mutex twice.
    return clipboardOpen && clipboardHolder == std::this_thread::get_id();
}

std::u16string ReadPlatformText()
{
    std::u16string units;
    if (!SDL_HasClipboardText())
        return units;
    char* const utf8 = SDL_GetClipboardText();
    if (!utf8)
        return units;
    const std::size_t length = std::strlen(utf8);
    // SDL_iconv_string stops at the first invalid sequence; what came before stays.
    if (char* const converted = SDL_iconv_string("UTF-16LE", "UTF-8", utf8, length + 1)) {
        for (std::size_t i = 0;; i += 2) {
            // UTF-16LE puts the low byte first, so AC 20 becomes 0x20AC whatever the machine's
            // byte order. No length is known here; the loop relies on a zero unit ending the
            // converted text.
            const char16_t unit = char16_t(static_cast<unsigned char>(converted[i]) |
                                           (static_cast<unsigned char>(converted[i + 1]) << 8));
            if (unit == 0)
                break;
            units.push_back(unit);
        }
        SDL_free(converted);
    }
    SDL_free(utf8);
    return units;
}

bool WritePlatformText(const std::u16string& units)
{
    std::string bytes;
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    // A zero unit of two bytes, so that the UTF-8 result carries its own terminator and empty text
    // converts to an empty string.
    bytes.push_back('\0');
    bytes.push_back('\0');
    char* const utf8 = SDL_iconv_string("UTF-8", "UTF-16LE", bytes.data(), bytes.size());
    if (!utf8) {
        SetLastError("The clipboard text is not valid UTF-16");
        return false;
    }
    const bool ok = SDL_SetClipboardText(utf8) == 0;
    if (!ok)
        SetLastError(SDL_GetError());
    SDL_free(utf8);
    return ok;
}

} // namespace

GlobalHandle GlobalAlloc(uint32_t, std::size_t bytes)
{
    if (bytes == 0 || (clipboardScripted.load() && scriptedClipboard.allocationFails))
        return nullptr;
    GlobalHandle block = new (std::nothrow) GlobalBlock;
    if (!block)
        return nullptr;
    block->bytes = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (!block->bytes) {
        delete block;
        return nullptr;
    }
    block->size = bytes;
    return block;
}

void* GlobalLock(GlobalHandle block)
{
    if (!block)
        return nullptr;
    ++block->locks;
    return block->bytes;
}

bool GlobalUnlock(GlobalHandle block)
{
    if (!block || block->locks == 0)
        return false;
    // True means that locks remain: after two GlobalLock calls the first unlock gives true and the
    // second false. False is thus also the normal result of the last unlock.
    return --block->locks > 0;
}

std::size_t GlobalSize(GlobalHandle block)
{
    return block ? block->size : 0;
}

GlobalHandle GlobalFree(GlobalHandle block)
{
    if (block) {
        std::free(block->bytes);
        delete block;
    }
    return nullptr;
}

bool OpenClipboard(WindowHandle)
{
    const std::lock_guard<std::mutex> hold(clipboardLock);
    if (clipboardScripted.load()) {
        // Counted before the checks, so refused attempts count too.
        ++scriptedClipboard.opens;
        if (scriptedClipboard.openFails)
            return false;
    }
    // The holding thread may open again, but opens are not nested: a single CloseClipboard ends
    // them.
    if (clipboardOpen && clipboardHolder != std::this_thread::get_id())
        return false;
    clipboardOpen = true;
    clipboardHolder = std::this_thread::get_id();
    return true;
}

bool CloseClipboard()
{
    const std::lock_guard<std::mutex> hold(clipboardLock);
    if (!HoldsClipboard())
        return false;
    clipboardOpen = false;
    clipboardHolder = std::thread::id();
    // Handles from GetClipboardData die here, so a reader must copy the text out before closing.
    // ownedBlock lives on.
    readBlock = GlobalFree(readBlock);
    return true;
}

bool EmptyClipboard()
{
    const std::lock_guard<std::mutex> hold(clipboardLock);
    if (!HoldsClipboard())
        return false;
    if (clipboardScripted.load()) {
        scriptedClipboard.hasText = false;
        scriptedClipboard.text.clear();
        return true;
    }
    return WritePlatformText(std::u16string());
}

bool IsClipboardFormatAvailable(uint32_t format)
{
    if (format != CF_UNICODETEXT)
        return false;
    // Unlike reading or setting, this query works without the clipboard being open.
    if (clipboardScripted.load()) {
        const std::lock_guard<std::mutex> hold(clipboardLock);
        return scriptedClipboard.hasText;
    }
    return SDL_HasClipboardText() == SDL_TRUE;
}

GlobalHandle GetClipboardData(uint32_t format)
{
    const std::lock_guard<std::mutex> hold(clipboardLock);
    if (format != CF_UNICODETEXT || !HoldsClipboard())
        return nullptr;
    std::u16string units;
    if (clipboardScripted.load()) {
        if (!scriptedClipboard.hasText)
            return nullptr;
        units = scriptedClipboard.text;
    } else {
        units = ReadPlatformText();
    }
    // A second read while open frees the block of the first, so the earlier handle must not be
    // used after it.
    GlobalFree(readBlock);
    readBlock = BlockOfUnits(units);
    return readBlock;
}

GlobalHandle SetClipboardData(uint32_t format, GlobalHandle block)
{
    const std::lock_guard<std::mutex> hold(clipboardLock);
    if (format != CF_UNICODETEXT || !HoldsClipboard() || !block) {
        GlobalFree(block);
        return nullptr;
    }
    GlobalFree(ownedBlock);
    ownedBlock = block;
    // The text is copied out of the block at this moment; later changes to the block's bytes do
    // not reach the clipboard.
    const std::u16string units = UnitsOfBlock(block);
    if (clipboardScripted.load()) {
        scriptedClipboard.hasText = true;
        scriptedClipboard.text = units;
        ++scriptedClipboard.sets;
        return block;
    }
    return WritePlatformText(units) ? block : nullptr;
}

int16_t GetKeyState(int32_t virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    // 0x8000 is the sign bit of int16_t, so a held key reads as -32768 and a test for a negative
    // value works as well as a test of the bit.
    return keyTable[virtualKey].load() ? int16_t(0x8000) : int16_t(0);
}

void SetKeyDown(uint32_t virtualKey, bool down)
{
    if (virtualKey <= 255)
        keyTable[virtualKey].store(down ? 1 : 0);
}

void ClearKeyStates()
{
    for (std::atomic<uint8_t>& key : keyTable)
        key.store(0);
}

void SetClipboardScripted(bool scripted)
{
    // Under the lock, so that a call holding it never sees the new mode with the old scripted
    // state. A clipboard that is open stays open across the switch.
    const std::lock_guard<std::mutex> hold(clipboardLock);
    clipboardScripted.store(scripted);
    scriptedClipboard = ScriptedClipboard();
}

bool IsClipboardScripted()
{
    return clipboardScripted.load();
}

ScriptedClipboard& GetScriptedClipboard()
{
    return scriptedClipboard;
}

} // namespace WND
