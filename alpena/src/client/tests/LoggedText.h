#pragma once

#include <string>

#include "library/dev/src/testsupport/LogCapture.h"

namespace AlpenaTest {

// Lines whose message holds part (and at level when given).
inline int Logged(const TST::LogCapture& log, const std::string& part, const std::string& level = "")
{
    int n = 0;
    for (const TST::LogEntry& e : log.Entries())
        if (e.message.find(part) != std::string::npos && (level.empty() || e.level == level))
            ++n;
    return n;
}

} // namespace AlpenaTest
