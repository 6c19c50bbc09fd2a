#pragma once

#include <string>

namespace MESSAGE {

// The scripts' chat channel ids by number, 0 to 12, then a null entry.
extern const char* const ChannelKindNames[14];

// The first exact match; 0 ("Invalid") for none.
unsigned int ChannelKindFromName(const std::string& name);
// "" past 12.
const char* ChannelKindName(unsigned int number);

// Login names: first ASCII letter upper, later ASCII letters lower, every
// other byte as it is.
std::string NormalizeNameCase(const std::string& name);
// h = 5h + c over the normalized name's signed bytes, modulo the bucket
// count; 0 for no buckets.
unsigned int NormalizedNameHash(const std::string& name, unsigned int bucketCount);

} // namespace MESSAGE
