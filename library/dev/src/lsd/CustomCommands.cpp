/*
 * Keeps two tables from command names to key lists: the defaults shipped with the data and the
 * user's own choices. Lookups try the user's table first, and changes and saving touch only that
 * one. Loading the defaults empties the user's table, so Load reads the defaults first and the
 * user's file on top. Scripts get the same operations through a "Commands" table.
 */
#include "library/dev/src/lsd/CustomCommands.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>

#include <boost/archive/archive_exception.hpp>
#include <lua.hpp>

#include "library/dev/src/lsd/CommandsSerializer.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/ArchiveSerialization.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace LSD {

namespace {

// Reads an archive held in memory into `bindings`. A corrupt file stops
// with what was read so far; counts that would reserve beyond memory count
// as corrupt as well.
bool ReadBindings(const char* begin, const char* end, CommandBindings& bindings)
{
    // Only the exceptions caught below become a plain false; others pass on to the caller.
    try {
        SYS::ArchivePayload payload(begin, end);
        SYS::BoundedXmlIArchive archive(payload);
        CommandsSerializer serializer(bindings);
        archive >> boost::serialization::make_nvp("GameCommands", serializer);
        archive.Finish();
        return true;
    } catch (const boost::archive::archive_exception&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

void AddKey(std::vector<std::string>& keys, const std::string& key)
{
    // Drops empty and repeated keys and keeps the first order: "A", "", "B", "A" ends as "A", "B".
    if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
}

} // namespace

CustomCommands::~CustomCommands() = default;

std::string CustomCommands::GetUserFilePath() const
{
    return SYS::JoinPath(information.GetUserDirectory(), "Commands.xml");
}

bool CustomCommands::LoadDefault()
{
    const std::string path = SYS::JoinPath(information.GetDataRoot("Commands"), "InGame.xml");
    const std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path));
    // Leaves before anything is cleared, so a missing file keeps both tables as they were.
    if (!file)
        return false;
    defaults.clear();
    const char* const data = file->GetData();
    const bool result = data && ReadBindings(data, file->GetDataEnd(), defaults);
    // Happens even when the defaults could not be read in full. From here on GetKeys answers from
    // the defaults alone.
    custom.clear();
    return result;
}

bool CustomCommands::Load()
{
    // The result is only remembered, so the user's file is still read when the defaults fail.
    const bool defaultsRead = LoadDefault();
    std::ifstream stream(GetUserFilePath(), std::ios::binary);
    // Without a user file the answer is false, although the defaults may have loaded and be in
    // use.
    if (!stream)
        return false;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const SYS::PointerFreeString text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!stream.good() && !stream.eof())
        return false;
    // Not a repeat: LoadDefault leaves this table filled when it cannot open its file.
    custom.clear();
    const bool customRead = ReadBindings(text.data(), text.data() + text.size(), custom);
    return customRead && defaultsRead;
}

bool CustomCommands::Save() const
{
    SYS::ArchiveWriter writer(GetUserFilePath());
    writer.SetXml(true);
    // Only the user's table is written, so commands the user never changed keep following the
    // defaults file.
    return writer.Save(ConstCommandsSerializer(custom), "GameCommands");
}

std::vector<std::string> CustomCommands::GetKeys(const std::string& name) const
{
    // An entry with an empty list counts as found, so a command the user left without keys does
    // not fall back to its defaults.
    auto found = custom.find(name);
    if (found != custom.end())
        return found->second;
    found = defaults.find(name);
    return found != defaults.end() ? found->second : std::vector<std::string>();
}

void CustomCommands::SetKeys(const std::string& name, const std::vector<std::string>& keys)
{
    auto found = custom.find(name);
    if (found == custom.end()) {
        // A name that neither table knows is ignored, so scripts cannot add new commands this way.
        if (defaults.count(name) == 0)
            return;
        found = custom.emplace(name, std::vector<std::string>()).first;
    }
    std::vector<std::string>& list = found->second;
    // The new keys replace the old list as a whole; passing none leaves the command unbound.
    list.clear();
    for (const std::string& key : keys)
        AddKey(list, key);
}

void CustomCommands::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = parent.CreateTable("Commands");
    LuaPlus::BindObject(table, this);
    table.RegisterObjectFunctor("GetKeys", &CustomCommands::LuaGetKeys);
    table.RegisterObjectFunctor("SetKeys", &CustomCommands::LuaSetKeys);
    table.RegisterObjectFunctor("Save", &CustomCommands::LuaSave);
    table.RegisterObjectFunctor("Load", &CustomCommands::LuaLoad);
    table.RegisterObjectFunctor("LoadDefault", &CustomCommands::LuaLoadDefault);
}

namespace {

std::string NameArgument(lua_State* L)
{
    // Index 2, because the object itself is argument 1 of a method call. Testing the type exactly
    // refuses numbers, which lua_tostring would convert. Anything but a string gives an empty
    // name.
    return lua_type(L, 2) == LUA_TSTRING ? std::string(lua_tostring(L, 2), lua_objlen(L, 2)) : std::string();
}

} // namespace

int CustomCommands::LuaGetKeys(lua_State* L)
{
    const std::vector<std::string> keys = GetKeys(NameArgument(L));
    lua_createtable(L, int(keys.size()), 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        lua_pushlstring(L, keys[i].data(), keys[i].size());
        // Lua lists start at 1, hence the shift; the call also pops the string, leaving the table
        // on top.
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int CustomCommands::LuaSetKeys(lua_State* L)
{
    std::vector<std::string> keys;
    // Keys may come as one table or as separate arguments after the name. Both forms stop at the
    // first value that is not a string, so {"A", 5, "B"} gives only "A".
    if (lua_type(L, 3) == LUA_TTABLE) {
        for (int i = 1;; ++i) {
            lua_rawgeti(L, 3, i);
            const bool isString = lua_type(L, -1) == LUA_TSTRING;
            if (isString)
                keys.emplace_back(lua_tostring(L, -1), lua_objlen(L, -1));
            // Popped before the loop can end, so the value that stops it does not stay on the
            // stack.
            lua_pop(L, 1);
            if (!isString)
                break;
        }
    } else {
        // An index past the last argument has type LUA_TNONE, which ends the loop.
        for (int i = 3; lua_type(L, i) == LUA_TSTRING; ++i)
            keys.emplace_back(lua_tostring(L, i), lua_objlen(L, i));
    }
    SetKeys(NameArgument(L), keys);
    return 0;
}

int CustomCommands::LuaSave(lua_State* L)
{
    lua_pushboolean(L, Save());
    return 1;
}

int CustomCommands::LuaLoad(lua_State* L)
{
    lua_pushboolean(L, Load());
    return 1;
}

int CustomCommands::LuaLoadDefault(lua_State* L)
{
    lua_pushboolean(L, LoadDefault());
    return 1;
}

} // namespace LSD
