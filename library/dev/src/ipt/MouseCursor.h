#pragma once

#include <cstddef>
#include <cstdint>

#include "library/dev/src/sys/GarbageCollector.h"

namespace SYS { class Window; }

namespace IPT {

class MouseCursor
{
public:
    MouseCursor() = default;
    virtual ~MouseCursor() = default;
    MouseCursor(const MouseCursor&) = delete;
    MouseCursor& operator=(const MouseCursor&) = delete;

    // Makes this the window's cursor.
    virtual void Apply() = 0;
};

// A platform cursor shown in one window; left to the collector, which
// destroys the cursor object with it.
class Win32MouseCursor : public SYS::GcObject, public MouseCursor
{
public:
    // Destroys `cursor` with itself when owned; a null window shows nothing.
    Win32MouseCursor(void* cursor, SYS::Window* window, bool owned = true);
    ~Win32MouseCursor() override;

    void Apply() override;
    void* GetHandle() const { return cursor; }

private:
    void* cursor;
    SYS::Window* window;
    bool owned;
};

// The first directory entry of a ".cur" file.
struct CursorFileEntry
{
    uint16_t hotX = 0;
    uint16_t hotY = 0;
    uint32_t imageSize = 0;
    uint32_t imageOffset = 0;
};

// False when the bytes are shorter than the entry needs or the image does not
// lie inside them (sizes added without 32-bit wrap).
bool ReadCursorFileEntry(const uint8_t* data, std::size_t size, CursorFileEntry& entry);
// The platform cursor of the first image of ".cur" bytes, or null.
void* CreateCursorFromFileBytes(const uint8_t* data, std::size_t size);

} // namespace IPT
