#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "library/dev/src/ipt/DeviceHelper.h"

namespace IPT {

// The abstract keyboard: 255 key slots at their DirectInput scan codes, a raw
// mode in which scripts capture the next key, a text (ASCII) input mode in
// which typed characters go to a consumer instead of to key commands, and
// the Lua face.
class KeyboardDevice_ABC : public DeviceHelper<KeyboardTraits>
{
public:
    enum eAsciiInputType { eKey = 0, eCharacter = 1 };
    // Answers true when it took the message.
    using AsciiInputConsumer = bool (*)(uint32_t code, uint32_t lParam, eAsciiInputType type, void* userData);

    std::string GetKind() const override { return "keyboard"; }
    void ReadHardwareState() override;
    void RegisterInLua(LuaPlus::LuaObject& table) override;

    virtual bool IsToggled(uint32_t virtualKey) const = 0;
    virtual bool GetKeyDisplayName(int32_t scanCode, std::string& text) const = 0;
    virtual void SimulateKeyPress(int32_t scanCode, int32_t frames) = 0;
    virtual void StopRestoringLockKeys() {}
    virtual void EnterAsciiInputMode(AsciiInputConsumer consumer, void* userData) = 0;
    virtual void ExitAsciiInputMode() = 0;
    virtual void BlockHeldKeys() = 0;
    virtual bool IsKeyDown(int32_t scanCode) const = 0;
    virtual void FillTogglableKeys(LuaPlus::LuaObject& table) const;

    // The Lua text mode.
    bool IsInAsciiInputMode() const { return luaTextMode; }
    bool IsRawModeRequested() const { return rawModeRequested; }

    // The Lua face's operations.
    void EnableRawMode() { rawModeRequested = true; }
    void DisableRawMode();
    // The first key down among 1 to 254, or -1; counts as a raw query.
    int32_t FindFirstKeyDown();
    void LuaEnterAsciiInputMode();
    void LuaExitAsciiInputMode();
    // The next typed byte as a signed byte; false when none.
    bool TakeTypedCode(int& code);
    // The Lua text collection.
    static bool CollectText(uint32_t code, uint32_t lParam, eAsciiInputType type, void* userData);

protected:
    std::mutex& GetTextLock() const { return textLock; }

private:
    mutable std::mutex textLock;
    std::string typedText;
    bool luaTextMode = false;
    bool rawModeRequested = false;
    bool rawQueryThisFrame = false;
};

} // namespace IPT
