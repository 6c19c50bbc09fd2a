#include "library/dev/src/lsd/GameCommandCustomization.h"

#include <cctype>
#include <fstream>

#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/lsd/CustomCommands.h"

namespace LSD {

void GameCommandCustomization::CustomizeCommands(IPT::CommandParser& parser)
{
    // The parser hands a script it carries to that manager (the input
    // devices' own without one), which runs it.
    parser.SetCommandManager(manager);
    const std::string path = commands.GetUserFilePath();
    if (std::ifstream(path, std::ios::binary))
        parser.SetStyleSheetParameter("externalFile", MakeExternalFileParameter(path));
}

std::string GameCommandCustomization::MakeExternalFileParameter(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/')
            escaped += '/';
        else if ((byte < 0x80 && std::isalnum(byte)) || c == ' ' || c == '-' || c == '.' || c == ':' || c == '_')
            escaped += c;
        else {
            escaped += '%';
            escaped += digits[byte >> 4];
            escaped += digits[byte & 15];
        }
    }
    // An absolute path here begins with its own slash: file:///home, not
    // file:////home.
    if (!escaped.empty() && escaped[0] == '/')
        escaped.erase(0, 1);
    return "'file:///" + escaped + "'";
}

} // namespace LSD
