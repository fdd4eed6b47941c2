// The reference set's spans of its own rows and for 8-bit texels, with and without depth.
#include "routine_instances.h"

static_assert(RoutineRows::FirstReferenceGroupRow(0) == 6);
RASTER_ROW_SPANS_4(1);
RASTER_ROW_SPANS_1(5);
RASTER_REFERENCE_GROUP_SPANS(RoutineRows::FirstReferenceGroupRow(0));
RASTER_REFERENCE_GROUP_SPANS(RoutineRows::FirstReferenceGroupRow(1));
RASTER_ROW_SPANS_2(RoutineRows::AppendedReferenceRow(0));
RASTER_ROW_SPANS_2(RoutineRows::AppendedReferenceRow(1));
