#pragma once

#include "routine_table.h"

#include <cstdint>

// The routines of the table's rows. The set-up and walker of the reference set are plain
// functions; every other routine is a template over the row or over the values a set-up carries,
// declared here and instantiated in the routines_*.cpp files (routine_instances.h).

void WireframeSetup();
void ReferenceSetup();
void ReferenceWalker();
// The reference set-up for rows of perspective u and v without intensity (row_setup.h).
void ReferencePerspectiveRowSetup();

// The span of one row: the reference span of the row's mode, or the span of the row's processor
// set. Bit 30 only lets DrawAdaptive swap rows and changes no pixel.
template <int Row> void RowSpan();

// A processor set's set-up and walker, shared by every row whose mode carries the same values
// (RoutineRows::PairKeyOf).
template <CRoutineFamily Family, uint32_t Key> void PairSetup();
template <CRoutineFamily Family, uint32_t Key> void PairWalker();

// False when the published state lacks what a polygon of this mode reads or writes: a target for
// colour, a depth image for depth, a texture of the right texel size, a palette for 8-bit
// texels, or a queue of three to RasterVertexLimit vertices.
bool PolygonDrawable(uint32_t mode);
