// Record bodies come from the match server: the first byte picks the record,
// the rest is its body. Any bytes are read or refused with the serializer's
// exception, and a body that reads is written again and reads back the same.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "sledra/src/common/Actions.h"
#include "sledra/src/common/IngameStatus.h"
#include "sledra/src/common/StartLoadMessage.h"
#include "library/dev/src/net/Serializer.h"

namespace {

template <class T>
bool Same(const T& a, const T& b)
{
    return a == b;
}

// Records without equality compare by their written bytes.
template <class T>
NET::Data Written(const T& value)
{
    NET::Data data;
    NET::Serializer::ToData(value, data);
    return data;
}

bool SameBytes(const NET::Data& a, const NET::Data& b)
{
    return a.GetSize() == b.GetSize() && std::equal(a.GetBytes(), a.GetBytes() + a.GetSize(), b.GetBytes());
}

template <class T, bool kByBytes = false>
void RoundTrip(const NET::Data& body)
{
    T first;
    try {
        NET::Serializer::FromData(body, first);
    } catch (const NET::Serializer::Exception&) {
        return;
    }
    const NET::Data again = Written(first);
    T second;
    NET::Serializer::FromData(again, second);
    if constexpr (kByBytes) {
        if (!SameBytes(again, Written(second)))
            std::abort();
    } else {
        if (!Same(first, second))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const NET::Data body(static_cast<unsigned int>(size - 1), reinterpret_cast<const char*>(data + 1));
    switch (data[0] % 5) {
    case 0:
        RoundTrip<Sledra::Common::MoveAction>(body);
        break;
    case 1:
        RoundTrip<Sledra::Common::SequenceAction>(body);
        break;
    case 2:
        RoundTrip<Sledra::Common::GameResult>(body);
        break;
    case 3:
        RoundTrip<Sledra::Common::IngameStatus, true>(body);
        break;
    default:
        RoundTrip<Sledra::StartLoadMessage, true>(body);
        break;
    }
    return 0;
}
