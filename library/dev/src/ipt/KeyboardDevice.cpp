/*
 * Gives Lua scripts their view of the keyboard and runs two modes behind it, raw key capture and
 * text input. The free functions turn Lua arguments into slots or plain values, call the device
 * and push the answer. Raw mode rests on two flags that ReadHardwareState checks, so a script must
 * keep querying to stay in it. Typed text enters through CollectText, waits in a buffer guarded by
 * a mutex and leaves byte by byte through TakeTypedCode.
 */
#include "library/dev/src/ipt/KeyboardDevice.h"

#include <cmath>

#include <lua.hpp>

#include "platform/luaplus/LuaObject.h"
#include "platform/winconst/WinConstants.h"

namespace IPT {

namespace {

double KeyboardIdleTime(KeyboardDevice_ABC& keyboard)
{
    return keyboard.GetIdleTime();
}

void EnableRaw(KeyboardDevice_ABC& keyboard)
{
    keyboard.EnableRawMode();
}

void DisableRaw(KeyboardDevice_ABC& keyboard)
{
    keyboard.DisableRawMode();
}

// Exact look-up: no upper-casing, no "KEY_" retry.
int32_t ExactSlot(const KeyboardDevice_ABC& keyboard, const std::string& name)
{
    auto found = keyboard.GetBinaryNames().find(name);
    return found == keyboard.GetBinaryNames().end() ? -1 : found->second;
}

// A number also passes lua_isstring and is looked up as text. An unknown name or a key without a
// display name yields an empty string, not nil.
int GetKeyName(KeyboardDevice_ABC& keyboard, lua_State* L)
{
    std::string text;
    const char* name = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
    const int32_t slot = name ? ExactSlot(keyboard, name) : -1;
    if (slot < 0 || !keyboard.GetKeyDisplayName(slot, text))
        text.clear();
    lua_pushstring(L, text.c_str());
    return 1;
}

int GetCurrentInputName(KeyboardDevice_ABC& keyboard, lua_State* L)
{
    const int32_t key = keyboard.FindFirstKeyDown();
    std::string text;
    if (key < 0 || !keyboard.GetKeyDisplayName(key, text))
        lua_pushnil(L);
    else
        lua_pushstring(L, text.c_str());
    return 1;
}

// Searches the name table from slot back to name, so where several names share a slot the first in
// table order wins. With no key down the result is nil.
int GetCurrentInputControlName(KeyboardDevice_ABC& keyboard, lua_State* L)
{
    const int32_t key = keyboard.FindFirstKeyDown();
    for (const auto& entry : keyboard.GetBinaryNames()) {
        if (key >= 0 && entry.second == key) {
            lua_pushstring(L, entry.first.c_str());
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

void EnterAscii(KeyboardDevice_ABC& keyboard)
{
    keyboard.LuaEnterAsciiInputMode();
}

void ExitAscii(KeyboardDevice_ABC& keyboard)
{
    keyboard.LuaExitAsciiInputMode();
}

bool InAscii(KeyboardDevice_ABC& keyboard)
{
    return keyboard.IsInAsciiInputMode();
}

int GetCurrentAsciiInputCode(KeyboardDevice_ABC& keyboard, lua_State* L)
{
    int code = 0;
    if (keyboard.TakeTypedCode(code))
        lua_pushinteger(L, code);
    else
        lua_pushnil(L);
    return 1;
}

// A non-string argument gives nil, while an unknown name gives false. During raw mode the answer
// is false for every name, so a key being captured does not also count as pressed.
int IsKeyPressed(KeyboardDevice_ABC& keyboard, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    const int32_t slot = ExactSlot(keyboard, lua_tostring(L, 2));
    lua_pushboolean(L, !keyboard.IsRawModeRequested() && slot >= 0 && keyboard.IsKeyDown(slot));
    return 1;
}

int LuaIsToggled(KeyboardDevice_ABC& keyboard, lua_State* L)
{
    // Anything not numeric becomes -1 and reads as not toggled. The fraction is cut off after the
    // range test, so 20.9 asks about key 20 and 256 is refused.
    const lua_Number key = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : -1;
    lua_pushboolean(L, key >= 0 && key < 256 && keyboard.IsToggled(static_cast<uint32_t>(key)));
    return 1;
}

int LuaSimulateKeyPress(KeyboardDevice_ABC& keyboard, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING)
        return 0;
    const int32_t slot = ExactSlot(keyboard, lua_tostring(L, 2));
    if (slot < 0)
        return 0;
    int32_t frames = 1;
    if (lua_type(L, 3) == LUA_TNUMBER) {
        const lua_Number value = lua_tonumber(L, 3);
        // Only whole numbers that fit 32 bits replace the default of one frame, which keeps the
        // cast defined: 3 gives 3, while 2.5, NaN and 2147483648 leave 1.
        if (value == std::floor(value) && std::fabs(value) < 2147483648.0)
            frames = static_cast<int32_t>(value);
    }
    keyboard.SimulateKeyPress(slot, frames);
    return 0;
}

} // namespace

void KeyboardDevice_ABC::ReadHardwareState()
{
    // A frame without a raw query ends raw mode; the captured key must not
    // fire its command afterwards.
    if (rawModeRequested && !rawQueryThisFrame) {
        BlockHeldKeys();
        rawModeRequested = false;
    }
    // Cleared for the coming frame; FindFirstKeyDown must set it again before the next read, or
    // raw mode ends there.
    rawQueryThisFrame = false;
}

void KeyboardDevice_ABC::DisableRawMode()
{
    BlockHeldKeys();
    rawModeRequested = false;
}

int32_t KeyboardDevice_ABC::FindFirstKeyDown()
{
    rawQueryThisFrame = true;
    // Slots are tried in ascending order, so with 0x1D and 0x2A both held the result is 0x1D.
    for (int32_t key = 1; key < 255; ++key)
        if (IsKeyDown(key))
            return key;
    return -1;
}

void KeyboardDevice_ABC::LuaEnterAsciiInputMode()
{
    {
        // The lock ends with this block, before the virtual call: std::mutex is not recursive, and
        // derived classes can reach the same one through GetTextLock.
        std::lock_guard<std::mutex> hold(textLock);
        typedText.clear();
    }
    luaTextMode = true;
    EnterAsciiInputMode(&KeyboardDevice_ABC::CollectText, this);
}

void KeyboardDevice_ABC::LuaExitAsciiInputMode()
{
    ExitAsciiInputMode();
    luaTextMode = false;
    std::lock_guard<std::mutex> hold(textLock);
    typedText.clear();
}

bool KeyboardDevice_ABC::TakeTypedCode(int& code)
{
    std::lock_guard<std::mutex> hold(textLock);
    if (typedText.empty())
        return false;
    // Bytes above 127 come out negative: a typed code of 233 is stored as one byte and returned as
    // -23.
    code = static_cast<signed char>(typedText[0]);
    typedText.erase(0, 1);
    return true;
}

bool KeyboardDevice_ABC::CollectText(uint32_t code, uint32_t, eAsciiInputType type, void* userData)
{
    KeyboardDevice_ABC& keyboard = *static_cast<KeyboardDevice_ABC*>(userData);
    // Codes below 32 are control characters and are not collected; codes above 255 would not fit a
    // one-byte element.
    if (type == eCharacter && code >= 32 && code <= 255) {
        std::lock_guard<std::mutex> hold(keyboard.textLock);
        keyboard.typedText.push_back(static_cast<char>(code));
        return true;
    }
    if (type == eKey && code == WIN::VK_ESCAPE) {
        keyboard.ExitAsciiInputMode();
        keyboard.luaTextMode = false;
        std::lock_guard<std::mutex> hold(keyboard.textLock);
        keyboard.typedText.clear();
        return true;
    }
    return false;
}

void KeyboardDevice_ABC::FillTogglableKeys(LuaPlus::LuaObject& table) const
{
    // These are Windows virtual-key codes, as IsToggled expects, not the scan codes that number
    // the key slots.
    table.SetInteger("CAPS_LOCK", 20);
    table.SetInteger("NUM_LOCK", 144);
    table.SetInteger("SCROLL_LOCK", 145);
}

void KeyboardDevice_ABC::RegisterInLua(LuaPlus::LuaObject& table)
{
    DeviceHelper<KeyboardTraits>::RegisterInLua(table);
    // The null pointer only supplies the device type; handlers receive the keyboard as their first
    // argument. Functor handlers push their own results and return the count, direct ones use
    // plain values.
    KeyboardDevice_ABC* const self = nullptr;
    table.RegisterObjectDirect("GetIdleTime", self, &KeyboardIdleTime);
    LuaPlus::LuaObject keys = table.CreateTable("togglableKeys");
    FillTogglableKeys(keys);
    table.RegisterObjectDirect("EnableRawMode", self, &EnableRaw);
    table.RegisterObjectDirect("DisableRawMode", self, &DisableRaw);
    table.RegisterObjectFunctor("GetKeyName", self, &GetKeyName);
    table.RegisterObjectFunctor("GetCurrentInputName", self, &GetCurrentInputName);
    table.RegisterObjectFunctor("GetCurrentInputControlName", self, &GetCurrentInputControlName);
    table.RegisterObjectDirect("EnterAsciiInputMode", self, &EnterAscii);
    table.RegisterObjectDirect("ExitAsciiInputMode", self, &ExitAscii);
    table.RegisterObjectDirect("IsInAsciiInputMode", self, &InAscii);
    table.RegisterObjectFunctor("GetCurrentAsciiInputCode", self, &GetCurrentAsciiInputCode);
    table.RegisterObjectFunctor("IsKeyPressed", self, &IsKeyPressed);
    table.RegisterObjectFunctor("IsToggled", self, &LuaIsToggled);
    table.RegisterObjectFunctor("SimulateKeyPress", self, &LuaSimulateKeyPress);
}

} // namespace IPT
