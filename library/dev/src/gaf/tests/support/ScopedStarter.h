#pragma once

#include "library/dev/src/gaf/Starter.h"

namespace GAFTest {

// A starter of the test's own: the process's starter would keep the test's
// factories, options and pending switch, and a later loop would switch.
class ScopedStarter
{
public:
    ScopedStarter() { Drop(); }
    ~ScopedStarter() { Drop(); }
    ScopedStarter(const ScopedStarter&) = delete;
    ScopedStarter& operator=(const ScopedStarter&) = delete;

    GAF::Starter& Get() { return GAF::Starter::Instance(); }

private:
    // Every Instance() call takes a reference.
    static void Drop()
    {
        while (GAF::Starter::PeekInstance())
            GAF::Starter::ReleaseInstance();
    }
};

} // namespace GAFTest
