#include "library/dev/src/javanet/ReplyReaders.h"

namespace JavaNET {

void ReadCharSequence(std::vector<char>& value, NET::Serializer::IArchive& ar)
{
    value.clear();
    const std::uint32_t count = NET::Serializer::ReadCount(ar, "Read Failed: std::vector");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int8_t element = 0;
        NET::Serializer::ReadS8(element, ar);
        value.push_back(static_cast<char>(element));
    }
}

} // namespace JavaNET
