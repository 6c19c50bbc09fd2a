#include "ipt/CommandParser.h"

#include "ipt/Command.h"
#include "ipt/CommandCategory.h"
#include "ipt/IptLog.h"
#include "sys/Log.h"
#include "xml/Document.h"
#include "xml/LoadXmlOrBinaryFile.h"

namespace IPT {

bool CommandParser::LoadFile(const std::string& path)
{
    groups.clear();
    XML::Document* const document = XML::LoadXmlOrBinaryFile(path);
    XML::Element* const root = document ? document->GetRoot() : nullptr;
    if (!root) {
        SYS_LOG_ERROR(logger, "CommandParser", "The file does not exist or is corrupt : %s", path.c_str());
        delete document;
        return false;
    }
    for (const XML::Element* group = root->FindChild("command_group"); group;
         group = group->FindNextSibling("command_group")) {
        std::string groupName;
        group->GetAttribute("name", groupName);
        std::vector<std::string>& names = groups[groupName];
        for (const XML::Element* command = group->FindChild("command"); command;
             command = command->FindNextSibling("command")) {
            std::string commandName;
            if (command->GetAttribute("name", commandName))
                names.push_back(commandName);
        }
    }
    document->Release();
    delete document;
    return true;
}

CommandCategory* CommandParser::CreateCategory(const std::string& name) const
{
    CommandCategory* const category = new CommandCategory(name, commandManager);
    const auto found = groups.find(name);
    if (found != groups.end())
        for (const std::string& command : found->second)
            category->CreateBinaryCommand(command);
    return category;
}

} // namespace IPT
