#pragma once

#include <functional>
#include <string>
#include <vector>

namespace BriskServerTest {

// The callback quest client's answers as lines: results as the test writes
// them, errors as "NAME error CATEGORY CODE TEXT", time-outs as "timeout".
struct QuestCallbackRecorder
{
    std::function<void(int, int, const std::string&)> Error(const std::string& name)
    {
        return [this, name](int category, int code, const std::string& text) {
            seen.push_back(name + " error " + std::to_string(category) + " " + std::to_string(code) + " " + text);
        };
    }
    std::function<void()> Timeout()
    {
        return [this] { seen.push_back("timeout"); };
    }

    std::vector<std::string> seen;
};

} // namespace BriskServerTest
