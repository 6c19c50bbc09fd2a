#include "ipt/MouseCursorManager.h"

#include "ipt/IptLog.h"
#include "sys/Log.h"

namespace IPT {

void MouseCursorManager::SetCurrentCursor(const std::string& name)
{
    if (name.empty()) {
        SYS_LOG_WARN(logger, "MouseCursorManager", "Unknown cursor %s", name.c_str());
        return;
    }
    current = name;
}

} // namespace IPT
