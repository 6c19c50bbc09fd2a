/*
 * Builds the table of service versions once, before main, with version 1 for each listed code.
 */
#include "library/dev/src/msg/ClientServiceVersions.h"

namespace MESSAGE {

namespace {

std::map<std::string, std::uint32_t> MakeClientServiceVersions()
{
    std::map<std::string, std::uint32_t> versions;
    for (const char* code : {"LIS", "AVA", "ACH", "MEW", "GRP", "LOC", "CLK", "NPC", "INV", "NOT", "FRI", "JPX",
                             "SSR", "MSR", "EXC", "ZMT", "GSR"})
        versions[code] = 1;
    return versions;
}

} // namespace

// Static initializers in other source files cannot count on this being filled, as the order
// between files is unspecified.
const std::map<std::string, std::uint32_t> ClientServiceVersions = MakeClientServiceVersions();

} // namespace MESSAGE
