#include "npc/common/NPCMessages.h"
