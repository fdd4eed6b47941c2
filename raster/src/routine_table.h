#pragma once

#include "raster/raster_state.h"

#include <array>
#include <cstdint>

// One row of the routine table: a mode, the kinds it serves and the three routines that draw it.
struct CRasterRoutine {
    uint32_t Kind; // bits 0-7 processor classes served, bits 8-15 target classes served
    uint32_t Mode;
    CRasterProc Setup;
    CRasterProc Walker; // null for the wireframe row
    CRasterProc Span;   // null for the wireframe row
    const char* Name;
};

// Processor classes, as in the low byte of a kind key.
namespace CpuClass {
inline constexpr uint32_t Portable = 1;
inline constexpr uint32_t X87 = 2;
inline constexpr uint32_t Mmx = 4;
inline constexpr uint32_t PentiumII = 8;
inline constexpr uint32_t K6 = 16;
inline constexpr uint32_t PentiumIII = 32;
} // namespace CpuClass

// Target classes, as in the second byte of a kind key.
namespace TargetClass {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t Bits8 = 1;
inline constexpr uint32_t R5G5B5 = 2;
inline constexpr uint32_t R5G6B5 = 4;
inline constexpr uint32_t Bits24 = 8;
inline constexpr uint32_t Bits32 = 16;
inline constexpr uint32_t Other16 = 32;
} // namespace TargetClass

// The routine sets of the table. Each processor set fills its rows through CRoutineSet
// (routine_sets.h); a set without routines of its own for a mode draws it with the reference ones.
enum class CRoutineFamily : uint8_t { Reference, K6, PentiumII, Mmx };

// Rows 0-101 are the reference set, 102-208 the K6 set, 209-316 the Pentium II/III set, 317-421
// the MMX set. Rows 422-429 are reference rows for the lit additive modes, which only the
// processor sets had; they come last so that every other row keeps its place.
inline constexpr int RoutineCount = 430;
inline constexpr int FirstK6Row = 102;
inline constexpr int FirstPentiumIIRow = 209;
inline constexpr int FirstMmxRow = 317;
inline constexpr int FirstAppendedReferenceRow = 422;

extern const std::array<CRasterRoutine, RoutineCount> RoutineTable;

// Entry c: the first row serving processor class c (every bit of c); RoutineCount for none.
extern uint16_t RoutineIndex[256];
void BuildRoutineIndex();

// The row that serves (mode, kind) for these capabilities, and the kind it was found under;
// the selection algorithm of CRasterizer::SelectKind without publishing anything.
struct CRoutineChoice {
    int Row;
    uint32_t Kind;
    uint32_t Mode; // the request with bit 30 cleared and the depth format added
};
CRoutineChoice ChooseRoutine(uint32_t mode, uint32_t kind, uint32_t capabilities,
                             uint32_t depthMode);
