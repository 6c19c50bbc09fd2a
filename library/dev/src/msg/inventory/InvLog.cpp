/*
 * Looks the logger up once, on first use, and shares it.
 */
#include "library/dev/src/msg/inventory/InvLog.h"

namespace Inventory {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.INV");
    return logger;
}

} // namespace Inventory
