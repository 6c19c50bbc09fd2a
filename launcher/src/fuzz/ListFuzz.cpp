// The interface file comes from the launch server: any bytes through the
// selections, the server choice and the lines of the game's overriding file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/src/ServerList.h"
#include "launcher/src/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Launcher::XmlDocument document;
    if (!document.LoadBytes(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    document.SelectSingleNode("/launcher/interface");
    const xercesc::DOMElement* list = document.SelectSingleNode("/launcher/serverlist");
    const xercesc::DOMElement* server = Launcher::ChooseServer(list, "main", size % 2 == 0);
    Launcher::ServerTreeItem tree;
    Launcher::AddServerTree(tree, list, "");
    for (const std::string& line : Launcher::ServerConfigLines(server))
        if (line.find_first_of("\r\n") != std::string::npos || line.find('=') == 0)
            __builtin_trap();
    return 0;
}
