// The Pentium II/III set's set-ups and walkers, and the spans of its rows before its four groups.
#include "routine_instances.h"

static_assert(RoutineRows::FirstGroupRow(CRoutineFamily::PentiumII, 0) == FirstPentiumIIRow + 4);
RASTER_PAIRS(CRoutineFamily::PentiumII);
RASTER_ROW_SPANS_4(FirstPentiumIIRow);
