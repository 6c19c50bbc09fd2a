#include "msg/chat/ChatLog.h"

namespace Chat {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.CHAT");
    return logger;
}

} // namespace Chat
