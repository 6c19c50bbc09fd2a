#include "library/dev/src/qal/BugReport.h"

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <Poco/Zip/ZipArchive.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> ZipNames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Poco::Zip::ZipArchive archive(in);
    std::set<std::string> names;
    for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it)
        names.insert(it->first);
    return names;
}

class BugReportTest : public testing::Test
{
protected:
    const boost::posix_time::ptime date{boost::gregorian::date(2013, 8, 28),
                                        boost::posix_time::time_duration(15, 30, 12)};
    TST::TempDir temp;
    TST::ScopedEnv tmpdir{"TMPDIR", temp.Path().c_str()};
};

TEST_F(BugReportTest, NameDateAndFacts)
{
    QAL::BugReport report(date);
    EXPECT_EQ(report.GetReportName(), "report_20130828_153012");
    EXPECT_EQ(report.GetReportDirectory(), temp.Path() + "/Brisk/BugReport");
    EXPECT_TRUE(boost::filesystem::is_directory(report.GetReportDirectory()));
    const QAL::BugReport::InfoMap& info = report.GetAdditionalInformation();
    EXPECT_EQ(info.at("ReportDate"), "2013-08-28 15:30:12");
    for (const char* key : {"ProductVersion", "ProductBuildDate", "FreeMemory", "TotalMemory", "OsVersion", "Processor"})
        EXPECT_FALSE(info.at(key).empty()) << key;
    EXPECT_EQ(QAL::BugReport::FormatProductVersion(1, 230), "1.230");
    EXPECT_EQ(QAL::BugReport::FormatProductVersion(2, 5), "2.05");
    EXPECT_EQ(report.GetReporterEmail(), QAL::BugReport::kDefaultSupportAddress);
}

TEST_F(BugReportTest, AMissingInfoKeyJoinsTheComment)
{
    QAL::BugReport report(date);
    report.SetComment("It fell over.");
    EXPECT_EQ(report.GetInfo("Level"), "");
    const std::string comment = report.GetFullComment();
    EXPECT_EQ(comment.rfind("It fell over.\n\n-------------------- Additional information --------------------\n", 0),
              0u);
    EXPECT_NE(comment.find("\nLevel = \n"), std::string::npos);
    EXPECT_NE(comment.find("\nReportDate = 2013-08-28 15:30:12\n"), std::string::npos);
}

TEST_F(BugReportTest, CompressedAttachmentAndArchive)
{
    const std::string log = temp.WriteFile("logs/Game.log", "line one\nline two\n");
    const std::string shot = temp.WriteFile("shot.png", "PNG");
    QAL::BugReport report(date);
    report.SetTitle("Fell through the floor");
    report.AddAttachment(QAL::BugAttachment(log, "log", "text/plain", true));
    report.AddAttachment(QAL::BugAttachment(shot, "shot", "image/png"));
    report.AddAttachment(QAL::BugAttachment(temp.Join("missing.txt")));
    ASSERT_EQ(report.GetAttachments().size(), 2u);
    // Compressed at once, beside the other temporary files.
    EXPECT_TRUE(boost::filesystem::exists(temp.Path() + "/Brisk/Game.zip"));
    EXPECT_TRUE(report.GetAttachments()[0].IsCompressed());

    const std::string archive = QAL::BugReportArchiver::SaveArchive(report);
    EXPECT_EQ(archive, report.GetReportDirectory() + "/report_20130828_153012_archive.zip");
    EXPECT_EQ(ZipNames(archive), (std::set<std::string>{"report.txt", "Game.log", "shot.png"}));
    const std::string xml = ReadAll(report.GetReportDirectory() + "/report_20130828_153012_infos.txt");
    EXPECT_NE(xml.find("<!DOCTYPE boost_serialization>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Title>Fell through the floor</Title>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<first>ReportDate</first>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<second>2013-08-28 15:30:12</second>"), std::string::npos) << xml;
}

TEST_F(BugReportTest, LuaTable)
{
    TST::LogCapture log;
    const std::string file = temp.WriteFile("a.txt", "a");
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create();
    QAL::BugReport* const report = new QAL::BugReport(date);
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    report->RegisterLuaMethods(table);
    state->GetGlobals().SetObject("report", table);
    const std::string script = "report:AddInfo('Level', 3) report:AddInfo('Flag', true) report:SetTitle('T') "
                               "report:AttachFile('" + file + "') report:AttachFile('" + file + "', 'text/plain', 'd') "
                               "empty = report:GetInfo('Nothing') sent = report:SendToBugzilla() "
                               "name = report.ReportName";
    ASSERT_EQ(state->DoString(script.c_str()), 0);
    EXPECT_EQ(report->GetAdditionalInformation().at("Level"), "3");
    EXPECT_EQ(report->GetAdditionalInformation().at("Flag"), "true");
    EXPECT_EQ(report->GetTitle(), "T");
    ASSERT_EQ(report->GetAttachments().size(), 2u);
    EXPECT_EQ(report->GetAttachments()[0].GetDescription(), file);
    EXPECT_EQ(report->GetAttachments()[0].GetContentType(), "application/octet-stream");
    EXPECT_EQ(report->GetAttachments()[1].GetDescription(), "d");
    EXPECT_EQ(std::string(state->GetGlobals()["empty"].GetString()), "");
    EXPECT_EQ(state->GetGlobals()["sent"].GetNumber(), 0);
    EXPECT_EQ(std::string(state->GetGlobals()["name"].GetString()), "report_20130828_153012");
    // Not configured: no network and no log line.
    for (const TST::LogEntry& entry : log.Entries())
        EXPECT_NE(entry.logger, "Quarrow.QAL") << entry.message;

    EXPECT_NE(state->DoString("report:SetTitle(12)"), 0);
    EXPECT_NE(state->DoString("report:AttachFile({})"), 0);
    EXPECT_NE(state->DoString("report:AppendInBugzilla('x')"), 0);
    LuaPlus::LuaState::Destroy(state);
}

} // namespace
