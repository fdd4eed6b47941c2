#include "routine_table.h"

#include "routine_labels.h"
#include "routine_sets.h"

#include <utility>

namespace {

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

constexpr std::array<CRowSpec, RoutineCount> kRowSpecs = BuildRowSpecs();

static_assert(kRowSpecs[66].Mode == 0x20000A);
static_assert(kRowSpecs[211].Mode == 0x106 && kRowSpecs[210].Mode == 0x806);
static_assert(kRowSpecs[413].Mode == 0x4020000A && kRowSpecs[413].Kind == 0x0604);
static_assert(kRowSpecs[RoutineCount - 1].Kind == kReferenceKind);
static_assert(sizeof(RoutineLabels) / sizeof(RoutineLabels[0]) == RoutineCount);

template <size_t Row> constexpr CRasterRoutine MakeRow() {
    constexpr CRowSpec spec = kRowSpecs[Row];
    using Set = CRoutineSet<spec.Family, spec.Mode>;
    return CRasterRoutine{spec.Kind,   spec.Mode, Set::Setup,
                          Set::Walker, Set::Span, RoutineLabels[Row]};
}

template <size_t... Rows>
constexpr std::array<CRasterRoutine, sizeof...(Rows)> MakeTable(std::index_sequence<Rows...>) {
    return {MakeRow<Rows>()...};
}

} // namespace

const std::array<CRasterRoutine, RoutineCount> RoutineTable =
    MakeTable(std::make_index_sequence<RoutineCount>());

uint16_t RoutineIndex[256];

void BuildRoutineIndex() {
    for (uint16_t& entry : RoutineIndex) entry = RoutineCount;
    for (int row = 0; row < RoutineCount; ++row) {
        const uint32_t classes = RoutineTable[row].Kind & 0xFF;
        for (uint32_t c = 1; c < 256; ++c) {
            if (RoutineIndex[c] == RoutineCount && (classes & c) == c)
                RoutineIndex[c] = static_cast<uint16_t>(row);
        }
    }
    RoutineIndex[0] = RoutineCount;
}

namespace {

int ScanRows(int first, uint32_t mode, uint32_t kind) {
    for (int row = first; row < RoutineCount; ++row) {
        const CRasterRoutine& r = RoutineTable[row];
        if ((r.Mode & ~Adaptive) == mode && (r.Kind & kind) == kind) return row;
    }
    return -1;
}

} // namespace

CRoutineChoice ChooseRoutine(uint32_t mode, uint32_t kind, uint32_t capabilities,
                             uint32_t depthMode) {
    uint32_t m = mode & ~Adaptive;
    if ((m & 0x1FC6) == 6) m |= depthMode;
    if ((m & 0xA03E & ~capabilities) != 0) return {0, kind, m};
    const int row = ScanRows(RoutineIndex[kind & 0xFF], m, kind);
    if (row >= 0) return {row, kind, m};
    const uint32_t reference = (kind & 0xFF00) | CpuClass::Portable;
    const int fallback = ScanRows(0, m, reference);
    return {fallback >= 0 ? fallback : 0, reference, m};
}
