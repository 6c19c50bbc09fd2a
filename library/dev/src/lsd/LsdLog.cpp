/*
 * Fetches each named logger on first use and keeps it in a local static, which C++ initialises
 * once even when threads race.
 */
#include "library/dev/src/lsd/LsdLog.h"

namespace LSD {

const SYS::LoggerPtr& Logger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.LSD");
    return logger;
}

const SYS::LoggerPtr& VideoRecorderLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.LSD_VideoRecorder");
    return logger;
}

} // namespace LSD
