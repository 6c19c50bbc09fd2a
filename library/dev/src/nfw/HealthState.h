#pragma once

#include <cstdint>
#include <string>

#include "javanet/AvatarHealthService.h"
#include "library/dev/src/net/Serializer.h"

namespace NFW {
namespace Common {

// The avatar health states are the health service's own, HEALTHY (0) to
// TIRED_6 (7).
using HealthState = JavaNET::AvatarHealthService::HealthState;

// "HEALTHY" ... "TIRED_6"; null outside 0 to 7.
const char* HealthStateName(HealthState state);
// False for a name outside the table; `state` is then left alone.
bool HealthStateFromName(const std::string& name, HealthState& state);

// Enumerations travel as plain S32 values. The read checks the stream, so
// a body that ends inside one fails like any short body instead of giving 0.
template <class Enum>
void WriteRawEnum(const Enum& value, NET::Serializer::OArchive& ar)
{
    NET::Serializer::WriteS32(static_cast<std::int32_t>(value), ar);
}
template <class Enum>
void ReadRawEnum(Enum& value, NET::Serializer::IArchive& ar)
{
    std::int32_t raw = 0;
    NET::Serializer::ReadS32(raw, ar);
    value = static_cast<Enum>(raw);
}

// The same in a serialize written once for both archives.
template <class Enum>
void SerializeEnum(NET::Serializer::OArchive& ar, const Enum& value)
{
    WriteRawEnum(value, ar);
}
template <class Enum>
void SerializeEnum(NET::Serializer::IArchive& ar, Enum& value)
{
    ReadRawEnum(value, ar);
}

} // namespace Common
} // namespace NFW
