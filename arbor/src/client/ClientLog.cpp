/*
 * Looks the client's logger up by name on the first call and keeps it for later ones.
 */
#include "arbor/src/client/ClientLog.h"

namespace Arbor {
namespace Client {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Arbor.Client");
    return logger;
}

} // namespace Client
} // namespace Arbor
