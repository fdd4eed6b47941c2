#pragma once

#include "reference_spans.h"
#include "routine_table.h"

void WireframeSetup();
void ReferenceSetup();
void ReferenceWalker();

// The routines of one row, by routine set and mode. A processor set specialises this for its
// family; until it does, its rows draw with the reference routines, which define what every
// mode does to a pixel. Bit 30 only lets DrawAdaptive swap rows and changes no pixel.
template <uint32_t Mode> constexpr CRasterProc ReferenceSpanOf() {
    if constexpr (Mode == RasterMode::Wireframe)
        return nullptr;
    else
        return &ReferenceSpan<Mode>;
}

template <CRoutineFamily Family, uint32_t Mode> struct CRoutineSet {
    static constexpr uint32_t Drawn = Mode & ~RasterMode::Adaptive;
    static constexpr bool IsWireframe = Drawn == RasterMode::Wireframe;
    static constexpr CRasterProc Setup = IsWireframe ? &WireframeSetup : &ReferenceSetup;
    static constexpr CRasterProc Walker = IsWireframe ? nullptr : &ReferenceWalker;
    static constexpr CRasterProc Span = ReferenceSpanOf<Drawn>();
};

// False when the published state lacks what a polygon of this mode reads or writes: a target for
// colour, a depth image for depth, a texture of the right texel size, a palette for 8-bit
// texels, or a queue of three to RasterVertexLimit vertices.
bool PolygonDrawable(uint32_t mode);

// The processor sets specialise CRoutineSet for their families.
#include "processor_sets.h"
