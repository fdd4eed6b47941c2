#pragma once

#include <cstdint>

// Sixteen mantissa bits of sqrt and 1/sqrt, indexed by the lowest exponent bit and the top 11
// mantissa bits of the argument. Filled once at start-up, read-only afterwards.
extern uint16_t SqrtTable[4096];
extern uint16_t InvSqrtTable[4096];

void BuildSqrtTables();

// About four significant digits; meant for positive finite arguments, 0 gives 0.
float FastSqrt(float x);
float FastInvSqrt(float x);
