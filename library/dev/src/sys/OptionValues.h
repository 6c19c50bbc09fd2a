#pragma once

#include <cstdint>
#include <string>

class SYS_Option;

namespace SYS {

// An unsigned value written by hand in the current section (an id, a count,
// a duration): the configuration saves unsigned values in their signed form,
// but such a value has none, so negative text ("-5") is refused, logged with
// its key, and the default given, instead of read as 4294967291.
std::uint32_t GetNonNegative(SYS_Option& options, const std::string& key, std::uint32_t defaultValue);

} // namespace SYS
