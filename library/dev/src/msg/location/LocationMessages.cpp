#include "msg/location/LocationMessages.h"
