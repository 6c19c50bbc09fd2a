#pragma once

#include <map>
#include <string>
#include <vector>

namespace XML { class Document; class Element; }

namespace IPT {

class AnalogicControl_ABC;
class BinaryControl_ABC;
class Command;
class CommandCategory;
class CommandManager;

// Reads an input-binding file once and builds categories from its
// "command_group" elements by name.
class CommandParser
{
public:
    enum class Kind { On, Pressed, Released, DoubleClicked };

    CommandParser();
    // Stores the manager, then loads the file.
    CommandParser(CommandManager* manager, const std::string& path);
    virtual ~CommandParser();
    CommandParser(const CommandParser&) = delete;
    CommandParser& operator=(const CommandParser&) = delete;

    // No manager: the global one. A loaded script becomes its script.
    void SetCommandManager(CommandManager* manager);
    CommandManager* GetCommandManager() const { return commandManager; }
    const std::string& GetScript() const { return script; }
    // False for an empty path and for a missing or malformed file.
    bool LoadFile(const std::string& path);
    // The caller owns the category.
    CommandCategory* CreateCategory(const std::string& name) const;
    std::vector<std::string> GetCategoryNames() const;

    // Carried for the binding transformation: a file that declares a style
    // sheet is transformed with these parameters (expressions of the
    // transformation: quote a text to pass it as a string); any other
    // file is read as it stands.
    void SetBindingContext(const std::string& value) { bindingContext = value; }
    const std::string& GetBindingContext() const { return bindingContext; }
    void SetLayoutName(const std::string& value) { layoutName = value; }
    const std::string& GetLayoutName() const { return layoutName; }
    void SetStyleSheetParameter(const std::string& name, const std::string& value) { styleSheetParameters[name] = value; }
    const std::map<std::string, std::string>& GetStyleSheetParameters() const { return styleSheetParameters; }
    // True when the file's prolog holds an xml-stylesheet instruction.
    static bool DeclaresStyleSheet(const std::string& path);

    BinaryControl_ABC* CreateBinaryControl(const XML::Element& element, const std::string& context,
                                           const std::string& owner) const;
    AnalogicControl_ABC* CreateAnalogicControl(const XML::Element& element, const std::string& context,
                                               const std::string& owner) const;

    // Decimal text up to the first character that cannot continue a number; 0 without one.
    static float ReadNumber(const std::string& text);

private:
    void Clear();
    // Null when the element yields no control.
    BinaryControl_ABC* ControlOf(const XML::Element& element, const std::string& owner,
                                 const std::string& context = "Command") const;
    void AddBinaryCommand(const XML::Element& element, CommandCategory& category) const;
    void AddAnalogicCommand(const XML::Element& element, CommandCategory& category, bool axis) const;
    void WalkAnalogic(const XML::Element& parent, Command& command, bool axis, const std::string& list,
                      CommandCategory& category) const;
    void BindScripts(const XML::Element& element, Command& command) const;
    CommandManager& Manager() const;

    CommandManager* commandManager = nullptr;
    std::string script;
    XML::Document* document = nullptr;
    std::map<std::string, std::vector<const XML::Element*>> groups;
    // Group defaults from "use_modifiers".
    std::map<const XML::Element*, std::string> defaultModifiers;
    std::map<std::string, Kind> kinds;
    std::string bindingContext;
    std::string layoutName;
    std::map<std::string, std::string> styleSheetParameters;
};

} // namespace IPT
