#pragma once

#include <cstdint>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"

namespace GameServer {

// A request body: the version word, then each field in its form.
template <class... Fields>
NET::Data RequestBody(unsigned int version, const Fields&... fields)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(version, ar);
    (void)(ar & ... & fields);
    return NET::Serializer::GetData(ar);
}

// Reads a body written so (tests and the server stand-in); its version.
template <class... Fields>
unsigned int ReadRequestBody(const NET::Data& body, Fields&... fields)
{
    NET::Serializer::IArchive ar(body);
    NET::Serializer::ReadVersion(ar);
    (void)(ar & ... & fields);
    return ar.version;
}

// A field whose writing failure is swallowed: the fallback goes in its place
// and the message is still sent.
template <class T>
void WriteOrFallback(NET::Serializer::OArchive& ar, const T& value, const T& fallback)
{
    try {
        ar & value;
    } catch (const NET::Serializer::Exception&) {
        try {
            ar & fallback;
        } catch (const NET::Serializer::Exception&) {
        }
    }
}

} // namespace GameServer
