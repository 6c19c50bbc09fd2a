#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace TST {

// Polls the condition every few milliseconds; false when the time runs out first.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace TST
