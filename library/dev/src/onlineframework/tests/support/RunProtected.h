#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace OFWTEST {

// Runs the code in a protected call: the error text, empty when it ran. The
// code may end in a line comment.
inline std::string RunProtected(LuaPlus::LuaState* state, const std::string& code)
{
    const std::string wrapped = "local ok, e = pcall(function() " + code + "\nend) runError = (not ok) and tostring(e) or ''";
    EXPECT_EQ(state->DoString(wrapped.c_str()), 0) << code;
    return state->GetGlobal("runError").ToString();
}

// The global list "calls" and Record(name): a function that appends one line
// to it, the name then each argument (a table as "table").
inline constexpr const char kRecordCallsScript[] = "calls = {}\n"
                                                   "function Record(name) return function(...)\n"
                                                   "  local line = name\n"
                                                   "  for i = 1, select('#', ...) do\n"
                                                   "    local v = select(i, ...)\n"
                                                   "    line = line .. ' ' .. (type(v) == 'table' and 'table' or tostring(v))\n"
                                                   "  end\n"
                                                   "  calls[#calls + 1] = line\n"
                                                   "end end\n";

// The lines of "calls" so far; the list is emptied.
inline std::vector<std::string> TakeCalls(LuaPlus::LuaState* state)
{
    std::vector<std::string> lines;
    const LuaPlus::LuaObject calls = state->GetGlobal("calls");
    for (int i = 1; calls.GetByIndex(i).IsString(); ++i)
        lines.push_back(calls.GetByIndex(i).ToString());
    RunProtected(state, "calls = {}");
    return lines;
}

} // namespace OFWTEST
