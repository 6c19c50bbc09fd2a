#pragma once

namespace LuaPlus {
class LuaObject;
class LuaState;
} // namespace LuaPlus

namespace LUA {
namespace Functions {

// Installs the client's global script functions and tables, in a fixed order,
// into the state's globals; running it again installs them anew.
void Register(LuaPlus::LuaState* state);

// Fills the table "CLN" with the collision functions; set by the collision
// module. Without it the table stays empty.
using TableFiller = void (*)(LuaPlus::LuaObject& table);
void SetCollisionFunctions(TableFiller filler);

} // namespace Functions
} // namespace LUA
