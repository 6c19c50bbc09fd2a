#include "ipt/Input.h"

#include <algorithm>

#include "luaplus/LuaFunction.h"
#include "luaplus/LuaState.h"
#include "lua/ErrorReport.h"
#include "sys/Log.h"
#include "xml/Document.h"
#include "xml/LoadXmlOrBinaryFile.h"

namespace IPT {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.IPT");

void BinaryCommand::Update(uint32_t frame)
{
    if (frame == lastFrame)
        return;
    lastFrame = frame;
    used = false;
}

void BinaryCommand::Connect(CommandManager* manager, const LuaPlus::LuaObject& value)
{
    commandManager = manager;
    function = value;
}

CommandCategory::CommandCategory(const std::string& name) : name(name)
{
    DeviceManager::GetInstance()->RegisterCategory(this);
}

CommandCategory::~CommandCategory()
{
    if (DeviceManager* const manager = DeviceManager::PeekInstance()) {
        manager->UnregisterCategory(this);
        DeviceManager::ReleaseInstance();
    }
}

BinaryCommand* CommandCategory::CreateBinaryCommand(const std::string& commandName)
{
    std::unique_ptr<BinaryCommand>& command = commands[commandName];
    if (!command)
        command.reset(new BinaryCommand(commandName));
    command->ClearControls();
    return command.get();
}

BinaryCommand* CommandCategory::GetBinaryCommand(const std::string& commandName) const
{
    const auto found = commands.find(commandName);
    return found == commands.end() ? nullptr : found->second.get();
}

void CommandCategory::Update()
{
    const uint32_t frame = DeviceManager::GetInstance()->GetFrame();
    DeviceManager::ReleaseInstance();
    for (auto& entry : commands)
        entry.second->Update(frame);
}

void CommandCategory::RemoveCommand(const std::string& commandName)
{
    commands.erase(commandName);
}

void CommandCategory::ForceUpdate()
{
    for (auto& entry : commands)
        entry.second->Invalidate();
    Update();
}

int CommandCategory::CreateCommandLua(lua_State* L)
{
    const std::string commandName = LuaPlus::CheckString(L, 2);
    if (lua_type(L, 3) != LUA_TFUNCTION)
        return 0;
    BinaryCommand* const command = CreateBinaryCommand(commandName);
    DeviceManager* const devices = DeviceManager::GetInstance();
    command->Connect(&devices->GetCommandManager(), LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 3));
    DeviceManager::ReleaseInstance();
    if (lua_type(L, 4) == LUA_TSTRING) {
        command->AddControlName(lua_tostring(L, 4));
    } else if (lua_type(L, 4) == LUA_TTABLE) {
        LuaPlus::LuaTableIterator it(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 4));
        for (; it; it.Next())
            if (it.GetValue().IsString())
                command->AddControlName(it.GetValue().GetString());
    }
    return 0;
}

void CommandCategory::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    CommandCategory* const self = nullptr;
    table.SetLightUserData("__object", this);
    table.RegisterObjectDirect("GetName", self, &CommandCategory::GetName);
    table.RegisterObjectDirect("RemoveCommand", self, &CommandCategory::RemoveCommand);
    // The edge or level each form binds is the devices' affair; the command,
    // its function and its bindings are the same for all six.
    for (const char* method : {"CreateKeyCmdPressed", "CreateKeyCmdReleased", "CreateKeyCmdOn",
                               "CreateMouseButtonCmdPressed", "CreateMouseButtonCmdReleased", "CreateMouseButtonCmdOn"})
        table.RegisterObjectFunctor(method, &CommandCategory::CreateCommandLua);
    table.RegisterObjectDirect("ForceUpdate", self, &CommandCategory::ForceUpdate);
}

void CommandManager::ExecuteScript()
{
    if (!luaState || script.empty())
        return;
    if (luaState->DoString(script.c_str(), "Commands") != 0)
        LUA::ReportError("Command script failed");
}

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
    CommandCategory* const category = new CommandCategory(name);
    const auto found = groups.find(name);
    if (found != groups.end())
        for (const std::string& command : found->second)
            category->CreateBinaryCommand(command);
    return category;
}

void MouseCursorManager::SetCurrentCursor(const std::string& name)
{
    if (name.empty()) {
        SYS_LOG_WARN(logger, "MouseCursorManager", "Unknown cursor %s", name.c_str());
        return;
    }
    current = name;
}

void DeviceManager::BeginFrame()
{
    ++frame;
}

void DeviceManager::UpdateFrame() {}

void DeviceManager::EndFrame() {}

void DeviceManager::RegisterCategory(CommandCategory* category)
{
    categories.push_back(category);
}

void DeviceManager::UnregisterCategory(CommandCategory* category)
{
    categories.erase(std::remove(categories.begin(), categories.end(), category), categories.end());
}

} // namespace IPT
