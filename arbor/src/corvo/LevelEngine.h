#pragma once

#include <lua.hpp>

#include "meridel/src/LevelEngine.h"

namespace Corvo {

// The city's level engine; its "Level" table can select the avatar and
// pump the hub once more.
class LevelEngine : public Meridel::LevelEngine
{
public:
    using Meridel::LevelEngine::LevelEngine;
    ~LevelEngine() override;

    void RegisterLuaMethods() override;

private:
    static int LuaSelectAvatar(LevelEngine& engine, lua_State* L);
    static int LuaHandleNetworkMessages(LevelEngine& engine, lua_State* L);
};

} // namespace Corvo
