/*
 * Checks the parser's set-up and its work alongside the garbage collector: the memory managers it
 * runs on, the counting of nested initialisation, the logging of diagnostics, the progress steps
 * of file loads, and parsing on several threads during collections. The tests rely on the parser
 * having been initialised before they run. The reference counts and the loading tracker outlive a
 * single test, so a test that changes one undoes the change before it ends.
 */
#include "library/dev/src/xml/Parser.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/ErrorReporter.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Memory.h"

TEST(ParserTest, TheWholeParserRunsOnTheCollectorsManager)
{
    XML::Memory::GCMemoryManager* const manager = XML::Memory::GCMemoryManager::PeekInstance();
    ASSERT_TRUE(manager);
    EXPECT_EQ(xercesc::XMLPlatformUtils::fgMemoryManager, manager);
    ASSERT_TRUE(XML::Memory::GCAtomicMemoryManager::PeekInstance());
}

TEST(ParserTest, NestedInitializationCountsReferences)
{
    const int before = XML::Memory::GCMemoryManager::PeekInstance()->GetReferenceCount();
    ASSERT_TRUE(XML::Initialize());
    EXPECT_EQ(XML::Memory::GCMemoryManager::PeekInstance()->GetReferenceCount(), before + 1);
    // Compared with the count read from the other manager, so the two have to rise in step: from
    // 1, say, both go to 2.
    EXPECT_EQ(XML::Memory::GCAtomicMemoryManager::PeekInstance()->GetReferenceCount(), before + 1);
    XML::Terminate();
    EXPECT_EQ(XML::Memory::GCMemoryManager::PeekInstance()->GetReferenceCount(), before);
    // The outer initialisation still holds: parsing goes on.
    const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer("<r/>", 4));
    EXPECT_TRUE(document);
}

TEST(ParserTest, DiagnosticsAreLoggedAtTheirLevelAndFatalOnesAbort)
{
    TST::TempDir dir;
    // Declared after `dir`, so it is destroyed first. The expected text reads the current path
    // only after this change, since the message quotes it.
    const TST::ScopedCurrentDir inDir(dir.Path());
    const xercesc::SAXParseException exception(u"something odd", u"", u"level.xml", 3, 14);
    XML::implementation::ErrorReporter reporter;
    TST::LogCapture capture;
    const std::string text =
        "In level.xml(3,14) (with current path=" + boost::filesystem::current_path().string() + "), something odd";
    reporter.warning(exception);
    reporter.error(exception);
    EXPECT_THROW(reporter.fatalError(exception), xercesc::SAXParseException);
    EXPECT_EQ(capture.Count(text, "WARN", "Quarrow.XML"), 1) << capture.Dump();
    EXPECT_EQ(capture.Count(text, "ERROR", "Quarrow.XML"), 1);
    EXPECT_EQ(capture.Count(text, "FATAL", "Quarrow.XML"), 1);
}

namespace {

class CountingTracker : public SYS::LoadingTracker
{
public:
    void Step() override { ++steps; }
    int steps = 0;
};

} // namespace

TEST(ParserTest, FileLoadsReportOneLoadingStepEach)
{
    TST::TempDir dir;
    const std::string path = dir.WriteFile("a.xml", "<r/>");
    CountingTracker tracker;
    SYS::SetLoadingTracker(&tracker);
    // Deleting null does nothing, so loads that fail need no check here.
    delete XML::LoadXmlOrBinaryFile(path);
    delete XML::LoadXmlOrBinaryFile(dir.Join("missing.xml"));
    delete XML::LoadXmlWithParameters(path, {}, XML::ParsingOptions::GetDefault());
    delete XML::LoadXmlWithExternalStyleSheet(path, dir.Join("missing.xsl"));
    delete XML::LoadXmlBuffer("<r/>", 4);
    // The tracker is a local object, so its pointer is withdrawn before it goes out of scope.
    SYS::ClearLoadingTracker();
    // Five calls but four steps: the two loads that name a missing file still count, while the
    // buffer load, which is given no file, does not.
    EXPECT_EQ(tracker.steps, 4);
}

TEST(ParserTest, ThreadsParseWhileTheCollectorRuns)
{
    std::string text = "<level>";
    for (int i = 0; i < 200; ++i)
        text += "<entity name=\"e" + std::to_string(i) + "\" kind=\"tree\">label " + std::to_string(i) + "</entity>";
    text += "</level>";

    std::atomic<bool> failed{false};
    // Set to the number of threads up front; if each thread added itself, the collecting loop
    // could see 0 and stop before any had begun.
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 10; ++round) {
                const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(text.data(), text.size()));
                XML::ElementList entities;
                if (document)
                    document->GetElementsByTagName(entities, "entity");
                std::string name;
                // The size check comes first and guards both indexes. A null document leaves the
                // list empty, so it is recorded as a failure too.
                if (entities.size() != 200 || !entities[199]->GetAttribute("name", name) || name != "e199"
                    || entities[7]->GetText() != "label 7")
                    failed = true;
            }
            --running;
        });
    }
    // A collection every millisecond while they parse. Back to back, the
    // collections kept the parsers stopped nearly all the time, and on a busy
    // machine a resumed parser often met the next stop before it had run.
    while (running > 0) {
        SYS::GarbageCollector::FullCollect();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Destroying a std::thread that is still joinable would end the program, so each is joined
    // even though `running` has reached 0.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(failed);
}
