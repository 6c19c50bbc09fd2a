/*
 * Reads an XML description of input commands and builds command categories from it on request.
 * LoadFile creates missing global modifiers, indexes the command groups and passes the Lua script
 * to the manager; CreateCategory later walks the indexed groups and fills a new category with
 * commands, controls and callbacks. The index holds pointers into the loaded document, so the
 * document stays alive until Clear or the next load. Control elements are resolved through the
 * global DeviceManager, which must therefore exist before a file is loaded.
 */
#include "library/dev/src/ipt/CommandParser.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandManager.h"
#include "library/dev/src/ipt/ControlAdapters.h"
#include "library/dev/src/ipt/Device.h"
#include "library/dev/src/ipt/IptLog.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/Modifier.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace IPT {

namespace {

// A missing attribute and an empty one both come back as empty text here; code that must tell them
// apart calls GetAttribute or HasAttribute itself.
std::string Attribute(const XML::Element& element, const std::string& name)
{
    std::string value;
    element.GetAttribute(name, value);
    return value;
}

// These are the tags ControlOf can turn into a control. Nested elements are filtered through this
// list first, so a tag added to ControlOf alone would be ignored inside waitfordoubleclic and
// all_control.
bool IsControlTag(const std::string& tag)
{
    return tag == "binary_control" || tag == "analogic_control" || tag == "waitfordoubleclic" || tag == "all_control";
}

// Empty pieces are dropped and spaces are kept: "a,,b" gives "a" and "b", while "a, b" gives "a"
// and " b". An empty list gives no pieces.
std::vector<std::string> SplitNames(const std::string& list)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            pieces.push_back(list.substr(start, end - start));
        // Stepping past the comma also ends the loop: for the last piece end equals the size, so
        // start becomes size + 1.
        start = end + 1;
    }
    return pieces;
}

} // namespace

CommandParser::CommandParser()
    : kinds{{"binary_on", Kind::On},
            {"binary_pressed", Kind::Pressed},
            {"binary_released", Kind::Released},
            {"binary_doubleclicked", Kind::DoubleClicked}}
{
}

CommandParser::CommandParser(CommandManager* manager, const std::string& path) : CommandParser()
{
    // The manager has to be set before loading, because LoadFile hands the script to whatever
    // Manager() returns.
    commandManager = manager;
    LoadFile(path);
}

CommandParser::~CommandParser()
{
    Clear();
}

void CommandParser::Clear()
{
    // Both maps hold pointers to elements of the document, so they are emptied before it is
    // deleted. The script text is a copy and survives.
    groups.clear();
    defaultModifiers.clear();
    if (document) {
        document->Release();
        delete document;
        document = nullptr;
    }
}

CommandManager& CommandParser::Manager() const
{
    // The global manager is looked up on each call rather than stored, so a null commandManager
    // follows whatever the DeviceManager currently returns.
    return commandManager ? *commandManager : DeviceManager::GetInstance()->GetCommandManager();
}

void CommandParser::SetCommandManager(CommandManager* manager)
{
    commandManager = manager;
    // The script of an already loaded file moves on to the new manager. An empty one is held back,
    // since SetScript would overwrite the text that manager already has.
    if (!script.empty())
        Manager().SetScript(script);
}

float CommandParser::ReadNumber(const std::string& text)
{
    // from_chars does not depend on the locale, so "0.5" reads the same everywhere, but it rejects
    // a leading plus, which is skipped by hand. Trailing text is ignored: "2.5s" gives 2.5, and
    // "abc" gives 0.
    const char* first = text.data();
    const char* const last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    float value = 0.0f;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // A number too large for a float becomes the largest finite one with its sign: "1e50" gives
    // the maximum, "-1e50" its negative.
    if (result.ec == std::errc::result_out_of_range)
        return (first != last && *first == '-') ? -std::numeric_limits<float>::max()
                                                 : std::numeric_limits<float>::max();
    return result.ec == std::errc() ? value : 0.0f;
}

bool CommandParser::DeclaresStyleSheet(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char head[4096];
    file.read(head, sizeof head);
    // Only the bytes actually read are used, since a short file leaves the rest of the buffer
    // unset. A file that cannot be opened yields empty text and thus false.
    const std::string text(head, static_cast<std::size_t>(file.gcount()));
    // Only the prolog counts: stop at the first element.
    for (std::size_t at = text.find('<'); at != std::string::npos && at + 1 < text.size(); at = text.find('<', at + 1)) {
        if (text.compare(at, 16, "<?xml-stylesheet") == 0)
            return true;
        // Declarations and processing instructions such as "<?xml" or "<!DOCTYPE" are passed over;
        // a tag such as "<commands" ends the prolog. The loop condition guarantees that a
        // character follows the bracket.
        if (text[at + 1] != '?' && text[at + 1] != '!')
            return false;
    }
    return false;
}

bool CommandParser::LoadFile(const std::string& path)
{
    if (path.empty())
        return false;
    // The old content goes before the new file is read, so a failed load leaves no groups behind.
    // An empty path has already returned and keeps the earlier content.
    Clear();
    XML::Document* const loaded =
        DeclaresStyleSheet(path)
            ? XML::LoadXmlWithParameters(path, styleSheetParameters, XML::ParsingOptions::GetDefault())
            : XML::LoadXmlOrBinaryFile(path);
    XML::Element* const root = loaded ? loaded->GetRoot() : nullptr;
    if (!root) {
        SYS_LOG_ERROR(logger, "CommandParser", "The file does not exist or is corrupt : %s\nError message : %s",
                      path.c_str(), loaded ? "no root element" : "the file could not be read as XML");
        if (loaded) {
            loaded->Release();
            delete loaded;
        }
        return false;
    }
    document = loaded;

    ModifierManager& globals = DeviceManager::GetInstance()->GetModifiers();
    for (const XML::Element* modifier = root->FindChild("modifier"); modifier;
         modifier = modifier->FindNextSibling("modifier")) {
        std::string name;
        // A modifier that already exists globally is left as it is. Loading the same file twice,
        // or two files that share a name, therefore adds no controls to it a second time.
        if (!modifier->GetAttribute("name", name) || globals.Has(name))
            continue;
        Modifier& created = globals.GetOrCreate(name);
        for (const XML::Element* child = modifier->GetFirstChild(); child; child = child->GetNextSibling())
            created.AddControl(*CreateBinaryControl(*child, "Modifier", name));
    }

    // Every group of the document, at any depth.
    std::function<void(const XML::Element&)> collect = [&](const XML::Element& element) {
        for (const XML::Element* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
            // The name attribute is stored whole, so a group named "menu,game" is one entry here
            // and is split only when categories are made. Groups with the same attribute text
            // collect in document order.
            if (child->IsNamed("command_group") && child->HasAttribute("name"))
                groups[Attribute(*child, "name")].push_back(child);
            collect(*child);
        }
    };
    collect(*root);

    // The list of a use_modifiers element serves as default for the groups directly inside it. A
    // group with a non-empty list of its own gets no entry and keeps its own.
    for (const XML::Element* use = root->FindChild("use_modifiers"); use; use = use->FindNextSibling("use_modifiers")) {
        const std::string list = Attribute(*use, "modifiers");
        for (const XML::Element* group = use->FindChild("command_group"); group;
             group = group->FindNextSibling("command_group"))
            if (Attribute(*group, "modifiers").empty())
                defaultModifiers[group] = list;
    }

    // Of several lua elements under the root, the last one with text wins. With none, the manager
    // receives an empty script, which replaces its former text but is not run.
    script.clear();
    for (const XML::Element* lua = root->FindChild("lua"); lua; lua = lua->FindNextSibling("lua")) {
        const std::string text = lua->GetText();
        if (!text.empty())
            script = text;
    }
    Manager().SetScript(script);
    return true;
}

CommandCategory* CommandParser::CreateCategory(const std::string& name) const
{
    // The caller owns the returned category. A name that no group carries still gives a category,
    // just without commands.
    CommandCategory* const category = new CommandCategory(name, commandManager);
    for (const auto& entry : groups) {
        bool named = false;
        // A group serves each name in its list: "menu,game" contributes to the category "menu" and
        // to "game", but not to "menu,game".
        for (const std::string& piece : SplitNames(entry.first))
            named = named || piece == name;
        if (!named)
            continue;
        for (const XML::Element* group : entry.second) {
            auto defaults = defaultModifiers.find(group);
            category->AddModifiers(defaults != defaultModifiers.end() ? defaults->second
                                                                      : Attribute(*group, "modifiers"));
            for (const XML::Element* child = group->FindChild("binary_command"); child;
                 child = child->FindNextSibling("binary_command"))
                AddBinaryCommand(*child, *category);
            for (const XML::Element* child = group->FindChild("analogic_command"); child;
                 child = child->FindNextSibling("analogic_command"))
                AddAnalogicCommand(*child, *category, false);
            for (const XML::Element* child = group->FindChild("axis_command"); child;
                 child = child->FindNextSibling("axis_command"))
                AddAnalogicCommand(*child, *category, true);
        }
    }
    return category;
}

std::vector<std::string> CommandParser::GetCategoryNames() const
{
    // The set removes names that occur in several groups and returns the rest in sorted order.
    std::set<std::string> names;
    for (const auto& entry : groups)
        for (const std::string& piece : SplitNames(entry.first))
            names.insert(piece);
    return std::vector<std::string>(names.begin(), names.end());
}

void CommandParser::AddBinaryCommand(const XML::Element& element, CommandCategory& category) const
{
    std::string name;
    if (!element.GetAttribute("name", name))
        return;
    BinaryCommand& command = category.CreateBinaryCommand(name);
    std::string description;
    if (element.GetAttribute("description", description))
        command.SetDescription(description);
    for (const XML::Element* kindElement = element.GetFirstChild(); kindElement;
         kindElement = kindElement->GetNextSibling()) {
        const auto kind = kinds.find(kindElement->GetName());
        // Children that are not one of the four kinds are skipped here; lua elements among them
        // are handled by BindScripts at the end.
        if (kind == kinds.end())
            continue;
        const std::string list = Attribute(*kindElement, "modifiers");
        for (const XML::Element* child = kindElement->GetFirstChild(); child; child = child->GetNextSibling()) {
            BinaryControl_ABC* const control = ControlOf(*child, name);
            if (!control)
                continue;
            BinaryControl_ABC* bound = control;
            // The element's kind picks which view of the control drives the command, for example
            // its press instead of its held state.
            switch (kind->second) {
            case Kind::On: bound = control->GetBinary(); break;
            case Kind::Pressed: bound = control->GetPressed(); break;
            case Kind::Released: bound = control->GetReleased(); break;
            case Kind::DoubleClicked: bound = control->GetDoubleClicked(); break;
            }
            // The time limits are attributes of the kind element, not of the control, so they
            // apply to each released control inside it. A missing attribute leaves that limit
            // untouched.
            if (auto* released = dynamic_cast<BinaryControlReleased*>(bound)) {
                std::string time;
                if (kindElement->GetAttribute("min_pressed_time", time))
                    released->SetMinimumPressedTime(ReadNumber(time));
                if (kindElement->GetAttribute("max_pressed_time", time))
                    released->SetMaximumPressedTime(ReadNumber(time));
            }
            command.AddControl(*bound, &category, list);
        }
    }
    BindScripts(element, command);
}

void CommandParser::AddAnalogicCommand(const XML::Element& element, CommandCategory& category, bool axis) const
{
    std::string name;
    if (!element.GetAttribute("name", name))
        return;
    Command* command;
    if (axis) {
        std::string speed;
        // Without a maxspeed attribute the axis is in effect unlimited. The value matters only
        // when the manager first creates the command; a later element for an existing axis does
        // not change it.
        const float maximumSpeed =
            element.GetAttribute("maxspeed", speed) ? ReadNumber(speed) : std::numeric_limits<float>::max();
        command = &category.CreateAxisCommand(name, maximumSpeed);
    } else {
        command = &category.CreateAnalogicCommand(name);
    }
    std::string description;
    if (element.GetAttribute("description", description))
        command->SetDescription(description);
    WalkAnalogic(element, *command, axis, "", category);
    BindScripts(element, *command);
}

// Adds the controls below an element to the command, descending into nested modifiers elements.
// The axis flag must match the command's real class, because the casts below rely on it without a
// check.
void CommandParser::WalkAnalogic(const XML::Element& parent, Command& command, bool axis, const std::string& list,
                                 CommandCategory& category) const
{
    const std::string& owner = command.GetName();
    for (const XML::Element* child = parent.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->IsNamed("modifiers")) {
            // The inner list replaces the outer one.
            WalkAnalogic(*child, command, axis, Attribute(*child, "modifiers"), category);
            continue;
        }
        AnalogicControl_ABC* analogic = nullptr;
        // An analogic control is taken directly, because ControlOf would first reduce it to its
        // binary form. Other controls make the opposite conversion through GetAnalogic, and
        // unrelated tags end up null and are skipped.
        if (child->IsNamed("analogic_control")) {
            analogic = CreateAnalogicControl(*child, "Command", owner);
        } else if (BinaryControl_ABC* control = ControlOf(*child, owner)) {
            analogic = control->GetAnalogic();
        }
        if (!analogic)
            continue;
        if (axis) {
            std::string weight;
            // A control without a weight counts fully, as 1; a weight of "-1" passes -1 for it.
            const float value = child->GetAttribute("weight", weight) ? ReadNumber(weight) : 1.0f;
            static_cast<AxisCommand&>(command).AddControl(*analogic, value, list, &category);
        } else {
            static_cast<AnalogicCommand&>(command).AddControl(*analogic, list, &category);
        }
    }
}

void CommandParser::BindScripts(const XML::Element& element, Command& command) const
{
    for (const XML::Element* lua = element.FindChild("lua"); lua; lua = lua->FindNextSibling("lua")) {
        const std::string text = lua->GetText();
        if (text.empty())
            continue;
        // Callbacks are bound only to a manager set explicitly. The global one used by Manager()
        // is not a substitute here, so the code is skipped with a warning.
        if (commandManager)
            commandManager->BindLuaScript(text, command);
        else
            SYS_LOG_WARN(logger, "CommandParser", "Could not bind Lua function, no custom command manager found");
    }
}

// Turns one element into a binary control, calling itself for nested ones. Null means that the
// element describes no control, and callers use that to pass over unrelated children.
BinaryControl_ABC* CommandParser::ControlOf(const XML::Element& element, const std::string& owner,
                                            const std::string& context) const
{
    const std::string tag = element.GetName();
    if (tag == "binary_control")
        return CreateBinaryControl(element, context, owner);
    if (tag == "analogic_control")
        return CreateAnalogicControl(element, context, owner)->GetBinary();
    DeviceManager* const devices = DeviceManager::GetInstance();
    if (tag == "waitfordoubleclic") {
        for (const XML::Element* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
            if (!IsControlTag(child->GetName()))
                continue;
            // The first child that yields a control is used and later ones are ignored.
            if (BinaryControl_ABC* control = ControlOf(*child, "", "ControlOnDoubleClick"))
                return devices->CreateOnDoubleClick(*control);
        }
        return nullptr;
    }
    if (tag == "all_control") {
        AllBinaryControl* const chord = devices->CreateAllBinary();
        // Children that yield no control are left out of the chord, which is returned even if it
        // stays empty.
        for (const XML::Element* child = element.GetFirstChild(); child; child = child->GetNextSibling())
            if (IsControlTag(child->GetName()))
                if (BinaryControl_ABC* control = ControlOf(*child, "", "AllControl"))
                    chord->Add(*control);
        return chord;
    }
    return nullptr;
}

namespace {

Device* FindDevice(const XML::Element& element, const std::string& context, const std::string& owner)
{
    std::string deviceName;
    if (!element.GetAttribute("device", deviceName)) {
        SYS_LOG_ERROR(logger, "CommandParser", "Parse XML [%s] [%s] missing DeviceName tag", context.c_str(),
                      owner.c_str());
        return nullptr;
    }
    if (!element.HasAttribute("name")) {
        SYS_LOG_ERROR(logger, "CommandParser", "Parse XML [%s] [%s] missing ControlName tag", context.c_str(),
                      owner.c_str());
        return nullptr;
    }
    std::size_t index = 0;
    std::string number;
    if (element.GetAttribute("device_num", number)) {
        // No device_num means index 0, and "1.7" is cut to 1. The cap at 1e9 keeps the conversion
        // defined, since casting a float beyond the integer's range is undefined behaviour.
        const float value = CommandParser::ReadNumber(number);
        // A negative number names no joypad: the default one answers.
        index = value < 0.0f ? SIZE_MAX : static_cast<std::size_t>(value < 1e9f ? value : 1e9f);
    }
    Device* const device = DeviceManager::GetInstance()->GetDevice(index, deviceName);
    if (!device)
        SYS_LOG_ERROR(logger, "CommandParser", "Parse XML [%s] [%s] unknown device [%s]", context.c_str(),
                      owner.c_str(), deviceName.c_str());
    return device;
}

} // namespace

BinaryControl_ABC* CommandParser::CreateBinaryControl(const XML::Element& element, const std::string& context,
                                                      const std::string& owner) const
{
    Device* const device = FindDevice(element, context, owner);
    // A shared empty control stands in for an unresolved device, so that LoadFile, which
    // dereferences the result at once, needs no null check for that case.
    if (!device)
        return &EmptyBinaryControl::GetShared();
    return device->GetBinaryControl(Attribute(element, "name"));
}

AnalogicControl_ABC* CommandParser::CreateAnalogicControl(const XML::Element& element, const std::string& context,
                                                          const std::string& owner) const
{
    Device* const device = FindDevice(element, context, owner);
    // As with binary controls, an unresolved device gives an object rather than null; ControlOf
    // calls GetBinary on the result directly.
    if (!device)
        return &EmptyAnalogicControl::GetShared();
    return device->GetAnalogicControl(Attribute(element, "name"));
}

} // namespace IPT
