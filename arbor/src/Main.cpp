#include "sys/Log.h"

int main()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Arbor");
    SYS_LOG_INFO(logger, "Main", "LumenfieldPark starting");
    return 0;
}
