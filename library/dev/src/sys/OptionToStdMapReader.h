#pragma once

#include <map>
#include <string>

class SYS_Option;

// Every key of the option's current section with its value read as an
// unsigned number, as the name tables of the configuration files hold them.
class SYS_OptionToStdMapReader
{
public:
    // `out` is emptied first; a value that is not a number is skipped with a
    // WARN. Nothing without a current section.
    static void Read(SYS_Option& option, std::map<std::string, unsigned int>& out);
};
