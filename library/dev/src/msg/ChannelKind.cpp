/*
 * Maps chat channel names to numbers and back through one null-terminated table, and brings login
 * names to a single letter case so that names differing only in ASCII case hash to the same
 * bucket.
 */
#include "library/dev/src/msg/ChannelKind.h"

namespace MESSAGE {

const char* const ChannelKindNames[14] = {"Invalid", "Trade", "General", "Whisper",     "Zone", "Group",
                                          "Club",    "ArenexServer", "WaitingRoom", "Game", "Spectator",
                                          "Race",    "Team",  nullptr};

unsigned int ChannelKindFromName(const std::string& name)
{
    // The null entry ends the scan, so a name placed after it would not be found.
    for (unsigned int i = 0; ChannelKindNames[i]; ++i) {
        if (name == ChannelKindNames[i])
            return i;
    }
    return 0;
}

const char* ChannelKindName(unsigned int number)
{
    // Index 13 holds the null entry, so it gets the empty text as well.
    return number < 13 ? ChannelKindNames[number] : "";
}

std::string NormalizeNameCase(const std::string& name)
{
    std::string result = name;
    for (std::size_t i = 0; i < result.size(); ++i) {
        char& c = result[i];
        if (i == 0 && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (i > 0 && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

unsigned int NormalizedNameHash(const std::string& name, unsigned int bucketCount)
{
    if (bucketCount == 0)
        return 0;
    unsigned int h = 0;
    // Bytes are taken as signed whatever the platform's plain char is. For "aB" the normalized
    // "Ab" gives 65, then 5 * 65 + 98 = 423; with 10 buckets the result is 3.
    for (const char c : NormalizeNameCase(name))
        h = 5 * h + static_cast<unsigned int>(static_cast<signed char>(c));
    return h % bucketCount;
}

} // namespace MESSAGE
