#pragma once

#include "routine_table.h"

#include <array>
#include <cstdint>

// What each row of the routine table draws: its kind, its mode and the routine set it belongs to.
// The table and the files that instantiate the rows' routines read the same list.

namespace RoutineRows {

using namespace RasterMode;

struct CRowSpec {
    uint32_t Kind;
    uint32_t Mode;
    CRoutineFamily Family;
};

constexpr uint32_t kPlain = 0;
constexpr uint32_t kOpacity = Opacity;
constexpr uint32_t kGouraud = Gouraudmono;
constexpr uint32_t kOpacityGouraud = Opacity | Gouraudmono;
constexpr uint32_t kAdd = Add;
constexpr uint32_t kSrcSubDest = SrcSubDest;
constexpr uint32_t kDestSubSrc = DestSubSrc;
constexpr uint32_t kAddVar = Add | Var;
constexpr uint32_t kSrcSubDestVar = SrcSubDest | Var;
constexpr uint32_t kDestSubSrcVar = DestSubSrc | Var;
constexpr uint32_t kVarGouraud = Var | Gouraudmono;
constexpr uint32_t kVarOpacityGouraud = Var | Opacity | Gouraudmono;
constexpr uint32_t kAddGouraud = Add | Gouraudmono;

constexpr uint32_t kReferenceOperations[12] = {
    kPlain,      kOpacity, kGouraud,       kOpacityGouraud, kAdd,        kSrcSubDest,
    kDestSubSrc, kAddVar,  kSrcSubDestVar, kDestSubSrcVar,  kVarGouraud, kVarOpacityGouraud};

// The processor sets list thirteen operations, in one order for the depth-tested groups and in
// another for the others.
constexpr uint32_t kDepthGroupOperations[13] = {
    kGouraud, kOpacityGouraud, kAdd,          kVarGouraud, kVarOpacityGouraud,
    kPlain,   kOpacity,        kAddGouraud,   kSrcSubDest, kDestSubSrc,
    kAddVar,  kSrcSubDestVar,  kDestSubSrcVar};
constexpr uint32_t kPlainGroupOperations[13] = {
    kAddVar,     kSrcSubDestVar, kDestSubSrcVar,     kGouraud, kOpacityGouraud,
    kAdd,        kVarGouraud,    kVarOpacityGouraud, kPlain,   kOpacity,
    kAddGouraud, kSrcSubDest,    kDestSubSrc};

constexpr uint32_t kTexture8Base = 0x8008;
constexpr uint32_t kZi32Texture8Base = 0x810E;
constexpr uint32_t kTexture16Base = 0x0008;
constexpr uint32_t kZi32Texture16Base = 0x010E;
constexpr uint32_t kPerspectiveBits = FastPerspective | InterpolateQ;

constexpr uint32_t kReferenceKind = 0x0601;
constexpr uint32_t kShadowMode = 0x10117;

struct CRowWriter {
    std::array<CRowSpec, RoutineCount> Rows{};
    int Count = 0;
    constexpr void Add(uint32_t kind, uint32_t mode, CRoutineFamily family) {
        Rows[Count++] = CRowSpec{kind, mode, family};
    }
    // Four groups of 26: each operation as a Linear row followed by its FastPerspective twin,
    // which the rasteriser may swap for the Linear row on narrow polygons.
    constexpr void AddProcessorGroups(uint32_t kind, CRoutineFamily family) {
        const uint32_t bases[4] = {kZi32Texture8Base, kTexture8Base, kZi32Texture16Base,
                                   kTexture16Base};
        for (uint32_t base : bases) {
            const bool depth = (base & DepthTest) != 0;
            const uint32_t* operations = depth ? kDepthGroupOperations : kPlainGroupOperations;
            for (int i = 0; i < 13; ++i) {
                const uint32_t linear = base | operations[i];
                Add(kind, linear, family);
                Add(kind, linear | FastPerspective | Adaptive | InterpolateQ, family);
            }
        }
    }
};

constexpr std::array<CRowSpec, RoutineCount> BuildRowSpecs() {
    CRowWriter w;
    const auto ref = CRoutineFamily::Reference;
    w.Add(kReferenceKind, Wireframe, ref);
    w.Add(kReferenceKind, 0x806, ref);
    w.Add(kReferenceKind, 0x106, ref);
    w.Add(kReferenceKind, 0x107, ref);
    w.Add(kReferenceKind, Flat, ref);
    w.Add(0x2001, kShadowMode, ref);
    const uint32_t referenceBases[4] = {kTexture8Base, kZi32Texture8Base, kTexture16Base,
                                        kZi32Texture16Base};
    for (uint32_t base : referenceBases) {
        for (uint32_t operation : kReferenceOperations)
            w.Add(kReferenceKind, base | operation, ref);
        for (uint32_t operation : kReferenceOperations)
            w.Add(kReferenceKind, base | kPerspectiveBits | operation, ref);
    }

    const auto k6 = CRoutineFamily::K6;
    w.Add(0x0610, 0x806, k6);
    w.Add(0x0610, 0x106, k6);
    w.Add(0x2010, kShadowMode, k6);
    w.AddProcessorGroups(0x0610, k6);

    const auto p2 = CRoutineFamily::PentiumII;
    w.Add(0x2020, kShadowMode, p2);
    w.Add(0x0628, 0x806, p2);
    w.Add(0x0628, 0x106, p2);
    w.Add(0x2008, kShadowMode, p2);
    w.AddProcessorGroups(0x0628, p2);

    w.Add(0x0604, 0x806, CRoutineFamily::Mmx);
    w.AddProcessorGroups(0x0604, CRoutineFamily::Mmx);

    for (uint32_t base : referenceBases) {
        w.Add(kReferenceKind, base | kAddGouraud, ref);
        w.Add(kReferenceKind, base | kPerspectiveBits | kAddGouraud, ref);
    }
    return w.Rows;
}

inline constexpr std::array<CRowSpec, RoutineCount> kRowSpecs = BuildRowSpecs();

static_assert(kRowSpecs[66].Mode == 0x20000A);
static_assert(kRowSpecs[211].Mode == 0x106 && kRowSpecs[210].Mode == 0x806);
static_assert(kRowSpecs[413].Mode == 0x4020000A && kRowSpecs[413].Kind == 0x0604);
static_assert(kRowSpecs[RoutineCount - 1].Kind == kReferenceKind);

// The rows of a processor set come as a few rows of its own followed by four groups of 26, one
// per texel size and depth test (32-bit depth with 8-bit texels, 8-bit texels, 32-bit depth with
// 16-bit texels, 16-bit texels): each group's first row.
inline constexpr int ProcessorGroupRows = 26;
constexpr int FirstGroupRow(CRoutineFamily family, int group) {
    const int first = family == CRoutineFamily::K6          ? FirstK6Row + 3
                      : family == CRoutineFamily::PentiumII ? FirstPentiumIIRow + 4
                                                            : FirstMmxRow + 1;
    return first + group * ProcessorGroupRows;
}
static_assert(FirstGroupRow(CRoutineFamily::K6, 4) == FirstPentiumIIRow);
static_assert(FirstGroupRow(CRoutineFamily::PentiumII, 4) == FirstMmxRow);
static_assert(FirstGroupRow(CRoutineFamily::Mmx, 4) == FirstAppendedReferenceRow);

// The reference set: the wireframe row, five rows of its own, then four groups of 24 (8-bit
// texels, 32-bit depth with 8-bit texels, 16-bit texels, 32-bit depth with 16-bit texels), then
// the lit additive rows, two per group, after the processor sets.
inline constexpr int ReferenceGroupRows = 24;
constexpr int FirstReferenceGroupRow(int group) {
    return 6 + group * ReferenceGroupRows;
}
constexpr int AppendedReferenceRow(int group) {
    return FirstAppendedReferenceRow + 2 * group;
}
static_assert(FirstReferenceGroupRow(4) == FirstK6Row);

// The processor sets share one set-up and walker among every row that carries the same values
// across the triangle: the key of that pair, from the mode the row draws.
constexpr uint32_t PairKeyOf(uint32_t mode) {
    const bool shadow = (mode & Shadow) != 0;
    const bool textured = (mode & Texture) != 0 && !shadow;
    const bool perspective = textured && (mode & FastPerspective) != 0;
    const bool gouraud = textured && (mode & Gouraudmono) != 0;
    const bool depthTested = (!textured && !shadow) || (textured && (mode & DepthTest) != 0);
    return (shadow ? 1u : 0u) | (textured ? 2u : 0u) | (perspective ? 4u : 0u) |
           (gouraud ? 8u : 0u) | (depthTested ? 16u : 0u);
}

} // namespace RoutineRows
