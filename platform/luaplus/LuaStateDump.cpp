// LuaState::DumpObject: a value as readable Lua source.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace LuaPlus {

namespace {

// Deeper tables are written as a comment: the writer recurses per level.
const unsigned kMaxDumpDepth = 1000;
// A dump stops there (a script's result sent to a server, a log line).
constexpr std::size_t kMaxDumpBytes = std::size_t(1) << 20;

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

// Every table is written once: a table met again is written as a comment
// naming where it was written first. Without that, a table shared by two
// fields of each level of a chain doubles the text at every level.
class Dumper
{
public:
    Dumper(LuaState* state, LuaStateOutFile& file, unsigned flags, unsigned maxIndentLevel, const char* name)
        : state(state), L(state->GetCState()), file(file), flags(flags), maxIndentLevel(maxIndentLevel),
          rootLabel(name && *name ? name : "(value)")
    {
    }

    // Writes the value at the top of the stack (left there), reached from the
    // table of `parent` (kNoNode for the dumped value) through `segment`.
    void WriteValue(int indent, unsigned depth, std::size_t parent, const std::string& segment)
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
        case LUA_TTABLE: WriteTable(indent, depth, parent, segment); break;
        default:
            Write(std::string("nil --[[") + lua_typename(L, type) + "]]");
            break;
        }
    }

    // Text past the budget is left out, once marked; the closing braces of
    // the tables open then are still written.
    void Write(const std::string& text)
    {
        if (cut)
            return;
        if (written + text.size() > kMaxDumpBytes) {
            cut = true;
            file.Print("--[[cut: the dump is over %zu bytes]]", kMaxDumpBytes);
            return;
        }
        written += text.size();
        file.Print("%s", text.c_str());
    }
    void Indent(int indent)
    {
        if (indent > 0)
            Write(std::string(static_cast<std::size_t>(indent), '\t'));
    }
    void End() { file.Print("\n"); }

    static constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);

private:
    struct Node
    {
        std::size_t parent;
        std::string segment;
        bool open;
    };

    void WriteTable(int indent, unsigned depth, std::size_t parent, const std::string& segment)
    {
        const void* address = lua_topointer(L, -1);
        const auto known = writtenTables.find(address);
        if (known != writtenTables.end()) {
            if (nodes[known->second].open)
                Write("nil --[[cycle]]");
            else
                Write("nil " + Comment("same as " + PathOf(known->second)));
            return;
        }
        if (depth >= maxIndentLevel || depth >= kMaxDumpDepth || !lua_checkstack(L, 4)) {
            Write("{ --[[...]] }");
            return;
        }
        const std::size_t node = nodes.size();
        nodes.push_back(Node{parent, segment, true});
        writtenTables.emplace(address, node);
        std::vector<Key> keys = CollectKeys();
        if (keys.empty()) {
            Write("{}");
            nodes[node].open = false;
            return;
        }
        Write("{\n");
        for (const Key& key : keys) {
            if (cut)
                break;
            Indent(indent + 1);
            const std::string keyText = KeyText(key);
            if (keyText.empty()) {
                Write(std::string("--[[") + lua_typename(L, key.type) + " key]]\n");
                continue;
            }
            Write(keyText + " = ");
            key.object.Push(L);
            lua_rawget(L, -2);
            WriteValue(indent + 1, depth + 1, node, keyText[0] == '[' ? keyText : "." + keyText);
            lua_pop(L, 1);
            Write(",\n");
        }
        if (cut) {
            file.Print("}");
        } else {
            Indent(indent);
            Write("}");
        }
        nodes[node].open = false;
    }

    // Where a table was written: the dumped value's name and the keys that
    // lead there, the nearest ones when the way is long.
    std::string PathOf(std::size_t node) const
    {
        std::vector<const std::string*> segments;
        std::size_t at = node;
        while (at != kNoNode && segments.size() < kMaxPathSegments) {
            segments.push_back(&nodes[at].segment);
            at = nodes[at].parent;
        }
        std::string path = at == kNoNode ? rootLabel : rootLabel + "...";
        for (auto it = segments.rbegin(); it != segments.rend(); ++it)
            path += **it;
        return path;
    }

    // A comment that holds any text: a long bracket of a level that the text
    // (or its last brackets with the closer) does not close early.
    static std::string Comment(const std::string& text)
    {
        std::string level;
        for (;;) {
            const std::string closer = "]" + level + "]";
            if ((text + closer).find(closer) == text.size())
                return "--[" + level + "[" + text + closer;
            level += "=";
        }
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

    // The key as written before " = "; empty for a key that has no literal.
    static std::string KeyText(const Key& key)
    {
        switch (key.type) {
        case LUA_TNUMBER: return "[" + FormatNumber(key.number) + "]";
        case LUA_TBOOLEAN: return "[" + key.text + "]";
        case LUA_TSTRING:
            if (IsIdentifier(key.text.c_str(), key.text.size()))
                return key.text;
            return "[" + QuoteString(key.text.data(), key.text.size()) + "]";
        default: return std::string();
        }
    }

    static constexpr std::size_t kMaxPathSegments = 32;

    LuaState* state;
    lua_State* L;
    LuaStateOutFile& file;
    unsigned flags;
    unsigned maxIndentLevel;
    std::string rootLabel;
    std::vector<Node> nodes;
    std::unordered_map<const void*, std::size_t> writtenTables;
    std::size_t written = 0;
    bool cut = false;
};

} // namespace

bool LuaState::DumpObject(LuaStateOutFile& file, const char* name, const LuaObject& value, unsigned flags,
                          int indentLevel, unsigned maxIndentLevel)
{
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 4))
        return false;
    Dumper dumper(this, file, flags, maxIndentLevel, name);
    dumper.Indent(indentLevel);
    if (name && *name)
        dumper.Write(std::string(name) + " = ");
    value.Push(L);
    dumper.WriteValue(indentLevel, 0, Dumper::kNoNode, std::string());
    dumper.End();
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
