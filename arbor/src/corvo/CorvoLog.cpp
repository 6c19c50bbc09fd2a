/*
 * Looks up the module's logger once and returns that same reference.
 */
#include "arbor/src/corvo/CorvoLog.h"

namespace Corvo {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Corvo");
    return logger;
}

} // namespace Corvo
