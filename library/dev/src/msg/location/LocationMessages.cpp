#include "library/dev/src/msg/location/LocationMessages.h"
