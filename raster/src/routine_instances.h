#pragma once

#include "processor_sets.h"
#include "reference_spans.h"
#include "routine_rows.h"
#include "routine_sets.h"

// The definitions behind the declarations of routine_sets.h, for the files that instantiate them.
// Each routines_*.cpp file instantiates a few groups of rows, so that the family compiles in
// pieces of similar size on every core.

template <int Row> void RowSpan() {
    constexpr RoutineRows::CRowSpec row = RoutineRows::kRowSpecs[Row];
    constexpr uint32_t drawn = row.Mode & ~RasterMode::Adaptive;
    static_assert(drawn != RasterMode::Wireframe, "the wireframe row has no span");
    if constexpr (row.Family == CRoutineFamily::Reference)
        ReferenceSpan<drawn>();
    else
        ProcessorSets::Span<row.Family, drawn>();
}

template <CRoutineFamily Family, uint32_t Key> void PairSetup() {
    ProcessorSets::CSetupWalker<Family, Key>::Setup();
}

template <CRoutineFamily Family, uint32_t Key> void PairWalker() {
    ProcessorSets::CSetupWalker<Family, Key>::Walker();
}

// Explicit instantiations of the spans of `n` rows from row r on; each use ends with a semicolon.
#define RASTER_ROW_SPANS_1(r) template void RowSpan<(r)>()
#define RASTER_ROW_SPANS_2(r)                                                                      \
    RASTER_ROW_SPANS_1(r);                                                                         \
    RASTER_ROW_SPANS_1((r) + 1)
#define RASTER_ROW_SPANS_4(r)                                                                      \
    RASTER_ROW_SPANS_2(r);                                                                         \
    RASTER_ROW_SPANS_2((r) + 2)
#define RASTER_ROW_SPANS_8(r)                                                                      \
    RASTER_ROW_SPANS_4(r);                                                                         \
    RASTER_ROW_SPANS_4((r) + 4)
#define RASTER_ROW_SPANS_16(r)                                                                     \
    RASTER_ROW_SPANS_8(r);                                                                         \
    RASTER_ROW_SPANS_8((r) + 8)
// A group of a processor set (26 rows) and of the reference set (24 rows).
#define RASTER_PROCESSOR_GROUP_SPANS(r)                                                            \
    RASTER_ROW_SPANS_16(r);                                                                        \
    RASTER_ROW_SPANS_8((r) + 16);                                                                  \
    RASTER_ROW_SPANS_2((r) + 24)
#define RASTER_REFERENCE_GROUP_SPANS(r)                                                            \
    RASTER_ROW_SPANS_16(r);                                                                        \
    RASTER_ROW_SPANS_8((r) + 16)
static_assert(RoutineRows::ProcessorGroupRows == 16 + 8 + 2);
static_assert(RoutineRows::ReferenceGroupRows == 16 + 8);

// Every set-up and walker pair a processor set may use: shadow, depth alone, and the textured
// pairs with or without perspective, light and depth test.
#define RASTER_PAIR(family, key)                                                                   \
    template void PairSetup<family, (key)>();                                                      \
    template void PairWalker<family, (key)>()
#define RASTER_TEXTURED_PAIRS(family, depth)                                                       \
    RASTER_PAIR(family, 2 | (depth));                                                              \
    RASTER_PAIR(family, 2 | 4 | (depth));                                                          \
    RASTER_PAIR(family, 2 | 8 | (depth));                                                          \
    RASTER_PAIR(family, 2 | 4 | 8 | (depth))
#define RASTER_PAIRS(family)                                                                       \
    RASTER_PAIR(family, 1);                                                                        \
    RASTER_PAIR(family, 16);                                                                       \
    RASTER_TEXTURED_PAIRS(family, 0);                                                              \
    RASTER_TEXTURED_PAIRS(family, 16)
