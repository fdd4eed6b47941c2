#pragma once

// The warp family's routines. They take no arguments and exchange everything through
// RasterState and WarpState.

// Portable set: the reference set-up and walker restricted to perspective u and v, and the four
// spans that define what every pixel of each pass becomes.
void WarpSetupC();
void WarpWalkerC();
void WarpSpanC();
void WarpSpanBilinearC();
void WarpSpanDepth32C();
void WarpSpanDepth16C();

// The processor-style sets: the rasteriser's integer-row triangle set-up (the Pentium II style
// serves the x87 classes too), the same walker, and the cell walker that draws only the runs of
// dirty cells of each row.
void WarpSetupPII();
void WarpSetupK6();
void WarpCellWalker();

// x87 style: coordinates texel x 256, the last segment ends on the last pixel.
void WarpSpanP5();
// Lane styles: coordinates as 16-bit lanes of texel x 2^(16 - texelShift).
void WarpSpanMMX();
void WarpSpanBilinearMMX();
void WarpSpanDepth32MMX();
void WarpSpanDepth16MMX();
void WarpSpanDepthCopy();
// K6 segments: a multiple of 32 pixels has no final segment.
void WarpSpanK6();
void WarpSpanDepth32K6();
void WarpSpanDepth16K6();
