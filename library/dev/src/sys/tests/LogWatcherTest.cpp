/*
 * Exercises a predicate that selects log events by regular expression and a watcher that hands the
 * text of matching events to a callback. The predicate tests pass hand-built events straight to
 * Matches. The watcher tests log through the macros, and a started watcher receives what reaches
 * the root logger, subject to level, predicate and callback. The root level is shared by the whole
 * process, so each watcher test sets it through RootLevel. The watcher takes its predicate by
 * pointer, so the predicate has to outlive it.
 */
#include "library/dev/src/sys/LogWatcher.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include "library/dev/src/sys/Log.h"

namespace {

const SYS::LoggerPtr& TestLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.SYS.Test");
    return logger;
}

// Builds an INFO event without going through a logger, so a test can pair any logger name with any
// message and no level check interferes.
log4cxx::spi::LoggingEventPtr Event(const std::string& logger, const std::string& message)
{
    return std::make_shared<log4cxx::spi::LoggingEvent>(logger, log4cxx::Level::getInfo(), message,
                                                        log4cxx::spi::LocationInfo::getLocationUnavailable());
}

// Sets the root level for a test and restores it.
class RootLevel
{
public:
    // The old level is read in the initializer list, before the body overwrites it.
    explicit RootLevel(const log4cxx::LevelPtr& level) : previous(log4cxx::Logger::getRootLogger()->getLevel())
    {
        log4cxx::Logger::getRootLogger()->setLevel(level);
    }
    // Running in the destructor, the restore also happens when a test leaves its scope early.
    ~RootLevel() { log4cxx::Logger::getRootLogger()->setLevel(previous); }

private:
    log4cxx::LevelPtr previous;
};

// Collects what a watcher passes on.
struct Received
{
    // Locked so that a callback on one thread can add while another thread reads.
    void Add(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(message);
    }
    // Returns a copy, so the caller compares it without holding the lock.
    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

    std::mutex mutex;
    std::vector<std::string> messages;
};

} // namespace

TEST(LogPredicateTest, PatternsAreSearchedInMessageAndLoggerName)
{
    struct Row
    {
        const char* messagePattern;
        const char* loggerPattern;
        const char* logger;
        const char* message;
        bool matches;
    };
    // The patterns are searched for, not matched whole: "Error" is found inside "Errors.xml", but
    // case counts. With both patterns set, both must be found, as the two "SYS" rows show. In the
    // last row the euro sign takes three bytes, yet a single dot before the end anchor covers it,
    // so matching cannot work byte by byte.
    const Row rows[] = {
        {"", "", "Quarrow.NET", "anything at all", true},
        {"Error", "", "Quarrow.XML", "Cannot parse Errors.xml at line 3", true},
        {"Error", "", "Quarrow.XML", "an error in lower case", false},
        {"Error", "SYS", "Quarrow.SYS.FileSystem", "Error opening file", true},
        {"Error", "SYS", "Quarrow.NET", "Error opening socket", false},
        {"", "^Quarrow\\.GAF$", "Quarrow.GAF", "whatever", true},
        {"", "^Quarrow\\.GAF$", "Quarrow.GAF.Sub", "whatever", false},
        {"caf\xc3\xa9 .$", "", "Quarrow.GUI", "caf\xc3\xa9 \xe2\x82\xac", true}, // one wide character each
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.messagePattern) + " / " + row.loggerPattern + " / " + row.message);
        SYS::LogPredicate predicate;
        // A setter is called only for a pattern the row gives, so the other side is tested as the
        // constructor left it.
        if (*row.loggerPattern) {
            EXPECT_TRUE(predicate.SetLoggerPattern(row.loggerPattern));
        }
        if (*row.messagePattern) {
            EXPECT_TRUE(predicate.SetMessagePattern(row.messagePattern));
        }
        EXPECT_EQ(predicate.Matches(Event(row.logger, row.message)), row.matches);
    }
}

TEST(LogPredicateTest, PatternsAreReplacedAndInvalidOnesMatchNothing)
{
    SYS::LogPredicate predicate;
    predicate.SetMessagePattern("first");
    EXPECT_TRUE(predicate.Matches(Event("L", "the first line")));
    // The new pattern takes the place of the old one; it is not added as an alternative.
    predicate.SetMessagePattern("second");
    EXPECT_FALSE(predicate.Matches(Event("L", "the first line")));
    EXPECT_TRUE(predicate.Matches(Event("L", "the second line")));

    // A pattern that does not compile is reported by the return value and then blocks every
    // message tried: it is neither taken as literal text nor ignored in favour of "second".
    EXPECT_FALSE(predicate.SetMessagePattern("(unclosed"));
    EXPECT_FALSE(predicate.Matches(Event("L", "(unclosed")));
    EXPECT_FALSE(predicate.Matches(Event("L", "the second line")));
    // A later valid pattern lifts the blocked state, so the predicate stays usable after a
    // failure.
    EXPECT_TRUE(predicate.SetMessagePattern(""));
    EXPECT_TRUE(predicate.Matches(Event("L", "anything")));
}

TEST(LogWatcherTest, MatchingLinesReachTheCallbackUntilStop)
{
    const RootLevel level(log4cxx::Level::getDebug());
    Received received;
    SYS::LogPredicate predicate;
    predicate.SetLoggerPattern("Quarrow\\.SYS\\.Test");
    predicate.SetMessagePattern("Error");
    SYS::LogWatcher watcher;
    watcher.SetCallback([&](const std::string& message) { received.Add(message); });
    watcher.SetPredicate(&predicate);

    SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "Error before start");
    watcher.Start();
    // The callback gets the expanded text, with "missing" in place of the %s.
    SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "Loading Errors.xml: %s", "missing");
    // The logging library's text reaches the callback as UTF-8.
    log4cxx::helpers::Pool pool;
    // Calling the root's appenders directly skips the level check. The predicate still sees the
    // logger name stored in the event, not the root's, so the logger pattern matches.
    log4cxx::Logger::getRootLogger()->callAppenders(Event("Quarrow.SYS.Test", "Error in caf\xc3\xa9.xml"), pool);
    SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "no match here");
    // The message matches but the logger name does not, so this line must be held back.
    SYS_LOG_ERROR(SYS::Log::GetLogger("Quarrow.NET"), "LogWatcherTest", "Error on another logger");
    watcher.Stop();
    SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "Error after stop");
    // A repeated Stop has to be harmless, and the Start after it does not revive the watcher: the
    // line logged next is absent from the expected list.
    watcher.Stop();
    watcher.Start();
    SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "Error after a second start");

    EXPECT_EQ(received.Messages(),
              (std::vector<std::string>{"Loading Errors.xml: missing", "Error in caf\xc3\xa9.xml"}));
}

TEST(LogWatcherTest, EventsBelowTheRootLevelNeverArrive)
{
    const RootLevel level(log4cxx::Level::getWarn());
    Received received;
    // Without patterns the predicate accepts any message, so only the root level can keep "quiet"
    // out.
    SYS::LogPredicate predicate;
    SYS::LogWatcher watcher;
    watcher.SetCallback([&](const std::string& message) { received.Add(message); });
    watcher.SetPredicate(&predicate);
    watcher.Start();
    SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "quiet");
    SYS_LOG_WARN(TestLogger(), "LogWatcherTest", "loud");
    EXPECT_EQ(received.Messages(), std::vector<std::string>{"loud"});
}

TEST(LogWatcherTest, NothingArrivesWithoutPredicateOrCallbackOrAfterDestruction)
{
    const RootLevel level(log4cxx::Level::getInfo());
    Received received;
    {
        // Having no predicate differs from having one without patterns: here nothing is passed on,
        // there everything is.
        SYS::LogWatcher withoutPredicate;
        withoutPredicate.SetCallback([&](const std::string& message) { received.Add(message); });
        withoutPredicate.Start();
        SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "no predicate");
    }
    SYS::LogPredicate predicate;
    {
        // Nothing could be recorded here; the point is that a matching line with no callback set
        // passes without a crash or an exception.
        SYS::LogWatcher withoutCallback;
        withoutCallback.SetPredicate(&predicate);
        withoutCallback.Start();
        SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "no callback");
    }
    {
        // Destroyed while started, with no Stop call, so the destructor itself has to end the
        // delivery.
        SYS::LogWatcher destroyed;
        destroyed.SetPredicate(&predicate);
        destroyed.SetCallback([&](const std::string& message) { received.Add(message); });
        destroyed.Start();
    }
    SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "after destruction");
    EXPECT_TRUE(received.Messages().empty());
}

TEST(LogWatcherTest, CallbackMayLogAndThrow)
{
    const RootLevel level(log4cxx::Level::getInfo());
    SYS::LogPredicate predicate;
    predicate.SetMessagePattern("watched");
    SYS::LogWatcher watcher;
    int calls = 0;
    watcher.SetCallback([&](const std::string&) {
        ++calls;
        // This text matches the pattern too. Were it delivered to the same callback, the callback
        // would call itself without end; the count of 1 shows that it is not.
        SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "watched again from the callback");
        // The exception must not come out of the logging statement below, which has no handler
        // around it and would fail the test.
        throw std::runtime_error("script failed");
    });
    watcher.SetPredicate(&predicate);
    watcher.Start();
    SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "watched line");
    EXPECT_EQ(calls, 1);
}

TEST(LogWatcherTest, WatchersComeAndGoWhileOtherThreadsLog)
{
    const RootLevel level(log4cxx::Level::getInfo());
    // The lines would flood the test output: the root's own appenders step aside.
    const log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    // Taken before the removal: the list shares ownership of the appenders and keeps them alive
    // until they are added back.
    const log4cxx::AppenderList saved = root->getAllAppenders();
    root->removeAllAppenders();
    // A child of the test logger, so its lines travel up to the root, where the watchers listen.
    const SYS::LoggerPtr busy = SYS::Log::GetLogger("Quarrow.SYS.Test.Busy");
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([&] {
            while (!stop.load())
                SYS_LOG_INFO(busy, "LogWatcherTest", "busy line");
        });
    // Atomic because the callback can run on the four writers and on this thread at once.
    std::atomic<int> calls{0};
    for (int round = 0; round < 200; ++round) {
        auto predicate = std::make_unique<SYS::LogPredicate>();
        auto watcher = std::make_unique<SYS::LogWatcher>();
        watcher->SetCallback([&](const std::string&) { ++calls; });
        watcher->SetPredicate(predicate.get());
        watcher->Start();
        SYS_LOG_INFO(TestLogger(), "LogWatcherTest", "round %d", round);
        // The watcher goes first because it holds a plain pointer to the predicate. Writers are
        // still logging, so its destruction must not finish while one of them is using the
        // predicate, which is freed next.
        watcher.reset();
        predicate.reset();
    }
    // The writers use locals of this test by reference and must be joined before it returns.
    // Joining them before the appenders come back also keeps their lines out of the output.
    stop.store(true);
    for (std::thread& writer : writers)
        writer.join();
    for (const log4cxx::AppenderPtr& appender : saved)
        root->addAppender(appender);
    // Each of the 200 rounds logs one line of its own while its watcher is started; lines from the
    // writers can only raise the count, hence a lower bound.
    EXPECT_GE(calls.load(), 200);
}
