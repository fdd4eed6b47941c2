/*
 * Builds the routine table, one row per kRowSpecs entry, and picks the row that draws a requested
 * mode. BuildRoutineIndex notes where each processor class first appears in the table;
 * ChooseRoutine starts its scan there, skipping rows that cannot match, and falls back to the
 * portable rows.
 */
#include "routine_table.h"

#include "routine_labels.h"
#include "routine_rows.h"
#include "routine_sets.h"

#include <utility>

namespace {

using namespace RoutineRows;

static_assert(sizeof(RoutineLabels) / sizeof(RoutineLabels[0]) == RoutineCount);

// The routines are only declared here: each row's span and each pair's set-up and walker are
// instantiated in the routines_*.cpp files, a few groups of rows apiece, so that no one file
// compiles the whole family.
template <size_t Row> constexpr CRasterRoutine MakeRow() {
    constexpr CRowSpec row = kRowSpecs[Row];
    constexpr uint32_t drawn = row.Mode & ~Adaptive;
    constexpr const char* name = RoutineLabels[Row];
    // Wireframe is tested first because row 0 also belongs to the reference family, and RowSpan
    // refuses to compile for it.
    if constexpr (drawn == Wireframe) {
        return CRasterRoutine{row.Kind, row.Mode, &WireframeSetup, nullptr, nullptr, name};
    } else if constexpr (row.Family == CRoutineFamily::Reference) {
        return CRasterRoutine{row.Kind,         row.Mode,      &ReferenceSetup,
                              &ReferenceWalker, &RowSpan<Row>, name};
    } else {
        constexpr uint32_t key = PairKeyOf(drawn);
        return CRasterRoutine{
            row.Kind,      row.Mode, &PairSetup<row.Family, key>, &PairWalker<row.Family, key>,
            &RowSpan<Row>, name};
    }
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
            // The first row holding every bit of c keeps the entry: kind 0x2020 at row 209 claims
            // c = 32, then 0x0628 at row 210 claims 8 and 40.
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
    // Only a mode with both bits of 6 set and none of 0x1FC0 takes depthMode; 0x106 stays as it
    // is.
    if ((m & 0x1FC6) == 6) m |= depthMode;
    if ((m & 0xA03E & ~capabilities) != 0) return {0, kind, m};
    const int row = ScanRows(RoutineIndex[kind & 0xFF], m, kind);
    if (row >= 0) return {row, kind, m};
    // Keep the target byte and retry as portable: kind 0x0604 with mode 0x106 matches no MMX row,
    // becomes 0x0601 and finds row 2.
    const uint32_t reference = (kind & 0xFF00) | CpuClass::Portable;
    const int fallback = ScanRows(0, m, reference);
    return {fallback >= 0 ? fallback : 0, reference, m};
}
