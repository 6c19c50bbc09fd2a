#pragma once

#include <atomic>
#include <cstdint>

#include <boost/signals2/connection.hpp>

#include "ipt/MouseDevice.h"

namespace SYS { class Window; }

namespace IPT {

// The mouse, built from the game window's messages: its position in window
// pixels (vertical axis down).
class Win32Mouse : public MouseDevice
{
public:
    // Without a window the position stays at the origin.
    Win32Mouse(SYS::Window* window, bool doubleClick);
    ~Win32Mouse() override;

    void ReadHardwareState() override {}
    int32_t GetX() const override { return x.load(); }
    int32_t GetY() const override { return y.load(); }
    bool IsDoubleClickEnabled() const { return doubleClick; }

private:
    boost::signals2::scoped_connection messages;
    std::atomic<int32_t> x{0};
    std::atomic<int32_t> y{0};
    bool doubleClick;
};

} // namespace IPT
