// Locations are built from configuration values and downloaded documents.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/sys/Uri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // With an odd size the second part gets the extra byte: 5 bytes split into 2 and 3.
    const std::size_t half = size / 2;
    const SYS::Uri base(text.substr(0, half));
    const SYS::Uri relative(text.substr(half));
    const SYS::Uri combined = SYS::Uri::Combine(base, relative);
    const std::string& c = combined.ToString();
    // The combined text must start with the base and end with the relative part. The length test
    // comes before the subtraction, which would otherwise wrap and make compare throw.
    if (c.compare(0, base.ToString().size(), base.ToString()) != 0 || c.size() < relative.ToString().size()
        || c.compare(c.size() - relative.ToString().size(), std::string::npos, relative.ToString()) != 0)
        __builtin_trap();
    // A copy, because MakeAbsolute changes the object and `combined` is const.
    SYS::Uri absolute(combined);
    absolute.MakeAbsolute();
    if (absolute.ToPath().find('\\') != std::string::npos)
        __builtin_trap();
    return 0;
}
