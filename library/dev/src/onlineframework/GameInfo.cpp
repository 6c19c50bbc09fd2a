/*
 * Defines the virtual destructor through which sport subclasses are destroyed.
 */
#include "library/dev/src/onlineframework/GameInfo.h"

namespace OnlineFramework {

GameInfo::~GameInfo() = default;

} // namespace OnlineFramework
