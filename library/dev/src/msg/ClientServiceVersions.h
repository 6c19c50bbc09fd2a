#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace MESSAGE {

// The protocol version the client speaks per service code, filled before
// main; a service without an entry (the vehicle service "VEH") has none.
extern const std::map<std::string, std::uint32_t> ClientServiceVersions;

} // namespace MESSAGE
