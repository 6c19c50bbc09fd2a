/*
 * Owns at most one input category: CreateCommands makes it, Compute updates it, scripts get its
 * methods in a fresh table, and ReleaseCommands or the destructor deletes it.
 */
#include "sledra/src/client/SequenceState.h"

#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace Sledra {

SequenceState::SequenceState() = default;

SequenceState::~SequenceState()
{
    delete category;
}

void SequenceState::Compute()
{
    if (category)
        category->Update();
}

void SequenceState::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    GAF::GameState::RegisterLuaMethods(table);
    table.Register("GetCommands", *this, &SequenceState::GetCommandsLua);
}

void SequenceState::CreateCommands(IPT::CommandParser& parser)
{
    delete category;
    // Nulled before the new category is made: should CreateCategory throw, the destructor would
    // else delete the old one a second time.
    category = nullptr;
    category = parser.CreateCategory("SEQUENCE_STATE");
}

void SequenceState::ReleaseCommands()
{
    delete category;
    category = nullptr;
}

int SequenceState::GetCommandsLua(lua_State* L)
{
    if (!category) {
        lua_pushnil(L);
        return 1;
    }
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    category->RegisterLuaMethods(table);
    table.Push(L);
    return 1;
}

} // namespace Sledra
