#include "library/dev/src/javanet/JavaNETLog.h"

namespace JavaNET {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.JavaNET");
    return logger;
}

} // namespace JavaNET
