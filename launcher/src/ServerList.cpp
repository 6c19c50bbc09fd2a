#include "src/ServerList.h"

#include <cstdio>
#include <fstream>

#include "src/LauncherLog.h"
#include "src/XmlDocument.h"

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

const xercesc::DOMElement* ChooseServer(const xercesc::DOMElement* serverList, const std::string& lastServer)
{
    if (!serverList)
        return nullptr;
    const std::vector<xercesc::DOMElement*> servers = SelectChildren(serverList, ".//server");
    if (servers.empty())
        return nullptr;
    const std::string wanted = lastServer.empty() ? AttributeOf(serverList, "default") : lastServer;
    if (!wanted.empty())
        for (const xercesc::DOMElement* server : servers)
            if (AttributeOf(server, "id") == wanted)
                return server;
    return servers.front();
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
    return static_cast<bool>(out.flush());
}

} // namespace Launcher
