#include "library/dev/src/npc/common/NPCMessages.h"
