#pragma once

struct lua_State;

// Opens the state machines' script module (see HsmLuaModule.cpp); brisk-lua
// offers it to `require "hsm"`.
extern "C" int luaopen_hsm(lua_State* L);
