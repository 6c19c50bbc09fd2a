// Keyword files come with the game's data and with script-added files: any
// bytes load without crashing, and their Lua chunks compile and run inside a
// state with no libraries and a bounded instruction count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <lua.hpp>

#include "library/dev/src/lsd/AttributeHolder.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/KeywordConfiguration.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/Parameters.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/xml/Parser.h"

namespace {

void StopRunaway(lua_State* L, lua_Debug*)
{
    luaL_error(L, "instruction budget spent");
}

// A chunk doubling a string thirty times would outgrow the fuzzer's memory
// limit within its instruction budget: Lua gets 64 MiB.
void* CappedAllocator(void* userData, void* block, size_t oldSize, size_t newSize)
{
    size_t& used = *static_cast<size_t*>(userData);
    if (newSize == 0) {
        std::free(block);
        used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && used + (newSize - oldSize) > (size_t(64) << 20))
        return nullptr;
    void* const resized = std::realloc(block, newSize);
    if (resized)
        used = used - oldSize + newSize;
    return resized;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SYSTEST::FuzzInputFile input("keywords.xml");
    static const bool started = XML::Initialize();
    if (!started)
        return 0;
    static size_t luaBytes = 0;
    static const bool capped = (LuaPlus::LuaState::SetDefaultAllocator(&CappedAllocator, &luaBytes), true);
    (void)capped;
    LSDTest::TestLoaderInformation information;
    information.state = LuaPlus::LuaState::Create(false);
    lua_sethook(information.state->GetCState(), &StopRunaway, LUA_MASKCOUNT, 100000);
    {
        LSD::KeywordConfiguration keywords(information);
        keywords.LoadFile(input.Write(data, size));
        LSD::AttributeHolder attributes;
        attributes.SetAttribute(LSD::Key::IsWalking, 1);
        std::vector<std::string> groups;
        for (const auto& group : keywords.GetGroups())
            groups.push_back(group.first);
        LSD::KeywordSet result;
        keywords.SelectKeywords(result, attributes, groups, false);
        keywords.SelectKeywords(result, attributes, groups, true);
    }
    LuaPlus::LuaState::Destroy(information.state);
    return 0;
}
