// Every level-engine test program starts the XML parser once and reads its
// data from the disk, as the game does through its data roots.
#include <gtest/gtest.h>

#include "sys/DiskFileSystem.h"
#include "sys/MultiFileSystem.h"
#include "sys/Time.h"
#include "xml/Parser.h"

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
