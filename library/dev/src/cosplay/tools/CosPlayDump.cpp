// cosplay-dump ROOT DOLL: reads the doll definition DOLL (DOLL.doll under the
// directory ROOT) as the game does and lists its root model, its slots and
// the models they name. Exit 0 when the doll loads, 1 otherwise; errors are
// logged to stderr.
#include <cstdio>
#include <string>

#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include "library/dev/src/cosplay/DollDef.h"
#include "library/dev/src/cosplay/DollManager.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/xml/Parser.h"

namespace {

// Each message becomes one line of level, logger name and text. The appender sits on the root
// logger, so loggers that pass their messages up need no setup of their own, and the error level
// keeps lesser messages out.
void LogErrorsToStandardError()
{
    const log4cxx::LayoutPtr layout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%p %c: %m%n"));
    const log4cxx::AppenderPtr appender =
        std::make_shared<log4cxx::ConsoleAppender>(layout, log4cxx::ConsoleAppender::getSystemErr());
    const log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    root->addAppender(appender);
    root->setLevel(log4cxx::Level::getError());
}

// Writes to standard output, apart from the logged errors, so the listing can be redirected alone.
// The layer printed is worked out from the slot's render group, not stored in the slot. A union
// slot has no model: its line lists its members, as in "unionslot 'a': 'b' 'c'".
void Print(const CosPlay::DollDef& doll)
{
    std::printf("root '%s'\n", doll.GetRootModel().ToCString());
    for (const auto& entry : doll.GetSlots())
        std::printf("slot '%s' model '%s' layer %d\n", entry.first.ToCString(), entry.second.model.ToCString(),
                    CosPlay::DollDef::GetRenderLayer(entry.second.renderGroup));
    for (const auto& entry : doll.GetAddonSlots())
        std::printf("addonslot '%s' model '%s' layer %d hotpoint '%s'\n", entry.first.ToCString(),
                    entry.second.model.ToCString(), CosPlay::DollDef::GetRenderLayer(entry.second.renderGroup),
                    entry.second.hotPoint.ToCString());
    for (const auto& entry : doll.GetUnionSlots()) {
        std::printf("unionslot '%s':", entry.first.ToCString());
        for (const SYS::Symbol& member : entry.second)
            std::printf(" '%s'", member.ToCString());
        std::printf("\n");
    }
}

} // namespace

const char* const kUsage = "usage: cosplay-dump ROOT DOLL\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    // The program's own name counts, so ROOT and DOLL make three. A wrong count ends with status
    // 2, which tells it from the 1 of a failed run.
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Comes before the parser and the doll manager are used, so that errors they log have an
    // appender to go to.
    LogErrorsToStandardError();
    if (!XML::Initialize())
        return 1;
    SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    CosPlay::DollManager* const manager = CosPlay::DollManager::GetInstance();
    manager->AddSearchPath(argv[1]);
    int status = 1;
    // The status stays 1 unless a definition comes back. Printing is done before the manager is
    // released below, while the definition can still be read.
    if (const CosPlay::DollDef* const doll = manager->GetDollDef(argv[2])) {
        Print(*doll);
        status = 0;
    }
    CosPlay::DollManager::ReleaseInstance();
    return status;
}
