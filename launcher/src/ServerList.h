#pragma once

#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

namespace Launcher {


// The server tree: an item a group or server element, with its "title".
struct ServerTreeItem
{
    std::string title;
    const xercesc::DOMElement* server = nullptr; // null for a group
    std::vector<ServerTreeItem> children;
    bool expanded = false;
};
// Adds an item for each child element of node, in order, groups filled
// recursively and expanded. Returns the first server item whose "id" is
// selectedId (null when none is).
const ServerTreeItem* AddServerTree(ServerTreeItem& parent, const xercesc::DOMElement* node,
                                    const std::string& selectedId);
// What selecting an item chooses: its server, or for a group what its first
// child chooses (null for an empty group).
const xercesc::DOMElement* ServerOfItem(const ServerTreeItem& item);

// The server of the list to start with. With a server tree, the tree
// selects the one whose "id" is lastServer, or when that is empty the one
// the list's "default" attribute names. Without a tree, or when the tree
// selects none (a user would pick one), the first server element of the
// list. Null when the list has none.
const xercesc::DOMElement* ChooseServer(const xercesc::DOMElement* serverList, const std::string& lastServer,
                                        bool withTree);

// The [Server] lines of the game's overriding file: one Tag="text" a child
// element, in document order. A tag outside [A-Za-z0-9_]+ is skipped with a
// warning, and line ends in a text become blanks, so that a server entry
// cannot add lines of its own.
std::vector<std::string> ServerConfigLines(const xercesc::DOMElement* server);

// Deletes the file, then writes the chosen server's keys under [Server].
bool WriteServerConfig(const std::string& file, const xercesc::DOMElement* server);

} // namespace Launcher
