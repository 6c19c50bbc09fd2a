// Every camera test program reads ".cam" and camera elements: the XML parser
// starts once for the whole program.
#include <gtest/gtest.h>

#include "library/dev/src/xml/Parser.h"

namespace {

class CameraXmlEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(XML::Initialize()); }
    void TearDown() override { XML::Terminate(); }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new CameraXmlEnvironment);

} // namespace
