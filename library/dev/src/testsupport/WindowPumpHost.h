#pragma once

#include <functional>

namespace TST {

// Plays the process's first thread for game windows made in a test: every
// posted start-up function (a window's pump) runs in turn on one thread of
// its own. Install makes the game windows post there.
class WindowPumpHost
{
public:
    static void Install();
    static void Post(const std::function<void()>& f);
};

} // namespace TST
