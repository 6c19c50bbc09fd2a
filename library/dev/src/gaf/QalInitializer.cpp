/*
 * Feeds the crash settings from the command line and the application title to the crash dump
 * writer, then installs a process-wide crash hook. On a crash the hook asks for the current
 * writer, and the signal connected in Initialize logs the Lua call stack. The started flag pairs
 * Initialize with Release, so that either can be called again without doubling or dropping
 * anything twice.
 */
#include "library/dev/src/gaf/QalInitializer.h"

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/qal/ApplicationParameters.h"
#include "library/dev/src/qal/BugzillaHTTPSender.h"
#include "library/dev/src/qal/MinidumpWriter.h"
#include "library/dev/src/sys/Log.h"

namespace po = boost::program_options;

namespace GAF {

namespace {

const SYS::LoggerPtr& Logger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.QAL");
    return logger;
}

// Without a current writer the exception is passed on with kContinueSearch.
int HandleCrashOfCurrentWriter(const QAL::ExceptionInformation& information)
{
    QAL::MinidumpWriter* const writer = QAL::MinidumpWriter::GetCurrent();
    return writer ? writer->HandleCrash(information) : QAL::kContinueSearch;
}

} // namespace

void LogLuaStackTraceBeforeCrash(GameInitializer&)
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state) {
        SYS_LOG_ERROR(Logger(), "QalInitializer", "Lua state not initialized");
        return;
    }
    SYS_LOG_ERROR(Logger(), "QalInitializer", "Lua call stack before the crash:");
    LUA::LogCallStack(state, Logger(), log4cxx::Level::getFatal());
}

void QalInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()
        ("exit-on-crash", "exit on crash")
        ("crash-dump-dir", po::value<std::string>(), "crash dump output directory");
}

void QalInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    if (variables.count("exit-on-crash"))
        exitOnCrash = true;
    if (variables.count("crash-dump-dir"))
        dumpDirectory = variables["crash-dump-dir"].as<std::string>();
}

bool QalInitializer::Initialize(GameInitializer& initializer)
{
    // A second start first undoes the previous one; otherwise a second connection would log the
    // Lua stack twice.
    if (started)
        Release();
    QAL::ApplicationParameters::GetInstance()->SetApplicationName(applicationTitle);
    QAL::MinidumpWriter* const writer = QAL::MinidumpWriter::GetInstance();
    writer->SetExitOnCrash(exitOnCrash);
    writer->SetDumpDirectory(dumpDirectory);
    // The lambda keeps a reference, so the initializer must outlive this connection. Destroying a
    // signals2 connection object does not disconnect it: only Release ends the link.
    beforeCrashConnection = writer->ConnectBeforeCrash([&initializer] { LogLuaStackTraceBeforeCrash(initializer); });
    QAL::BugzillaHTTPSender* const sender = QAL::BugzillaHTTPSender::GetInstance();
    QAL::SetProcessCrashHook(&HandleCrashOfCurrentWriter);
    sender->LoadConfiguration();
    started = true;
    return true;
}

void QalInitializer::Release()
{
    if (!started)
        return;
    started = false;
    // Disconnected while the writer is still held.
    beforeCrashConnection.disconnect();
    QAL::BugzillaHTTPSender::ReleaseInstance();
    QAL::MinidumpWriter::ReleaseInstance();
    QAL::SetProcessCrashHook(nullptr);
    QAL::ApplicationParameters::ReleaseInstance();
}

} // namespace GAF
