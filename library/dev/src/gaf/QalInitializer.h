#pragma once

#include <string>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/gaf/InitializableComponent.h"

namespace GAF {

// The quality-assurance component: the crash handler, the application
// parameters of crash dumps and bug reports, and the bug-tracker sender.
// Keeps the title the initializer had when the component was registered.
class QalInitializer : public InitializableComponent
{
public:
    explicit QalInitializer(const std::string& applicationTitle) : applicationTitle(applicationTitle) {}
    const char* GetName() const override { return "QAL"; }

    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;
    bool Initialize(GameInitializer& initializer) override;
    void Release() override;

    const std::string& GetApplicationTitle() const { return applicationTitle; }
    const std::string& GetDumpDirectory() const { return dumpDirectory; }
    bool IsExitOnCrash() const { return exitOnCrash; }

private:
    std::string applicationTitle;
    boost::signals2::connection beforeCrashConnection;
    std::string dumpDirectory;
    bool exitOnCrash = false;
    bool started = false;
};

// The script call stack at a crash, on the crashing thread.
void LogLuaStackTraceBeforeCrash(GameInitializer& initializer);

} // namespace GAF
