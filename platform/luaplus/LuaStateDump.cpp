// LuaState::DumpObject: a value as readable Lua source.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"

namespace LuaPlus {

namespace {

// Deeper tables are written as a comment: the writer recurses per level.
const unsigned kMaxDumpDepth = 1000;

bool IsReservedWord(const char* text)
{
    static const char* const words[] = {"and",  "break", "do",     "else", "elseif", "end",   "false",
                                        "for",  "function", "if",  "in",   "local",  "nil",   "not",
                                        "or",   "repeat", "return", "then", "true",  "until", "while"};
    for (const char* word : words)
        if (std::strcmp(text, word) == 0)
            return true;
    return false;
}

bool IsIdentifier(const char* text, std::size_t length)
{
    if (length == 0 || std::strlen(text) != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return !IsReservedWord(text);
}

std::string QuoteString(const char* text, std::size_t length)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 32 || c == 127) {
                char escaped[8];
                // Three digits, so that a following digit is not taken in.
                std::snprintf(escaped, sizeof escaped, "\\%03u", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string FormatNumber(lua_Number value)
{
    if (std::isnan(value))
        return "0/0";
    if (std::isinf(value))
        return value > 0 ? "math.huge" : "-math.huge";
    char text[40];
    std::snprintf(text, sizeof text, "%.14g", value);
    // Lua's own format drops digits; keep every bit when it does.
    if (std::strtod(text, nullptr) != value)
        std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

struct Key
{
    LuaObject object;
    int type;
    lua_Number number;
    std::string text;
};

// Numbers ascending, then texts, then booleans, then anything else.
int KeyRank(int type)
{
    switch (type) {
    case LUA_TNUMBER: return 0;
    case LUA_TSTRING: return 1;
    case LUA_TBOOLEAN: return 2;
    default: return 3;
    }
}

bool KeyLess(const Key& a, const Key& b)
{
    if (KeyRank(a.type) != KeyRank(b.type))
        return KeyRank(a.type) < KeyRank(b.type);
    if (a.type == LUA_TNUMBER)
        return a.number < b.number;
    if (a.type == LUA_TSTRING || a.type == LUA_TBOOLEAN)
        return a.text < b.text;
    return false;
}

class Dumper
{
public:
    Dumper(LuaState* state, LuaStateOutFile& file, unsigned flags, unsigned maxIndentLevel)
        : state(state), L(state->GetCState()), file(file), flags(flags), maxIndentLevel(maxIndentLevel)
    {
    }

    // Writes the value at the top of the stack (left there).
    void WriteValue(int indent, unsigned depth)
    {
        const int type = lua_type(L, -1);
        switch (type) {
        case LUA_TNIL: Write("nil"); break;
        case LUA_TBOOLEAN: Write(lua_toboolean(L, -1) ? "true" : "false"); break;
        case LUA_TNUMBER: Write(FormatNumber(lua_tonumber(L, -1))); break;
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            Write(QuoteString(text, length));
            break;
        }
        case LUA_TTABLE: WriteTable(indent, depth); break;
        default:
            Write(std::string("nil --[[") + lua_typename(L, type) + "]]");
            break;
        }
    }

    void Write(const std::string& text) { file.Print("%s", text.c_str()); }
    void Indent(int indent)
    {
        if (indent > 0)
            Write(std::string(static_cast<std::size_t>(indent), '\t'));
    }

private:
    void WriteTable(int indent, unsigned depth)
    {
        const void* address = lua_topointer(L, -1);
        if (std::find(path.begin(), path.end(), address) != path.end()) {
            Write("nil --[[cycle]]");
            return;
        }
        if (depth >= maxIndentLevel || depth >= kMaxDumpDepth || !lua_checkstack(L, 4)) {
            Write("{ --[[...]] }");
            return;
        }
        std::vector<Key> keys = CollectKeys();
        if (keys.empty()) {
            Write("{}");
            return;
        }
        path.push_back(address);
        Write("{\n");
        for (const Key& key : keys) {
            Indent(indent + 1);
            if (!WriteKey(key)) {
                Write(std::string("--[[") + lua_typename(L, key.type) + " key]]\n");
                continue;
            }
            Write(" = ");
            key.object.Push(L);
            lua_rawget(L, -2);
            WriteValue(indent + 1, depth + 1);
            lua_pop(L, 1);
            Write(",\n");
        }
        Indent(indent);
        Write("}");
        path.pop_back();
    }

    std::vector<Key> CollectKeys()
    {
        std::vector<Key> keys;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pop(L, 1);
            Key key{LuaObject(state, -1), lua_type(L, -1), 0, std::string()};
            if (key.type == LUA_TNUMBER) {
                key.number = lua_tonumber(L, -1);
            } else if (key.type == LUA_TSTRING) {
                std::size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                key.text.assign(text, length);
            } else if (key.type == LUA_TBOOLEAN) {
                key.text = lua_toboolean(L, -1) ? "true" : "false";
            }
            keys.push_back(std::move(key));
        }
        if (flags & kDumpAlphabetical)
            std::stable_sort(keys.begin(), keys.end(), KeyLess);
        return keys;
    }

    bool WriteKey(const Key& key)
    {
        switch (key.type) {
        case LUA_TNUMBER: Write("[" + FormatNumber(key.number) + "]"); return true;
        case LUA_TBOOLEAN: Write("[" + key.text + "]"); return true;
        case LUA_TSTRING:
            if (IsIdentifier(key.text.c_str(), key.text.size()))
                Write(key.text);
            else
                Write("[" + QuoteString(key.text.data(), key.text.size()) + "]");
            return true;
        default: return false;
        }
    }

    LuaState* state;
    lua_State* L;
    LuaStateOutFile& file;
    unsigned flags;
    unsigned maxIndentLevel;
    std::vector<const void*> path;
};

} // namespace

bool LuaState::DumpObject(LuaStateOutFile& file, const char* name, const LuaObject& value, unsigned flags,
                          int indentLevel, unsigned maxIndentLevel)
{
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 4))
        return false;
    Dumper dumper(this, file, flags, maxIndentLevel);
    dumper.Indent(indentLevel);
    if (name && *name)
        dumper.Write(std::string(name) + " = ");
    value.Push(L);
    dumper.WriteValue(indentLevel, 0);
    dumper.Write("\n");
    lua_settop(L, top);
    return true;
}

bool LuaState::DumpObject(const char* fileName, const char* name, const LuaObject& value, unsigned flags,
                          int indentLevel, unsigned maxIndentLevel)
{
    LuaStateOutFile file;
    if (!file.Open(fileName))
        return false;
    const bool written = DumpObject(file, name, value, flags, indentLevel, maxIndentLevel);
    file.Close();
    return written;
}

} // namespace LuaPlus
