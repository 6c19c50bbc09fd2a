// Record bodies come from the match server: the first byte picks the record,
// the rest is its body. Any bytes are read or refused with the serializer's
// exception, and a body that reads is written again and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "alpena/src/common/Actions.h"
#include "alpena/src/common/IngameStatus.h"
#include "library/dev/src/net/Serializer.h"

namespace {

template <class T>
NET::Data Written(const T& value)
{
    NET::Data data;
    NET::Serializer::ToData(value, data);
    return data;
}

bool SameStatus(const Alpena::Common::IngameStatus& a, const Alpena::Common::IngameStatus& b)
{
    if (a.IsInAftermatch() != b.IsInAftermatch() || a.GetAvatars().size() != b.GetAvatars().size()
        || !(a.GetFinalResults() == b.GetFinalResults()) || !(a.GetTimeTrialResults() == b.GetTimeTrialResults()))
        return false;
    auto other = b.GetAvatars().begin();
    for (const auto& [id, status] : a.GetAvatars()) {
        if (id != other->first || !(status == other->second))
            return false;
        ++other;
    }
    return true;
}

bool Same(const Alpena::Common::IngameStatus& a, const Alpena::Common::IngameStatus& b)
{
    return SameStatus(a, b);
}

template <class T>
bool Same(const T& a, const T& b)
{
    return a == b;
}

template <class T>
void RoundTrip(const NET::Data& body)
{
    T first;
    try {
        NET::Serializer::FromData(body, first);
    } catch (const NET::Serializer::Exception&) {
        return;
    }
    T second;
    NET::Serializer::FromData(Written(first), second);
    if (!Same(first, second))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const NET::Data body(static_cast<unsigned int>(size - 1), reinterpret_cast<const char*>(data + 1));
    switch (data[0] % 5) {
    case 0:
        RoundTrip<Alpena::Common::MoveAction>(body);
        break;
    case 1:
        RoundTrip<Alpena::Common::FallAction>(body);
        break;
    case 2:
        RoundTrip<Alpena::Common::GateAction>(body);
        break;
    case 3:
        RoundTrip<Alpena::Common::GameResult>(body);
        break;
    default:
        RoundTrip<Alpena::Common::IngameStatus>(body);
        break;
    }
    return 0;
}
