#pragma once

#include <map>
#include <string>
#include <vector>

namespace IPT {

class CommandCategory;
class CommandManager;

// Reads an input-binding file and builds categories from its "command_group"
// elements.
class CommandParser
{
public:
    // No manager: the global one.
    void SetCommandManager(CommandManager* manager) { commandManager = manager; }
    CommandManager* GetCommandManager() const { return commandManager; }
    const std::string& GetScript() const { return script; }
    bool LoadFile(const std::string& path);
    // The caller owns the category.
    CommandCategory* CreateCategory(const std::string& name) const;

private:
    CommandManager* commandManager = nullptr;
    std::string script;
    std::map<std::string, std::vector<std::string>> groups;
};

} // namespace IPT
