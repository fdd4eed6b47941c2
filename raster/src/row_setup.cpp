/*
 * Runs the set-up for rows of perspective u and v in the requested style, through the reference
 * function or a processor set's CSetupWalker.
 */
#include "raster/row_setup.h"

#include "processor_sets.h"
#include "routine_rows.h"
#include "routine_sets.h"

namespace {

// Works out to 2 | 4 = 6: textured and perspective, without light or depth test.
constexpr uint32_t kPerspectiveKey =
    RoutineRows::PairKeyOf(RasterMode::Texture | RasterMode::FastPerspective);

} // namespace

void RasterPerspectiveRowSetup(CRowSetupStyle style) {
    switch (style) {
    case CRowSetupStyle::Reference:
        ReferencePerspectiveRowSetup();
        break;
    case CRowSetupStyle::PentiumII:
        ProcessorSets::CSetupWalker<CRoutineFamily::PentiumII, kPerspectiveKey>::SetupRows();
        break;
    case CRowSetupStyle::K6:
        ProcessorSets::CSetupWalker<CRoutineFamily::K6, kPerspectiveKey>::SetupRows();
        break;
    }
}
