#include "library/dev/src/gaf/BaseInitializer.h"

#include <libintl.h>

#include <cstdio>
#include <set>
#include <string>
#include <stdexcept>
#include <vector>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <boost/program_options/variables_map.hpp>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace po = boost::program_options;

#ifndef LUMEN_LAUNCH_PASSPHRASE
#error "LUMEN_LAUNCH_PASSPHRASE must be set by the build"
#endif

namespace GAF {

bool BaseInitializer::IsExpectedPassPhrase(const std::string& phrase)
{
    return phrase == LUMEN_LAUNCH_PASSPHRASE;
}

void BaseInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()
        ("nopopup", "disable interactive popup boxes")
        ("nogc", "disable garbage collector")
        ("incrementalgc", "enable incremental garbage collector")
        ("gcstatistics", "print the garbage collector's longest pauses at exit")
        ("enable-dead-beef-keeper", "keep the dead beef as long as it is referenced")
        ("smashed-block-detection-period", po::value<unsigned>(),
         "smashed block detection period (in delete call count: 0=disabled, the lower the slower)")
        ("commandserverport", po::value<unsigned>()->default_value(commandServerPort),
         "set the command server listening port")
        ("startcommandserver", "start the command server")
        ("passphrase", po::value<std::string>(), "")
        ("flavor", po::value<std::vector<std::string>>(), "add a flavor");
}

namespace {

const double kStatisticsPeriodMs = 10000;

void PrintStatisticsLine(const char* what)
{
    const std::string line =
        std::string(what) + " " + SYS::GarbageCollector::DescribePauseStatistics(SYS::GarbageCollector::GetPauseStatistics()) + "\n";
    std::fputs(line.c_str(), stderr);
}

bool printingStatistics = false;
double nextStatisticsLine = 0;

// One line every 10 s of frames (the figures of those 10 s), one at the end
// of each loading and one at exit for the rest: a measurement of some part
// of a run takes the lines in it.
void PrintCollectorStatistics()
{
    if (printingStatistics)
        return;
    printingStatistics = true;
    SYS::GarbageCollector::StartPauseStatistics();
    nextStatisticsLine = SYS::GetPreciseTime() + kStatisticsPeriodMs;
    SYS::ConnectAfterFrame([] {
        const double now = SYS::GetPreciseTime();
        if (now < nextStatisticsLine)
            return;
        PrintStatisticsLine("[10 s]");
        SYS::GarbageCollector::StartPauseStatistics();
        nextStatisticsLine = now + kStatisticsPeriodMs;
    }).release();
    SYS::ConnectExitSignal([] { PrintStatisticsLine("[exit]"); }).release();
}

} // namespace

void BaseInitializer::EndCollectorStatisticsPeriod(const char* what)
{
    if (!printingStatistics)
        return;
    PrintStatisticsLine(what);
    SYS::GarbageCollector::StartPauseStatistics();
    nextStatisticsLine = SYS::GetPreciseTime() + kStatisticsPeriodMs;
}

void BaseInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    if (!variables.count("passphrase"))
        throw std::runtime_error(gettext("Please launch the game using the installed shortcut"));
    if (!IsExpectedPassPhrase(variables["passphrase"].as<std::string>()))
        throw std::runtime_error("Naughty boy !");

    if (variables.count("nopopup"))
        SYS::DisableMessageBoxes();
    if (variables.count("nogc"))
        SYS::GarbageCollector::Disable();
    if (variables.count("incrementalgc"))
        incrementalCollection = true;
    if (variables.count("gcstatistics"))
        PrintCollectorStatistics();
    if (variables.count("commandserverport"))
        commandServerPort = variables["commandserverport"].as<unsigned>();
    if (variables.count("startcommandserver"))
        startCommandServer = true;
    if (variables.count("flavor"))
        for (const std::string& flavor : variables["flavor"].as<std::vector<std::string>>())
            SYS::MultiFileSystem::Instance().AddSearchRoot(flavor);
}

bool BaseInitializer::Initialize(GameInitializer& initializer)
{
    SYS_Option& options = initializer.GetOptions();
    if (options.SetSection("Flavors")) {
        std::set<std::string> keys;
        options.ListKeys(keys);
        for (const std::string& key : keys)
            SYS::MultiFileSystem::Instance().AddSearchRoot(key);
    }
    return true;
}

} // namespace GAF
