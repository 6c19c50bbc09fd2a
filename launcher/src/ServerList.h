#pragma once

#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

namespace Launcher {

// The server of the list to start with: the one whose "id" is lastServer,
// else the one named by the list's "default" attribute, else the first
// server element of the list; null when the list has none.
const xercesc::DOMElement* ChooseServer(const xercesc::DOMElement* serverList, const std::string& lastServer);

// The [Server] lines of the game's overriding file: one Tag="text" a child
// element, in document order. A tag outside [A-Za-z0-9_]+ is skipped with a
// warning, and line ends in a text become blanks, so that a server entry
// cannot add lines of its own.
std::vector<std::string> ServerConfigLines(const xercesc::DOMElement* server);

// Deletes the file, then writes the chosen server's keys under [Server].
bool WriteServerConfig(const std::string& file, const xercesc::DOMElement* server);

} // namespace Launcher
