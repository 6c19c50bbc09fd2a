// The printf-style log entry against log4cxx's own macros, on one logger
// with an appender that drops every event.
#include <string>

#include <benchmark/benchmark.h>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>

#include "library/dev/src/sys/Log.h"

namespace {

namespace helpers = log4cxx::helpers;

// Stands at the end of the log call so that an enabled statement does its full work up to the
// appender, and no time goes into layout or output.
class NullAppender : public log4cxx::AppenderSkeleton
{
public:
    DECLARE_LOG4CXX_OBJECT(NullAppender)
    BEGIN_LOG4CXX_CAST_MAP()
    LOG4CXX_CAST_ENTRY(NullAppender)
    LOG4CXX_CAST_ENTRY_CHAIN(AppenderSkeleton)
    END_LOG4CXX_CAST_MAP()

    void close() override {}
    // Returning false lets log4cxx use the appender without a layout, so none is attached below.
    bool requiresLayout() const override { return false; }

protected:
    void append(const log4cxx::spi::LoggingEventPtr& event, helpers::Pool&) override
    {
        // Marking the event pointer as used keeps the compiler from treating the event as dead.
        benchmark::DoNotOptimize(event.get());
    }
};

} // namespace

// The macro opens namespace log4cxx itself, so it has to stand at global scope; that is why the
// unnamed namespace is closed before it and reopened after.
IMPLEMENT_LOG4CXX_OBJECT(NullAppender)

namespace {

const SYS::LoggerPtr& BenchLogger()
{
    // Built on the first call and kept. The order matters: resetConfiguration removes the
    // appenders present by then, so the NullAppender has to be added after it. The level set on
    // the root is inherited by the named logger, which leaves DEBUG statements disabled and INFO
    // statements enabled.
    static const SYS::LoggerPtr logger = [] {
        SYS::Log::GetLogger("Quarrow.Bench");
        log4cxx::LogManager::resetConfiguration();
        const log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
        root->addAppender(std::make_shared<NullAppender>());
        root->setLevel(log4cxx::Level::getInfo());
        return log4cxx::Logger::getLogger("Quarrow.Bench");
    }();
    return logger;
}

const std::string kName = "Quarrow.SYS.FileSystem";

void DisabledLog4cxxCheck(benchmark::State& state)
{
    // Fetched before the loop, so the check of the static's initialisation is not timed.
    const SYS::LoggerPtr& logger = BenchLogger();
    int i = 0;
    for (auto _ : state) {
        LOG4CXX_DEBUG(logger, "value " << i << " name " << kName);
        // The counter changes on each turn and is marked as used, so the loop cannot be folded
        // away when the log statement is disabled.
        benchmark::DoNotOptimize(++i);
    }
}

void DisabledSysLog(benchmark::State& state)
{
    const SYS::LoggerPtr& logger = BenchLogger();
    int i = 0;
    for (auto _ : state) {
        // The format goes with printf-style arguments, so the string is passed as a C string for
        // %s.
        SYS_LOG_DEBUG(logger, "LogBench", "value %d name %s", i, kName.c_str());
        benchmark::DoNotOptimize(++i);
    }
}

void EnabledLog4cxx(benchmark::State& state)
{
    const SYS::LoggerPtr& logger = BenchLogger();
    int i = 0;
    for (auto _ : state) {
        LOG4CXX_INFO(logger, "value " << i << " name " << kName);
        ++i;
    }
    // Adds events per second to the report.
    state.SetItemsProcessed(state.iterations());
}

void EnabledSysLog(benchmark::State& state)
{
    const SYS::LoggerPtr& logger = BenchLogger();
    int i = 0;
    for (auto _ : state) {
        SYS_LOG_INFO(logger, "LogBench", "value %d name %s", i, kName.c_str());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Side by side, repeated: the figures to compare are the medians.
BENCHMARK(DisabledLog4cxxCheck)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(DisabledSysLog)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(EnabledLog4cxx)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(EnabledSysLog)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
