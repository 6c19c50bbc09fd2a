#ifndef GUARD
#define GUARD
#include "self.fxh"
#include <self.fxh>
float4 once;
#endif
