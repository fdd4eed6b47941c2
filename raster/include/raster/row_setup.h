#pragma once

// The rasteriser's triangle set-ups for rows of perspective-divided u and v with 1/w and no
// intensity, for drawers that bring their own walker and spans (the panorama's warp): each
// prepares the queued vertices (x, y + 0.5; u, v scaled by the texel scales and by 1/w), orders
// every fan triangle, clips its rows, builds and chooses its edges as its set does and calls the
// published walker once per triangle. The caller checks that the queue and the images are ready.
// Reference: the portable set, ordering by y. PentiumII: the Pentium II/III set, ordering by
// integer rows (it serves the x87 classes too). K6: the K6 set.
enum class CRowSetupStyle { Reference, PentiumII, K6 };
void RasterPerspectiveRowSetup(CRowSetupStyle style);
