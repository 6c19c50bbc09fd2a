#pragma once

#include <string>
#include <vector>

namespace Launcher {

// Expands a message template as the system's message formatter does with
// string arguments: %1 to %99 insert an argument, "%N!d!", "!u!", "!x!" and
// "!X!" read it as a number first, "!s!" as text; "%%" is a percent sign and
// "%0" ends the text; "%n" is a line end. An insertion beyond the arguments
// expands to nothing, any other "%c" to the character c.
std::string FormatMessageTemplate(const std::string& text, const std::vector<std::string>& arguments);

// Every "%d" of an address becomes "%1" and every "%s" "%2".
std::string ToMessageTemplate(const std::string& address);

// major.minor of a version number major x 1000 + minor: 1230 is "1.230", 1005 "1.5".
std::string VersionText(long long version);

} // namespace Launcher
