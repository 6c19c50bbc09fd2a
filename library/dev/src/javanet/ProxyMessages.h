#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"

namespace MESSAGE {
namespace JavaNET {

// Type 80 to "JPX": one back-end request, its body carried unchanged.
struct ToProxyMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & correlator;
        ar & destination;
        ar & command;
        ar & body;
    }

    NET::Data body;
    char command = 0;
    std::string destination;
    std::uint32_t correlator = 0;
};

// Type 96: the reply of a back-end service, to be handed to its client.
struct FromProxyMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & body;
        ar & command;
        ar & correlator;
    }

    NET::Data body;
    char command = 0;
    std::uint32_t correlator = 0;
};

// Type 141: the proxy refused a request (too many pending).
struct FromProxyErrorMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & correlator;
    }

    std::uint32_t correlator = 0;
};

} // namespace JavaNET
} // namespace MESSAGE

NET_SERIALIZER_VERSION(MESSAGE::JavaNET::ToProxyMessage, 1)
