#include "ipt/MouseCursorManager.h"

#include "sys/Log.h"

namespace IPT {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.IPT");

void MouseCursorManager::SetCurrentCursor(const std::string& name)
{
    if (name.empty()) {
        SYS_LOG_WARN(logger, "MouseCursorManager", "Unknown cursor %s", name.c_str());
        return;
    }
    current = name;
}

} // namespace IPT
