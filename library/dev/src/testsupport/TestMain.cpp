// The main of every test program: a private application-data folder, so
// the user's own logger configuration never changes what a test sees.
#include <cstdlib>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "sys/GarbageCollector.h"
#include "sys/Log.h"

int main(int argc, char** argv)
{
    SYS::GarbageCollector::Initialize();
    const boost::filesystem::path home =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("lumen-home-%%%%-%%%%");
    boost::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    unsetenv("BriskLOGGERCFG");
    // OpenAL's null output unless the caller chose one: a test program run
    // by hand must not need a sound card.
    setenv("ALSOFT_DRIVERS", "null", 0);
    SYS::Log::InitializeLogger();

    // Death tests re-run the binary instead of forking a threaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    boost::system::error_code ec;
    boost::filesystem::remove_all(home, ec);
    return result;
}
