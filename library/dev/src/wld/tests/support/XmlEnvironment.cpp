// Every world test program starts the XML parser once, as the program's XML
// initializer does.
#include <gtest/gtest.h>

#include "library/dev/src/sys/Time.h"
#include "library/dev/src/xml/Parser.h"

namespace {

class XmlEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SYS::InitPreciseTime();
        ASSERT_TRUE(XML::Initialize());
    }
    void TearDown() override { XML::Terminate(); }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new XmlEnvironment);

} // namespace
