#pragma once

// The name is the city module's; the program and its tests share it.
#include "gaf/QuillonDdeName.h"
