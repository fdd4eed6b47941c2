// The MMX set's set-ups and walkers, and the spans of its rows before its four groups.
#include "routine_instances.h"

static_assert(RoutineRows::FirstGroupRow(CRoutineFamily::Mmx, 0) == FirstMmxRow + 1);
RASTER_PAIRS(CRoutineFamily::Mmx);
RASTER_ROW_SPANS_1(FirstMmxRow);
