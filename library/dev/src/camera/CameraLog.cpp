/*
 * Looks the logger up on the first call and reuses it afterwards.
 */
#include "library/dev/src/camera/CameraLog.h"

namespace Camera {

const SYS::LoggerPtr& Logger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Camera");
    return logger;
}

} // namespace Camera
