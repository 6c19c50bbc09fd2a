// Every level-engine test program starts the XML parser once and reads its
// data from the disk, as the game does through its data roots.
#include <gtest/gtest.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/xml/Parser.h"

namespace {

class LsdEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SYS::InitPreciseTime();
        ASSERT_TRUE(XML::Initialize());
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }
    void TearDown() override { XML::Terminate(); }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new LsdEnvironment);

} // namespace
