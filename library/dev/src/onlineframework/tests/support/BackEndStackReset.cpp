// The first direct back-end transport of a process builds the "JavaNET"
// stack with its own host, port and path, and every later one reuses it: the
// game reads one base URL for its whole run, but the tests of this program
// each point the hub at a fake back end of their own. So every test starts
// without the stack, once its fixture (and every stream on the stack) is gone.
#include <gtest/gtest.h>

#include "javanet/JavaNetProtocol.h"
#include "net/ProtocolRepository.h"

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
