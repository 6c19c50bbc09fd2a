#pragma once

#include "library/dev/src/sys/Log.h"

namespace npc {
namespace client {

// "Quarrow.NPC": the NPC mission client, its answers and its request handler.
const SYS::LoggerPtr& GetLogger();

} // namespace client
} // namespace npc
