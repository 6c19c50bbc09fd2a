// The first direct back-end transport of a process builds the "JavaNET"
// stack with its own host, port and path, and every later one reuses it: the
// game reads one base URL for its whole run, but tests each point the
// transport (or the hub over it) at a fake back end of their own. So every
// test starts without the stack, once its fixture (and every stream on the
// stack) is gone. Built into the test programs of the modules over it too.
#include <gtest/gtest.h>

#include "library/dev/src/javanet/JavaNetProtocol.h"
#include "library/dev/src/net/ProtocolRepository.h"

namespace {

class BackEndStackReset : public ::testing::EmptyTestEventListener
{
public:
    // Called after the fixture's destructor.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        NET::ProtocolRepository::GetInstance()->RemoveProtocol(NET::JavaNetProtocol::kName);
    }
};

const bool backEndStackReset = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new BackEndStackReset);
    return true;
}();

} // namespace
