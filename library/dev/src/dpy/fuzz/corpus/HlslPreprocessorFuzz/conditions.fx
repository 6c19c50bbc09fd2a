#define PICK(x, y) y
#define SIZE 3
#if SIZE > 4 || defined(COMPIL_WITH_SKINNING) && !defined COMPIL_1_BONE
float4 a;
#elif (SIZE * 2 - 1) % 4 == 1 ? 1 : 0
float4 b;
#else
float4 c;
#endif
#ifdef EMPTY
float4 PICK(a, b) = EMPTY 1;
#endif
#undef SIZE
#ifndef SIZE
#pragma once
#endif
/* block
   comment */ float4 d; // line comment
#define LONG float4 \
  e;
LONG
