#pragma once

// The window messages between the game in external-window mode and the
// program that embeds it (a browser plug-in), which runs as another process:
// the host listens on a Unix-domain sequenced-packet socket named after the
// external window id it passes to the game, and the game connects to it.
// Each packet is one frame: a 32-bit little-endian tag, a 32-bit
// little-endian length n and n bytes. Frames from the host arrive on the
// window thread as WM_COPYDATA whose block is the length and the bytes;
// WM_COPYDATA sent to the window standing for the host goes to the host the
// same way.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/NativeWindow.h"

namespace WND {

// What the game sends the host once its pump runs: wParam the pump's thread,
// lParam the window that receives the host's messages.
constexpr uint32_t kHostThreadMessage = 0x0400 + 244;
// Frames beyond this size are dropped.
constexpr std::size_t kMaxHostFrameBytes = 1 << 20;

// Beside the command sockets; empty when there is no private folder.
std::string GetHostSocketPath(uint32_t hostId);

enum class HostFrameStatus
{
    Complete,
    Short,         // shorter than its header or than its length field says
    TrailingBytes, // longer than its length field says
};

// One received packet: on Complete, `block` holds the length field and the
// bytes, as WM_COPYDATA carries them.
HostFrameStatus ParseHostFrame(const uint8_t* data, std::size_t size, uint32_t& tag, std::vector<uint8_t>& block);
// The packet of a WM_COPYDATA block; empty when the block's length field
// does not match its size.
std::vector<uint8_t> BuildHostFrame(uint32_t tag, const std::vector<uint8_t>& block);

// The game's end of the channel. Reads the host's frames on its own thread.
class HostChannel
{
public:
    HostChannel();
    ~HostChannel();
    HostChannel(const HostChannel&) = delete;
    HostChannel& operator=(const HostChannel&) = delete;

    // Connects to the host's socket. Only the process that started the game
    // may be the host: a peer of another user or another process than
    // `hostPid` is refused. False when refused or unreachable.
    bool Open(uint32_t hostId, pid_t hostPid);
    // Also done by the destructor.
    void Close();
    bool IsOpen() const;
    // The window that stands for the host in this process (0 until open).
    WindowHandle GetHostWindow() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace WND
