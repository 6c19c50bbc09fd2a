// Cursor files come from the game's data folders, which players may change:
// the file entry and the image decoder see arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "library/dev/src/ipt/MouseCursor.h"
#include "platform/window/CursorImage.h"
#include "platform/window/MouseServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool scripted = (WND::SetMouseScripted(true), true);
    (void)scripted;
    IPT::CursorFileEntry entry;
    if (!IPT::ReadCursorFileEntry(data, size, entry))
        return 0;
    // The entry's image lies inside the bytes, whatever its fields say.
    if (static_cast<uint64_t>(entry.imageOffset) + entry.imageSize > size)
        __builtin_trap();
    WND::IconImage image;
    if (WND::DecodeIconImage(data + entry.imageOffset, entry.imageSize, image) &&
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        __builtin_trap();
    WND::DestroyCursor(IPT::CreateCursorFromFileBytes(data, size));
    return 0;
}
