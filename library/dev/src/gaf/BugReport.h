#pragma once

#include <string>

#include "library/dev/src/qal/BugReport.h"

namespace LuaPlus {
class LuaObject;
}

namespace GAF {

class GameEngine;
class GameInitializer;

// A report with the facts only the framework knows, and the mail road.
class BugReport : public QAL::BugReport
{
public:
    static const char* const kDefaultMailServer;

    explicit BugReport(GameInitializer& initializer);
    BugReport(GameInitializer& initializer, const boost::posix_time::ptime& date);

    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    bool SendAsEmail();

private:
    void AddFrameworkInformation();

    GameInitializer& initializer;
};

// Adds `GenerateBugReport` to the "GameEngine" Lua table: each call makes a
// report for the engine's initializer and returns its table.
void RegisterBugReportFunctions(LuaPlus::LuaObject& engineTable);
// The screenshots of crash reports and annotated screenshots are the engine's
// (while the QA component runs); the directory asked for is not used.
void InstallScreenshotHook(GameEngine& engine);

} // namespace GAF
