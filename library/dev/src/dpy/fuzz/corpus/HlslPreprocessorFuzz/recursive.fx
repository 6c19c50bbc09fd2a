#include "self.fxh"
float4 forever;
