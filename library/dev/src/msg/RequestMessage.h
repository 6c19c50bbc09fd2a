#pragma once

#include <cstdint>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"

namespace MESSAGE {

// Base of every request and reply body: the request number travels first.
class RequestMessage
{
public:
    RequestMessage() = default;
    explicit RequestMessage(std::uint32_t correlator_)
        : correlator(correlator_)
    {
    }
    virtual ~RequestMessage();

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & correlator;
    }

    std::uint32_t correlator = 0;
};

// A body written with a version of the caller's choosing (the carrier's
// version, or an older one a peer still speaks).
template <class T>
NET::Data ToDataAtVersion(const T& value, unsigned int version)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(version, ar);
    NET::Serializer::Write(value, ar);
    return NET::Serializer::GetData(ar);
}

} // namespace MESSAGE
