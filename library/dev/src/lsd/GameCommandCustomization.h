#pragma once

#include <string>

namespace IPT {
class CommandManager;
class CommandParser;
} // namespace IPT

namespace LSD {

class CustomCommands;

// Prepares a command parser before it loads a binding file.
class CommandCustomizationInterface
{
public:
    virtual void CustomizeCommands(IPT::CommandParser& parser) = 0;
    virtual ~CommandCustomizationInterface() = default;
};

// Gives every parser the engine's command manager and, when the player has
// a "Commands.xml", its location as the stylesheet parameter "externalFile".
class GameCommandCustomization : public CommandCustomizationInterface
{
public:
    GameCommandCustomization(const CustomCommands& commands, IPT::CommandManager* manager)
        : commands(commands), manager(manager)
    {
    }

    void CustomizeCommands(IPT::CommandParser& parser) override;

    // 'file:///<path>' with the path escaped byte by byte, quoted as a
    // string of the transformation.
    static std::string MakeExternalFileParameter(const std::string& path);

private:
    const CustomCommands& commands;
    IPT::CommandManager* manager;
};

} // namespace LSD
