/*
 * Turns the server list's XML into a tree, picks the server to start with and writes its settings
 * as an INI section. ChooseServer builds a temporary tree to find a server by id, while
 * WriteServerConfig puts out what ServerConfigLines returns. Tree items only point to elements of
 * the XML document, which must therefore outlive them.
 */
#include "launcher/src/ServerList.h"

#include <cstdio>
#include <fstream>

#include "launcher/src/LauncherLog.h"
#include "launcher/src/XmlDocument.h"

namespace Launcher {

namespace {

bool IsPlainTag(const std::string& tag)
{
    if (tag.empty())
        return false;
    for (const char c : tag) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace

const ServerTreeItem* AddServerTree(ServerTreeItem& parent, const xercesc::DOMElement* node,
                                    const std::string& selectedId)
{
    const ServerTreeItem* selected = nullptr;
    const std::vector<xercesc::DOMElement*> children = SelectChildren(node, "*");
    // The function returns a pointer to an item, and a growing vector would move its items and
    // leave that pointer dangling. Reserving room for all children prevents this, provided the
    // parent starts without any.
    parent.children.reserve(children.size());
    for (const xercesc::DOMElement* child : children) {
        const std::string tag = TagName(child);
        if (tag != "group" && tag != "server")
            continue;
        parent.children.emplace_back();
        ServerTreeItem& item = parent.children.back();
        item.title = AttributeOf(child, "title");
        if (tag == "group") {
            const ServerTreeItem* inside = AddServerTree(item, child, selectedId);
            item.expanded = true;
            // The first match in document order wins, but the walk goes on so that the tree is
            // complete.
            if (!selected)
                selected = inside;
        } else {
            item.server = child;
            if (!selected && !selectedId.empty() && AttributeOf(child, "id") == selectedId)
                selected = &item;
        }
    }
    return selected;
}

const xercesc::DOMElement* ServerOfItem(const ServerTreeItem& item)
{
    if (item.server)
        return item.server;
    // Only first children are followed: if the first child is an empty group, the result is null
    // even when a server comes after it.
    return item.children.empty() ? nullptr : ServerOfItem(item.children.front());
}

const xercesc::DOMElement* ChooseServer(const xercesc::DOMElement* serverList, const std::string& lastServer,
                                        bool withTree)
{
    if (!serverList)
        return nullptr;
    if (withTree) {
        // The default counts only when lastServer is empty. An id that is no longer in the list
        // leads to the first server instead.
        const std::string wanted = lastServer.empty() ? AttributeOf(serverList, "default") : lastServer;
        ServerTreeItem tree;
        if (const ServerTreeItem* selected = AddServerTree(tree, serverList, wanted))
            return selected->server;
    }
    // The path reaches servers at any depth, including those inside groups.
    const std::vector<xercesc::DOMElement*> servers = SelectChildren(serverList, ".//server");
    return servers.empty() ? nullptr : servers.front();
}

std::vector<std::string> ServerConfigLines(const xercesc::DOMElement* server)
{
    std::vector<std::string> lines;
    for (const xercesc::DOMElement* child : SelectChildren(server, "*")) {
        const std::string tag = TagName(child);
        if (!IsPlainTag(tag)) {
            Log("WARN: server key \"%s\" is not a plain name: skipped\n", tag.c_str());
            continue;
        }
        std::string text = TextOf(child);
        for (char& c : text)
            if (c == '\r' || c == '\n')
                c = ' ';
        // A child Port with the text 80 gives Port="80"; ProfileFile removes such quotes when
        // reading.
        lines.push_back(tag + "=\"" + text + "\"");
    }
    return lines;
}

bool WriteServerConfig(const std::string& file, const xercesc::DOMElement* server)
{
    std::remove(file.c_str());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[Server]\n";
    for (const std::string& line : ServerConfigLines(server))
        out << line << "\n";
    // Stream errors persist, so this one check covers the opening and every write.
    return static_cast<bool>(out.flush());
}

} // namespace Launcher
