#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "library/dev/src/sys/CbkReturnType.h"

namespace SYS { class Window; }

namespace IPT {

// The mouse as its window messages left it: buttons in message order (left,
// right, middle, first and second extra), axes x, y and the wheel axis.
class Win32MouseState
{
public:
    struct Button
    {
        uint8_t present = 0;
        uint8_t down = 0;
        uint8_t doubleClicked = 0;
    };

    struct Axis
    {
        uint8_t present = 0;
        int32_t previous = 0;
        int32_t current = 0;
        int32_t delta = 0;
    };

    enum : std::size_t
    {
        kAxisX = 0,
        kAxisY = 1,
        kAxisWheel = 2
    };

    Win32MouseState();
    virtual ~Win32MouseState();
    Win32MouseState(const Win32MouseState&) = default;
    Win32MouseState& operator=(const Win32MouseState&) = default;

    void ReadButtonsCapabilities();
    void ReadWheelScrollLines();
    void CreateAxes();

    uint32_t lastMessageTime;
    uint32_t lastNonMoveMessageTime;
    bool inside = false;
    uint32_t rollMessage = 0;
    uint32_t wheelLines = 0;
    int32_t wheelRemainder = 0;
    int32_t wheelDelta = 0;
    int32_t wheelPosition = 0;
    int32_t wheelLastPosition = 0;
    std::vector<Button> buttons;
    std::vector<Axis> axes;
};

// Filled on the window thread from the window's messages, taken over into the
// mouse's frame state once a frame on the loop thread.
class Win32MouseMessageBuffer : public Win32MouseState
{
public:
    Win32MouseMessageBuffer() = default;

    void SetWindow(SYS::Window* value) { window = value; }
    // Registers the wheel roll message, then reads the scroll lines, the
    // buttons and makes the axes.
    void Initialize(SYS::Window* window);

    // 0 and *result = 0 when consumed, 1 when passed on.
    BL::CbkReturnType ProcessMessages(uint32_t message, uint32_t wParam, uint32_t lParam, int* result);
    // Copies into `state` and clears the per-frame parts. A button change
    // is kept as the state right after it, one a take, so that a press and
    // its release within one frame reach the loop in two frames, each with
    // the position it happened at.
    void TakeInto(Win32MouseState& state);
    // Runs on the live state and on every kept one (a new position).
    void ForEachState(const std::function<void(Win32MouseState&)>& change);
    std::size_t GetKeptCount() const { return kept.size(); }

    // Button changes kept at most; further ones within the frame only
    // change the live state (a flood costs no memory).
    static constexpr std::size_t kMaximumKept = 32;

    std::recursive_mutex& GetLock() { return lock; }

private:
    bool MoveMessage(uint32_t lParam);
    bool ButtonMessage(std::size_t index, int kind);
    void WheelRule(int32_t amount);
    bool AnyButtonDown() const;
    uint32_t WindowHandle() const;

    void KeepButtonChange();

    SYS::Window* window = nullptr;
    std::deque<Win32MouseState> kept;
    std::recursive_mutex lock;
};

} // namespace IPT
