#pragma once

#include <memory>
#include <vector>

#include <lua.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/Singleton.h"

namespace LuaPlus {
class LuaState;
}

namespace Meridel {

class Censorship;

// The process-wide factory behind Meridel.Censorship: scripts create and
// remove their chat filters through it. Created by the censorship start-up
// component; the filters still alive go with it.
class CensorshipCreator : public SYS::Singleton<CensorshipCreator>, public virtual LuaPlus::Bound
{
public:
    ~CensorshipCreator() override;

    // Meridel.Censorship with CreateCensorship and RemoveCensorship in the
    // state (the global one is served at creation).
    void RegisterLuaFunctions(LuaPlus::LuaState* state);

    int CreateCensorship(lua_State* L);
    int RemoveCensorship(lua_State* L);

    std::size_t GetCensorshipCount() const { return censorships.size(); }

protected:
    void PostInitInstance() override;
    void PreReleaseInstance() override;

private:
    friend class SYS::Singleton<CensorshipCreator>;
    CensorshipCreator() = default;

    std::vector<std::unique_ptr<Censorship>> censorships;
    std::vector<LuaPlus::LuaObject> tables;
};

} // namespace Meridel
