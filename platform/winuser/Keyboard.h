#pragma once

// Lock-key toggles, simulated key events and the named shared memory block
// of the Windows user services the keyboard uses. Toggles live in SDL's
// modifier state; simulated events change only that state (nothing reaches
// the desktop) and are recorded for whoever wants to see them.

#include <cstdint>
#include <string>
#include <vector>

namespace WinUser {

constexpr uint32_t kKeyEventExtendedKey = 0x1;
constexpr uint32_t kKeyEventKeyUp = 0x2;

// The key state of a virtual key: bit 0 is the toggle of Caps Lock (20),
// Num Lock (144) and Scroll Lock (145); 0 for every other key.
int16_t GetKeyState(uint32_t virtualKey);
// A key-up of a lock key flips its toggle.
void keybd_event(uint8_t virtualKey, uint8_t scanCode, uint32_t flags, uintptr_t extraInfo);

struct KeyEvent
{
    uint8_t virtualKey;
    uint8_t scanCode;
    uint32_t flags;
};
const std::vector<KeyEvent>& RecordedKeyEvents();
void ClearRecordedKeyEvents();

// A named block for the current user only (mode 0600), removed when closed.
// A block of that name owned by someone else is not used.
class SharedMemoryBlock
{
public:
    SharedMemoryBlock() = default;
    ~SharedMemoryBlock() { Close(); }
    SharedMemoryBlock(const SharedMemoryBlock&) = delete;
    SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

    // False with the reason in `error`.
    bool Open(const std::string& name, std::size_t size, std::string& error);
    void Close();
    bool IsMapped() const { return data != nullptr; }
    void* Data() const { return data; }
    // The platform's name of the block ("/", the prefix, the name, slashes replaced).
    static std::string PlatformName(const std::string& name);
    // Put before every block's name in this process; tests running side by
    // side use it so that their blocks do not meet.
    static void SetNamePrefix(const std::string& prefix);

private:
    void* data = nullptr;
    std::size_t size = 0;
    std::string platformName;
};

} // namespace WinUser
