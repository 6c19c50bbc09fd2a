// Every city engine test program starts the XML parser once and reads its
// files through the multi-file system, as the game does.
#include <gtest/gtest.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/xml/Parser.h"

namespace {

class MeridelEnvironment : public ::testing::Environment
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

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new MeridelEnvironment);

} // namespace
