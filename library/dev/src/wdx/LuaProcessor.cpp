/*
 * Carries calls from web pages into Lua and sends results back to the page as a script. Page
 * calls, GUI signals and a connection error are first queued, then worked off in a fixed order by
 * RunQueues. For a call, the name is resolved to a Lua function outside the standard libraries,
 * the page values are pushed, and the function runs in protected mode with a traceback handler.
 * Lua code may drop or queue entries while it runs, so an entry leaves its queue before it is
 * acted on.
 */
#include "library/dev/src/wdx/LuaProcessor.h"

#include <libintl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include <lua.hpp>

#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/wdx/WdxLog.h"
#include "library/dev/src/wdx/WebServices.h"

namespace WDX {

namespace {

// Goes to the log untranslated and serves as the gettext key for the text handed to Lua.
const char* const kConnectionMessage = "Please check your connection settings";

// Pages may not reach these, directly or through another name.
const char* const kLibraryTables[] = {"os", "io", "debug", "package", "string", "table", "math", "coroutine"};
const char* const kLibraryFunctions[] = {"load",    "loadstring", "loadfile", "dofile", "require",
                                         "module",  "setfenv",    "getfenv",  "rawset", "rawget",
                                         "setmetatable", "collectgarbage"};

// Identities of the library tables and functions. The pointers are only compared, so an object is
// recognised under whatever name a script has stored it.
struct LibraryReach
{
    std::set<const void*> tables;
    std::set<const void*> functions;
};

// Expects the table on top of the stack and leaves it there. It covers direct members only and
// does not descend into nested tables.
void AddTableFunctions(lua_State* L, LibraryReach& reach)
{
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_isfunction(L, -1))
            reach.functions.insert(lua_topointer(L, -1));
        // Drops the value but keeps the key, which lua_next needs to find the following entry.
        lua_pop(L, 1);
    }
}

// Built from the current globals on each resolution. Names that are absent or of another type are
// passed over, and the stack ends as it began.
LibraryReach FindLibraryReach(lua_State* L)
{
    LibraryReach reach;
    for (const char* name : kLibraryTables) {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_istable(L, -1)) {
            reach.tables.insert(lua_topointer(L, -1));
            AddTableFunctions(L, reach);
            // A walk through package already stops at package itself; this entry catches its
            // loaded table when it is stored under another name.
            if (std::string(name) == "package") {
                lua_pushliteral(L, "loaded");
                lua_rawget(L, -2);
                if (lua_istable(L, -1))
                    reach.tables.insert(lua_topointer(L, -1));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    for (const char* name : kLibraryFunctions) {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_isfunction(L, -1))
            reach.functions.insert(lua_topointer(L, -1));
        lua_pop(L, 1);
    }
    return reach;
}

// Cuts at each dot and keeps empty parts: "a.b" gives "a" and "b", "a." gives "a" and "". Even an
// empty name yields one part, so the caller may use back() without a check.
std::vector<std::string> SplitName(const std::string& name)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

// Pushes table[key] read raw, so that a page's names run no metamethod.
void PushRawField(lua_State* L, int table, const std::string& key)
{
    lua_pushlstring(L, key.data(), key.size());
    // Pushing the key moved a relative index down by one, so -1 becomes -2. Absolute indices and
    // pseudo-indices such as LUA_GLOBALSINDEX do not move and are used as given.
    lua_rawget(L, table < 0 && table > LUA_REGISTRYINDEX ? table - 1 : table);
}

// The array ends at a null pointer; a null array counts as empty.
std::size_t CountValues(WebEngine::JSArguments arguments)
{
    std::size_t count = 0;
    if (arguments)
        while (arguments[count])
            ++count;
    return count;
}

std::string FormatDouble(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Pushes the page value and appends its log text.
void PushPageValue(lua_State* L, const WebEngine::JSValue& value, std::string& logText)
{
    // Integers are tested before general numbers, so whole values are pushed and logged as
    // integers and the rest go through the double branch.
    if (value.isBoolean()) {
        lua_pushboolean(L, value.toBoolean());
        logText += value.toBoolean() ? "true" : "false";
    } else if (value.isInteger()) {
        lua_pushinteger(L, value.toInteger());
        logText += std::to_string(value.toInteger());
    } else if (value.isNumber()) {
        lua_pushnumber(L, value.toDouble());
        logText += FormatDouble(value.toDouble());
    } else if (value.isString()) {
        lua_pushlstring(L, value.toString().data(), value.toString().size());
        logText += value.toString();
    } else if (value.isNull()) {
        lua_pushnil(L);
        logText += "Nil";
    } else {
        // Undefined, objects and arrays have no Lua form.
        lua_pushnil(L);
    }
}

// Writes whole numbers without an exponent, dropping the fraction: 2.9 becomes 2. Anything that
// truncates to zero is replaced by 0.0, so -0.5 gives 0 and not -0.
std::string NumberForScript(lua_Number number)
{
    if (std::isnan(number))
        return "NaN";
    if (std::isinf(number))
        return number > 0 ? "Infinity" : "-Infinity";
    // The largest double has 309 digits before the point, so 400 characters hold any finite value.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", std::trunc(number) == 0 ? 0.0 : std::trunc(number));
    return text;
}

// A failed protected call: the error value becomes the reported exception.
void ReportCallError(lua_State* L)
{
    // Reads the error value from the top of the stack and leaves it there; the callers' stack
    // restore removes it.
    const LuaPlus::LuaException error(LuaPlus::LuaState::CastState(L), L, -1);
    LUA::ReportException(error);
}

} // namespace

namespace Bridge {

// Backslash, double quote, carriage return and line feed are escaped, since each would end or
// alter the literal; other bytes pass unchanged. For example, a"b becomes "a\"b".
std::string QuoteForScript(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '\\':
            quoted += "\\\\";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\n':
            quoted += "\\n";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Reads from the top downwards, so a Lua function returning 1, "a" with page function f and two
// results gives f("a", 1);. The caller must have resultCount values on the stack, as each turn
// pops one.
std::string BuildResultScript(lua_State* L, const std::string& pageFunction, int32_t resultCount)
{
    std::string script = pageFunction + "(";
    for (int32_t i = 0; i < resultCount; ++i) {
        if (i > 0)
            script += ", ";
        switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN:
            script += lua_toboolean(L, -1) ? "true" : "false";
            break;
        case LUA_TNUMBER:
            script += NumberForScript(lua_tonumber(L, -1));
            break;
        case LUA_TSTRING: {
            std::size_t length = 0;
            // The text is copied with its length before the pop below, after which Lua may free
            // the string.
            const char* const text = lua_tolstring(L, -1, &length);
            script += QuoteForScript(std::string(text, length));
            break;
        }
        default:
            break;
        }
        lua_pop(L, 1);
    }
    return script + ");";
}

// Tries the full dotted path from the globals, then BrowserHelpers, then a global of the last
// part. For "A.B.Run" with no table A.B, that means BrowserHelpers.Run and then the global Run. On
// success exactly one value, the function, is added.
bool PushResolvedFunction(lua_State* L, const std::string& name)
{
    if (!lua_checkstack(L, 8))
        return false;
    // Every exit cuts the stack back to this height, or to one above it when a function was found.
    const int top = lua_gettop(L);
    const LibraryReach reach = FindLibraryReach(L);
    const std::vector<std::string> parts = SplitName(name);
    const std::string& last = parts.back();
    const auto isAllowedFunction = [&](int index) {
        return lua_isfunction(L, index) && reach.functions.count(lua_topointer(L, index)) == 0;
    };

    // The walk from the globals.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    bool walked = true;
    // The last part is left out, because it names the function and not a table. Each turn replaces
    // the current table with its field, so the walk uses a single slot; a plain name skips the
    // loop.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        PushRawField(L, -1, parts[i]);
        lua_remove(L, -2);
        if (!lua_istable(L, -1)) {
            walked = false;
            break;
        }
        // A library table ends the resolution at once, while a missing table merely moves on to
        // the fallbacks.
        if (reach.tables.count(lua_topointer(L, -1))) {
            lua_settop(L, top);
            return false;
        }
    }
    if (walked) {
        PushRawField(L, -1, last);
        if (lua_isfunction(L, -1)) {
            // A library function found at the exact path also ends the search; a value that is no
            // function falls through to the helpers.
            if (!isAllowedFunction(-1)) {
                lua_settop(L, top);
                return false;
            }
            // Moves the function over the table it came from: with top at 0, the table is in slot
            // 1 and the function in slot 2, and afterwards the function alone is in slot 1.
            lua_replace(L, top + 1);
            lua_settop(L, top + 1);
            return true;
        }
    }
    lua_settop(L, top);

    // The scripts' helpers, then a global of the last name.
    lua_pushliteral(L, "BrowserHelpers");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        PushRawField(L, -1, last);
        if (isAllowedFunction(-1)) {
            lua_replace(L, top + 1);
            lua_settop(L, top + 1);
            return true;
        }
    }
    lua_settop(L, top);
    PushRawField(L, LUA_GLOBALSINDEX, last);
    if (isAllowedFunction(-1))
        return true;
    lua_settop(L, top);
    return false;
}

} // namespace Bridge

// Frees what is still queued without relying on an earlier Release. The shared pointer is cleared
// only if it still names this object, so a processor registered since then stays in place.
LuaProcessor::~LuaProcessor()
{
    for (CallQueue* queue : {&calls, &callsAndReturns}) {
        for (const auto& entry : *queue)
            WebEngine::WebView::FreeJSArguments(entry.second);
        queue->clear();
    }
    signals.clear();
    emitting.clear();
    if (GetWebServices().processor == this)
        GetWebServices().processor = nullptr;
}

// Emptying each queue after freeing its arrays lets the destructor follow without freeing one
// twice. Queued signals are left alone here.
void LuaProcessor::Release()
{
    for (CallQueue* queue : {&calls, &callsAndReturns}) {
        for (const auto& entry : *queue)
            WebEngine::WebView::FreeJSArguments(entry.second);
        queue->clear();
    }
    if (GetWebServices().processor == this)
        GetWebServices().processor = nullptr;
}

void LuaProcessor::QueueCall(WebEngine::WebView* view, WebEngine::JSArguments arguments)
{
    calls.emplace(view, arguments);
}

void LuaProcessor::QueueCallAndReturn(WebEngine::WebView* view, WebEngine::JSArguments arguments)
{
    callsAndReturns.emplace(view, arguments);
}

// Frees the view's waiting arrays. The call being run has already left its queue, so it is marked
// through runningViewDropped instead, and RunCall then sends no script to that view.
void LuaProcessor::DropCalls(WebEngine::WebView* view)
{
    for (CallQueue* queue : {&calls, &callsAndReturns}) {
        const auto range = queue->equal_range(view);
        for (auto entry = range.first; entry != range.second; ++entry)
            WebEngine::WebView::FreeJSArguments(entry->second);
        queue->erase(range.first, range.second);
    }
    if (view == runningView)
        runningViewDropped = true;
}

void LuaProcessor::QueueSignal(const std::string& signal, GUI::Widget* widget)
{
    signals.emplace(widget, signal);
}

// Both maps are searched, because a widget may go away during EmitSignals while its other signals
// wait in emitting.
void LuaProcessor::DropSignals(GUI::Widget* widget)
{
    signals.erase(widget);
    emitting.erase(widget);
}

// Holds one error: a second one before the next report replaces the address.
void LuaProcessor::ConnectionError(const std::string& url)
{
    connectionErrorPending = true;
    failedUrl = url;
}

// The engine goes first, so calls it queues during the update run in the same frame. Without an
// engine the queues still run.
void LuaProcessor::Compute()
{
    if (WebEngine::WebCore* const engine = GetWebServices().engine)
        engine->update();
    RunQueues();
}

// Calls without results are all run before those that return something, whatever order the page
// made them in.
void LuaProcessor::RunQueues()
{
    RunCallQueue(calls, false);
    RunCallQueue(callsAndReturns, true);
    EmitSignals();
    if (connectionErrorPending)
        ReportConnectionError();
}

void LuaProcessor::RunCallQueue(CallQueue& queue, bool withResults)
{
    // Each call may drop entries of the queue: take one at a time.
    while (!queue.empty()) {
        // Entries are sorted by view pointer, and those of one view keep the order in which they
        // were queued. A call added to this queue meanwhile is run in the same pass.
        const auto first = queue.begin();
        WebEngine::WebView* const view = first->first;
        const WebEngine::JSArguments arguments = first->second;
        // Removed before the call, so that a DropCalls from inside it cannot free these arguments
        // a second time.
        queue.erase(first);
        runningView = view;
        runningViewDropped = false;
        RunCall(view, arguments, withResults);
        runningView = nullptr;
    }
}

// Takes over the argument array and frees it once on each path: in every early exit, or after the
// values have been pushed.
void LuaProcessor::RunCall(WebEngine::WebView* view, WebEngine::JSArguments arguments, bool withResults)
{
    const std::size_t count = CountValues(arguments);
    if (count == 0 || !arguments[0]->isString()) {
        WebEngine::WebView::FreeJSArguments(arguments);
        SYS_LOG_ERROR(logger, "LuaProcessor", "Calling empty lua function.");
        return;
    }
    const std::string name = arguments[0]->toString();
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state) {
        WebEngine::WebView::FreeJSArguments(arguments);
        SYS_LOG_ERROR(logger, "LuaProcessor", "Called lua function not found : %s", name.c_str());
        return;
    }
    lua_State* const L = state->GetCState();
    // Puts the stack back on every return, including the handler, a pending error value and
    // leftover results.
    const LuaPlus::LuaStackTopRestore restore(L);

    std::string pageFunction;
    int32_t resultCount = 1;
    std::size_t firstArgument = 1;
    // With results, slot 1 names the page function and a number in slot 2 is the result count. So
    // {"f", "cb", 2, "x"} asks for two results and passes "x", while {"f", "cb", "x"} asks for
    // one. A numeric first argument therefore needs an explicit count before it.
    if (withResults) {
        if (count > 1 && arguments[1]->isString())
            pageFunction = arguments[1]->toString();
        firstArgument = 2;
        if (count > 2 && arguments[2]->isNumber()) {
            const int32_t asked = arguments[2]->toInteger();
            // Keeps the count within 0 to kMaxResultCount: 20 becomes 16 and -3 becomes 0, each
            // with a warning.
            resultCount = std::clamp(asked, 0, kMaxResultCount);
            if (resultCount != asked || !std::isfinite(arguments[2]->toDouble()))
                SYS_LOG_WARN(logger, "LuaProcessor", "Result count %d of %s clamped to %d", asked, name.c_str(),
                             resultCount);
            firstArgument = 3;
        }
    }

    // The comparison keeps the unsigned subtraction from wrapping: with only a name, count is 1
    // and firstArgument 2, which gives 0.
    const std::size_t argumentCount = count > firstArgument ? count - firstArgument : 0;
    // The traceback handler goes below the function, where its index stays valid while lua_pcall
    // consumes the function and its arguments.
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
    const int handler = lua_gettop(L);
    if (!Bridge::PushResolvedFunction(L, name)) {
        WebEngine::WebView::FreeJSArguments(arguments);
        SYS_LOG_ERROR(logger, "LuaProcessor", "Called lua function not found : %s", name.c_str());
        return;
    }
    // Reserves room for the arguments and the most results a page may get, before anything is
    // pushed.
    if (argumentCount > 200 || !lua_checkstack(L, static_cast<int>(argumentCount) + kMaxResultCount + 4)) {
        WebEngine::WebView::FreeJSArguments(arguments);
        SYS_LOG_ERROR(logger, "LuaProcessor", "Too many arguments for lua function : %s", name.c_str());
        return;
    }
    std::string logText = name + "( ";
    for (std::size_t i = firstArgument; i < count; ++i) {
        if (i > firstArgument)
            logText += ", ";
        PushPageValue(L, *arguments[i], logText);
    }
    logText += " );";
    // Lua and the log text hold their own copies by now, so the array can go before the Lua code
    // runs.
    WebEngine::WebView::FreeJSArguments(arguments);

    if (!withResults) {
        SYS_LOG_DEBUG(logger, "LuaProcessor", "Calling lua : %s", logText.c_str());
        if (lua_pcall(L, static_cast<int>(argumentCount), 0, handler) != 0)
            ReportCallError(L);
        return;
    }
    SYS_LOG_DEBUG(logger, "LuaProcessor", "Calling lua : %s [expecting %d return value%s]", logText.c_str(),
                  resultCount, resultCount == 1 ? "" : "s");
    if (lua_pcall(L, static_cast<int>(argumentCount), resultCount, handler) != 0) {
        ReportCallError(L);
        return;
    }
    const std::string script = Bridge::BuildResultScript(L, pageFunction, resultCount);
    // No script is sent without a page function, or when the view's calls were dropped while Lua
    // ran, since the view pointer may be out of date by then.
    if (pageFunction.empty() || runningViewDropped || !view)
        return;
    SYS_LOG_DEBUG(logger, "LuaProcessor", "Calling JavaScript : %s", script.c_str());
    view->executeJavascript(script);
}

void LuaProcessor::EmitSignals()
{
    // Signals queued while these are emitted wait for the next compute.
    emitting.swap(signals);
    // The swap hands over whatever emitting still held, and this discards it, so the pass covers
    // just the signals queued since the last one.
    signals.clear();
    while (!emitting.empty()) {
        const auto first = emitting.begin();
        GUI::Widget* const widget = first->first;
        const std::string signal = first->second;
        // The signal text was copied and its entry removed first, so the widget may call
        // DropSignals from its handler without disturbing the loop.
        emitting.erase(first);
        widget->Call(signal);
    }
}

void LuaProcessor::ReportConnectionError()
{
    // Cleared before the report, so an error that arrives while Lua runs stays pending for the
    // next pass. Without a Lua state the report is dropped.
    connectionErrorPending = false;
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    lua_State* const L = state->GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    lua_pushliteral(L, "BrowserHelpers");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        LUA::ReportException(LuaPlus::LuaException("BrowserHelpers is not a table", state));
        return;
    }
    lua_pushliteral(L, "PopWebError");
    lua_rawget(L, -2);
    if (!lua_isfunction(L, -1))
        return;
    SYS_LOG_WARN(logger, "LuaProcessor", "%s", kConnectionMessage);
    const int function = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
    // Slides the handler under the function. If the function was in slot 2, the handler is pushed
    // to slot 3 and ends in slot 2 with the function in 3, so the variable now holds the handler's
    // index.
    lua_insert(L, function);
    lua_pushstring(L, gettext(kConnectionMessage));
    lua_pushlstring(L, failedUrl.data(), failedUrl.size());
    if (lua_pcall(L, 2, 0, function) != 0)
        ReportCallError(L);
}

} // namespace WDX
