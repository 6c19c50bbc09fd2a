/*
 * Wraps a platform cursor for one window and builds platform cursors from the bytes of a ".cur"
 * file. The directory entry is decoded and its bounds checked before the image is handed to the
 * platform.
 */
#include "library/dev/src/ipt/MouseCursor.h"

#include "library/dev/src/sys/Window.h"
#include "platform/window/MouseServices.h"

namespace IPT {

namespace {

// A 6-byte file header plus one 16-byte directory entry.
constexpr std::size_t kEntryEnd = 22;

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Read32(const uint8_t* p)
{
    // Each byte is widened before shifting, since 128 or more shifted by 24 would overflow a
    // signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

Win32MouseCursor::Win32MouseCursor(void* cursor, SYS::Window* window, bool owned)
    : cursor(cursor), window(window), owned(owned)
{
}

Win32MouseCursor::~Win32MouseCursor()
{
    if (owned)
        WND::DestroyCursor(cursor);
}

void Win32MouseCursor::Apply()
{
    if (window)
        window->SetCursor(cursor);
}

bool ReadCursorFileEntry(const uint8_t* data, std::size_t size, CursorFileEntry& entry)
{
    if (!data || size < kEntryEnd)
        return false;
    entry.hotX = Read16(data + 10);
    entry.hotY = Read16(data + 12);
    entry.imageSize = Read32(data + 14);
    entry.imageOffset = Read32(data + 18);
    // An offset of 0xFFFFFFF0 plus a size of 0x20 gives 0x100000010 here, not 0x10, so a small
    // file is refused.
    const uint64_t end = static_cast<uint64_t>(entry.imageOffset) + entry.imageSize;
    return end <= size;
}

void* CreateCursorFromFileBytes(const uint8_t* data, std::size_t size)
{
    CursorFileEntry entry;
    if (!ReadCursorFileEntry(data, size, entry))
        return nullptr;
    return WND::CreateCursorFromImage(data + entry.imageOffset, entry.imageSize, entry.hotX, entry.hotY);
}

} // namespace IPT
