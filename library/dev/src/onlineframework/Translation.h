#pragma once

#include <string>

namespace OnlineFramework {

// The translated text with its one "%s" replaced; the catalogue's text is
// never used as a format.
std::string FormatWithName(const char* text, const std::string& name);

} // namespace OnlineFramework
