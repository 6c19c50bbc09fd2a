// mdl-dump ROOT NAME: reads the model NAME ("bin/NAME.mdx" under the model
// directory ROOT) as the game does, with the null display back end, and
// lists the items read with their type names. Errors are logged to stderr.
#include <cstdio>
#include <string>

#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace {

void LogErrorsToStandardError()
{
    const log4cxx::LayoutPtr layout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%p %c: %m%n"));
    const log4cxx::AppenderPtr appender =
        std::make_shared<log4cxx::ConsoleAppender>(layout, log4cxx::ConsoleAppender::getSystemErr());
    const log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    root->addAppender(appender);
    root->setLevel(log4cxx::Level::getError());
}

} // namespace

const char* const kUsage = "usage: mdl-dump ROOT NAME\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    LogErrorsToStandardError();
    SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    DPY::Core* const core = DPY::Core::GetInstance();
    core->SetAPI(DPY::Core::eAPI_Null, false);
    int status = 1;
    {
        MDL::DataArchiveLoader loader;
        loader.AddSearchDirectory(SYS::Uri(std::string(argv[1])));
        if (const MDL::ModelDef* const model = loader.LoadModel(SYS::Symbol::FromCString(argv[2]))) {
            std::printf("model '%s'\n", model->GetKey().ToCString());
            for (const MDL::ArchiveItem* const item : loader.GetArchive().GetItems())
                std::printf("%s %s\n", item->GetTypeName(), item->GetKey().ToCString());
            status = 0;
            delete model;
        }
    }
    DPY::Core::ReleaseInstance();
    return status;
}
