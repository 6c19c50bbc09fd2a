// Score and in-game status bodies as the match server sends them: both
// readers take the same arbitrary bytes. What a reader accepts is written,
// read again and written again: the two writings must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <log4cxx/logger.h>

#include "racqel/src/common/IngameStatus.h"
#include "racqel/src/common/Score.h"
#include "library/dev/src/net/Serializer.h"

namespace {

bool SameBytes(const NET::Data& a, const NET::Data& b)
{
    return a.GetSize() == b.GetSize() && (a.GetSize() == 0 || std::memcmp(a.GetBytes(), b.GetBytes(), a.GetSize()) == 0);
}

template <class Record>
NET::Data Written(const Record& record)
{
    NET::Serializer::OArchive ar;
    record.Write(ar);
    return NET::Serializer::GetData(ar);
}

template <class Record>
void RoundTrip(const NET::Data& body)
{
    Record first;
    try {
        NET::Serializer::IArchive ar(body);
        first.Read(ar);
    } catch (const NET::Serializer::Exception&) {
        return;
    }
    const NET::Data once = Written(first);
    Record second;
    NET::Serializer::IArchive again(once);
    second.Read(again);
    if (!SameBytes(Written(second), once) || again.GetBytesLeft() != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        return true;
    }();
    (void)quiet;
    const NET::Data body(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data));
    RoundTrip<Racqel::Score::Score>(body);
    RoundTrip<Racqel::IngameStatus>(body);
    return 0;
}
