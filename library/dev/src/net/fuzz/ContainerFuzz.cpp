// Container bodies arrive from servers and peers: every container instance
// and single-value converter judges arbitrary bytes, and whatever decodes
// encodes again and decodes to the same value.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Serializer.h"

namespace {

namespace S = NET::Serializer;

// The record of a vector of records: S32, string, S32, S64, S32, two maps.
struct Record
{
    std::int32_t id = 0;
    std::string name;
    std::int32_t level = 0;
    std::int64_t score = 0;
    std::int32_t rank = 0;
    std::map<std::int32_t, std::int32_t> first;
    std::map<std::int32_t, std::int32_t> second;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & id & name & level & score & rank & first & second;
    }
    bool operator==(const Record& o) const
    {
        return id == o.id && name == o.name && level == o.level && score == o.score && rank == o.rank
               && first == o.first && second == o.second;
    }
};

// The record of a map from S32: three S32, a vector and a map.
struct Entry
{
    std::int32_t a = 0, b = 0, c = 0;
    std::vector<std::int32_t> list;
    std::map<std::int32_t, std::int32_t> table;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & a & b & c & list & table;
    }
    bool operator==(const Entry& o) const
    {
        return a == o.a && b == o.b && c == o.c && list == o.list && table == o.table;
    }
};

// After the version word, one value read with Read and written with Write.
template <class T>
void CheckValue(const NET::Data& body)
{
    T first{};
    try {
        S::IArchive in(body);
        S::ReadVersion(in);
        S::Read(first, in);
    } catch (const S::Exception&) {
        return;
    }
    S::OArchive out;
    S::WriteVersion(0, out);
    S::Write(first, out);
    const NET::Data again = S::GetData(out);
    T second{};
    S::IArchive in(again);
    S::ReadVersion(in);
    S::Read(second, in);
    if (!(first == second) || in.GetBytesLeft() != 0)
        __builtin_trap();
}

// The converters and the message readers.
template <class T>
void CheckConverter(const NET::Data& body)
{
    NET::Message packet;
    packet.GetApplicationLayer().AddMessage(1, body);
    const NET::RefCountedMessage message(packet, 0);
    T first{};
    try {
        if (!message.Read(first))
            __builtin_trap();
    } catch (const S::Exception&) {
        return;
    }
    NET::Data again;
    S::ToData<T>(first, again);
    NET::Message repacked;
    repacked.GetApplicationLayer().AddMessage(1, again);
    T second{};
    if (!NET::RefCountedMessage(repacked, 0).Read(second) || !(first == second))
        __builtin_trap();
    // No current entry: nothing is read.
    if (NET::RefCountedMessage(packet, 1).Read(first))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    const NET::Data body(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data));
    CheckValue<std::int64_t>(body);
    CheckValue<std::map<std::int32_t, std::int32_t>>(body);
    CheckValue<std::vector<std::int32_t>>(body);
    CheckValue<std::set<std::uint32_t>>(body);
    CheckValue<std::vector<Record>>(body);
    CheckValue<std::map<std::int32_t, Entry>>(body);
    CheckConverter<std::string>(body);
    CheckConverter<unsigned int>(body);

    NET::Message packet;
    packet.GetApplicationLayer().AddMessage(1, body);
    NET::Empty empty;
    if (!NET::RefCountedMessage(packet, 0).Read(empty))
        __builtin_trap();
    return 0;
}
