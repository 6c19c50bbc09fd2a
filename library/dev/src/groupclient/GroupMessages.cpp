/*
 * Keeps the JoinGame version message out of line, so that the message header itself need not
 * include the network logger.
 */
#include "library/dev/src/groupclient/GroupMessages.h"

#include "library/dev/src/net/NetLog.h"

namespace Group {

void JoinGame::LogOldVersion(unsigned int version)
{
    SYS_LOG_ERROR(NET::GetLogger(), "GroupMessages",
                  "JoinGame Deserialization version is %u. Should be at least 4 to correctly handle stakeInRealMoney "
                  "attributes!",
                  version);
}

} // namespace Group
