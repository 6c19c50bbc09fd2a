#include "lsd/LsdLog.h"

namespace LSD {

const SYS::LoggerPtr& Logger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.LSD");
    return logger;
}

} // namespace LSD
