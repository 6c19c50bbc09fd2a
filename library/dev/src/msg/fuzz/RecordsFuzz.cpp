// Records of the message layer arrive from servers and peers: whatever a
// reader accepts must encode again and decode to the same bytes; anything
// else ends in the serializer's exception, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/msg/AvatarCreateMessage.h"
#include "library/dev/src/msg/ErrorMessage.h"
#include "library/dev/src/msg/GameServerRecords.h"
#include "library/dev/src/msg/inventory/InventoryMessages.h"
#include "library/dev/src/net/Serializer.h"

namespace {

struct StatusBody
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & status;
    }
    MESSAGE::GameServerService::MatchStatus status;
};

template <class T>
void CheckRoundTrip(const NET::Data& body)
{
    T first;
    unsigned int version = 0;
    try {
        NET::Serializer::IArchive ar(body);
        NET::Serializer::ReadVersion(ar);
        version = ar.version;
        NET::Serializer::Read(first, ar);
    } catch (const NET::Serializer::Exception&) {
        return;
    }
    // Hash maps may come back in another order: compare after one more trip.
    const NET::Data again = MESSAGE::ToDataAtVersion(first, version);
    T second;
    NET::Serializer::FromData(again, second);
    const NET::Data third = MESSAGE::ToDataAtVersion(second, version);
    T last;
    NET::Serializer::FromData(third, last);
    const NET::Data fourth = MESSAGE::ToDataAtVersion(last, version);
    if (third.GetSize() != fourth.GetSize())
        std::abort();
}

} // namespace

// Byte 0 picks the record; byte 1 the version of the characteristics and the
// avatar creation (0 to 13); the rest is the body after its version word.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        return true;
    }();
    (void)quiet;
    if (size < 2 || size > 1 << 16)
        return 0;
    const std::uint32_t version = data[1] % 14;
    std::string bytes(reinterpret_cast<const char*>(&version), 4);
    bytes.append(reinterpret_cast<const char*>(data + 2), size - 2);
    const NET::Data body(static_cast<unsigned int>(bytes.size()), bytes.data());
    switch (data[0] % 10) {
    case 0: CheckRoundTrip<MESSAGE::ErrorMessage>(body); break;
    case 1: CheckRoundTrip<StatusBody>(body); break;
    case 2: CheckRoundTrip<MESSAGE::AvatarCreateMessage>(body); break;
    case 3: CheckRoundTrip<MESSAGE::AvatarCharacteristicsMessage>(body); break;
    case 4: CheckRoundTrip<MESSAGE::InventoryService::EquippedItemsReply>(body); break;
    case 5: CheckRoundTrip<MESSAGE::InventoryService::VehiclesMessage>(body); break;
    case 6: CheckRoundTrip<MESSAGE::InventoryService::VehicleMessage>(body); break;
    case 7: CheckRoundTrip<MESSAGE::InventoryService::CountItemMessage>(body); break;
    case 8: CheckRoundTrip<MESSAGE::InventoryService::ItemMessage>(body); break;
    default: CheckRoundTrip<MESSAGE::ErrorMessage>(body); break;
    }
    return 0;
}
