// The K6 set's set-ups and walkers, and the spans of its rows before its four groups.
#include "routine_instances.h"

static_assert(RoutineRows::FirstGroupRow(CRoutineFamily::K6, 0) == FirstK6Row + 3);
RASTER_PAIRS(CRoutineFamily::K6);
RASTER_ROW_SPANS_2(FirstK6Row);
RASTER_ROW_SPANS_1(FirstK6Row + 2);
