// Talent-tree states come from scripts as text and back from the server as
// bytes: any text packs, and the bytes read back as its bits padded to whole
// bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/onlineframework/AvatarClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::uint8_t> bytes = MESSAGE::PackTreeState(text);
    const std::string bits = OnlineFramework::AvatarClient::UnpackTreeState(bytes);
    if (bits.size() != bytes.size() * 8 || bits.size() < text.size() || bits.size() >= text.size() + 8)
        __builtin_trap();
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const char expected = i < text.size() && text[i] == '1' ? '1' : '0';
        if (bits[i] != expected)
            __builtin_trap();
    }
    // Server bytes of any value read back to the same bytes.
    if (MESSAGE::PackTreeState(OnlineFramework::AvatarClient::UnpackTreeState(
            std::vector<std::uint8_t>(data, data + size)))
        != std::vector<std::uint8_t>(data, data + size))
        __builtin_trap();
    return 0;
}
