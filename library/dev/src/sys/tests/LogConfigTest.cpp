#include "library/dev/src/sys/Log.h"

#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Reading a configuration resets log4cxx, which drops any capture appender:
// the configurations written here route to a file the test reads back.
class LogConfigTest : public testing::Test
{
protected:
    TST::TempDir cwdDir;
    TST::TempDir outDir;
    TST::ScopedCurrentDir cwd{cwdDir.Path()};
    TST::ScopedEnv noEnv{"BriskLOGGERCFG", nullptr};
    const std::string appData = SYS::GetApplicationDataPath();
    const std::string logFile = outDir.Join("out.log");
    std::vector<std::string> written;

    ~LogConfigTest() override
    {
        for (const std::string& f : written) {
            boost::system::error_code ec;
            boost::filesystem::remove(f, ec);
        }
        testing::internal::CaptureStderr();
        SYS::Log::InitializeLogger();
        testing::internal::GetCapturedStderr();
    }

    std::string XmlConfig(const std::string& tag) const
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
               "<log4j:configuration xmlns:log4j=\"http://jakarta.apache.org/log4j/\">\n"
               "  <appender name=\"file\" class=\"org.apache.log4j.FileAppender\">\n"
               "    <param name=\"File\" value=\"" + logFile + "\"/>\n"
               "    <param name=\"Append\" value=\"false\"/>\n"
               "    <layout class=\"org.apache.log4j.PatternLayout\">\n"
               "      <param name=\"ConversionPattern\" value=\"" + tag + "|%p|%c|%m%n\"/>\n"
               "    </layout>\n"
               "  </appender>\n"
               "  <root><priority value=\"info\"/><appender-ref ref=\"file\"/></root>\n"
               "</log4j:configuration>\n";
    }

    std::string PropertiesConfig(const std::string& tag) const
    {
        return "log4j.rootLogger=INFO, file\n"
               "log4j.appender.file=org.apache.log4j.FileAppender\n"
               "log4j.appender.file.File=" + logFile + "\n"
               "log4j.appender.file.Append=false\n"
               "log4j.appender.file.layout=org.apache.log4j.PatternLayout\n"
               "log4j.appender.file.layout.ConversionPattern=" + tag + "|%p|%c|%m%n\n";
    }

    // A configuration named `name` in the app-data folder or the current
    // directory; its lines carry the tag `where/name`.
    std::string Write(const std::string& where, const std::string& name)
    {
        const std::string dir = where == "appdata" ? appData : cwdDir.Path();
        const std::string path = dir + "/" + name;
        const std::string tag = where + "/" + name;
        const bool xml = name.size() >= 3 && name.compare(name.size() - 3, 3, "xml") == 0;
        std::FILE* f = std::fopen(path.c_str(), "w");
        const std::string content = xml ? XmlConfig(tag) : PropertiesConfig(tag);
        std::fputs(content.c_str(), f);
        std::fclose(f);
        written.push_back(path);
        return path;
    }

    std::string LoggedLines()
    {
        // The file appender stays open until the next reset; it flushes each line.
        return outDir.ReadFile("out.log");
    }
};

} // namespace

TEST_F(LogConfigTest, SearchOrderPicksTheFirstFileThatExists)
{
    struct Row
    {
        const char* name;
        const char* env;                                          // BriskLOGGERCFG, or null
        std::vector<std::pair<std::string, std::string>> files;   // where, name
        std::string loadedTag;
        bool loadedIsAppData;                                     // else the name as given
    };
    const std::vector<Row> rows = {
        {"missing variable file, app-data logger.xml first", "missing.xml",
         {{"appdata", "logger.xml"}, {"cwd", "logger.xml"}}, "appdata/logger.xml", true},
        {"variable file as given beats logger.xml", "custom.cfg",
         {{"cwd", "custom.cfg"}, {"appdata", "logger.xml"}}, "cwd/custom.cfg", false},
        {"variable file in app data first", "custom.cfg",
         {{"cwd", "custom.cfg"}, {"appdata", "custom.cfg"}}, "appdata/custom.cfg", true},
        {"logger.xml as given beats logger.cfg in app data", nullptr,
         {{"cwd", "logger.xml"}, {"appdata", "logger.cfg"}}, "cwd/logger.xml", false},
        {"logger.cfg through the properties reader", nullptr, {{"cwd", "logger.cfg"}}, "cwd/logger.cfg", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string expectedPath;
        for (const auto& [where, name] : row.files) {
            const std::string path = Write(where, name);
            if (where + "/" + name == row.loadedTag)
                expectedPath = row.loadedIsAppData ? path : name;
        }
        TST::ScopedEnv env("BriskLOGGERCFG", row.env);
        SYS::Log::InitializeLogger();
        EXPECT_TRUE(SYS::Log::IsInitialized());
        EXPECT_EQ(LoggedLines(), row.loadedTag + "|INFO|Quarrow.SYS|Using logger configured in " + expectedPath + "\n");

        for (const std::string& f : written)
            boost::filesystem::remove(f);
        written.clear();
    }
}

TEST_F(LogConfigTest, VariableMayNameAnAbsolutePath)
{
    const std::string path = outDir.WriteFile("elsewhere/my-logger.xml", XmlConfig("abs"));
    TST::ScopedEnv env("BriskLOGGERCFG", path.c_str());
    SYS::Log::InitializeLogger();
    EXPECT_EQ(LoggedLines(), "abs|INFO|Quarrow.SYS|Using logger configured in " + path + "\n");
}

TEST_F(LogConfigTest, WithoutAFileTheDefaultLoggerWritesEachLineOnce)
{
    testing::internal::CaptureStderr();
    SYS::Log::InitializeLogger();
    const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.SYS.Test");
    SYS_LOG_INFO(logger, "LogConfigTest", "%s", "shown once");
    SYS_LOG_DEBUG(logger, "LogConfigTest", "%s", "below INFO");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Using default logger"), std::string::npos) << err;
    EXPECT_THAT(err, testing::HasSubstr("LogConfigTest("));
    EXPECT_EQ(err.find("shown once"), err.rfind("shown once")) << err;
    EXPECT_NE(err.find("[INFO Test] - shown once\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("below INFO"), std::string::npos) << err;
    EXPECT_FALSE(SYS::Log::HasConsole());
}

TEST_F(LogConfigTest, BrokenFileFallsBackToTheDefaultAndSaysWhy)
{
    const std::string path = appData + "/logger.xml";
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("<log4j:configuration><appender name=", f);
    std::fclose(f);
    written.push_back(path);

    testing::internal::CaptureStderr();
    SYS::Log::InitializeLogger();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, testing::HasSubstr("[INFO SYS] - Using default logger\n"));
    EXPECT_THAT(err, testing::HasSubstr("[ERROR SYS] - Error loading logger configuration: "));
    EXPECT_EQ(log4cxx::Logger::getRootLogger()->getLevel()->toString(), "INFO");
}

// Any text loads as a properties file; one that attaches no appender would
// silence every logger.
TEST_F(LogConfigTest, AConfigurationWithoutAppendersFallsBackToTheDefault)
{
    const std::string garbage = outDir.WriteFile("garbage.cfg", "\x7f\x45\x4c\x46 not a logger configuration\n");
    TST::ScopedEnv env("BriskLOGGERCFG", garbage.c_str());
    testing::internal::CaptureStderr();
    SYS::Log::InitializeLogger();
    SYS_LOG_INFO(SYS::Log::GetLogger("Quarrow.SYS.Test"), "LogConfigTest", "%s", "still heard");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, testing::HasSubstr("[INFO SYS] - Using default logger\n"));
    EXPECT_THAT(err, testing::HasSubstr(
                         "[ERROR SYS] - Error loading logger configuration: the configuration gives no logger an appender\n"));
    EXPECT_THAT(err, testing::HasSubstr("[INFO Test] - still heard\n"));

    testing::internal::CaptureStderr();
    SYS::Log::InitializeLogger(garbage);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("[ERROR SYS] - Error loading logger configuration (" + garbage + "): "));
}

TEST_F(LogConfigTest, AppendersOfSomeLoggersOnlyAreKept)
{
    const std::string path = outDir.WriteFile("gaf-only.cfg",
                                              "log4j.logger.Quarrow.GAF=INFO, file\n"
                                              "log4j.appender.file=org.apache.log4j.FileAppender\n"
                                              "log4j.appender.file.File=" + logFile + "\n"
                                              "log4j.appender.file.Append=false\n"
                                              "log4j.appender.file.layout=org.apache.log4j.PatternLayout\n"
                                              "log4j.appender.file.layout.ConversionPattern=%p|%c|%m%n\n");
    TST::ScopedEnv env("BriskLOGGERCFG", path.c_str());
    testing::internal::CaptureStderr();
    SYS::Log::InitializeLogger();
    SYS_LOG_INFO(SYS::Log::GetLogger("Quarrow.GAF"), "LogConfigTest", "%s", "to the file");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Using default logger"), std::string::npos) << err;
    EXPECT_EQ(LoggedLines(), "INFO|Quarrow.GAF|to the file\n");
}

TEST_F(LogConfigTest, GivenPathIsLoadedOrReported)
{
    const std::string path = outDir.WriteFile("given.cfg", PropertiesConfig("given"));
    SYS::Log::InitializeLogger(path);
    EXPECT_EQ(LoggedLines(), "given|INFO|Quarrow.SYS|Using logger configured in " + path + "\n");

    const std::string missing = outDir.Join("nowhere.xml");
    testing::internal::CaptureStderr();
    SYS::Log::InitializeLogger(missing);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, testing::HasSubstr("[INFO SYS] - Using default logger\n"));
    EXPECT_THAT(err, testing::HasSubstr("[ERROR SYS] - Error loading logger configuration (" + missing + "): "));
}
