// The reference set's spans for 16-bit texels, with and without depth.
#include "routine_instances.h"

RASTER_REFERENCE_GROUP_SPANS(RoutineRows::FirstReferenceGroupRow(2));
RASTER_REFERENCE_GROUP_SPANS(RoutineRows::FirstReferenceGroupRow(3));
RASTER_ROW_SPANS_2(RoutineRows::AppendedReferenceRow(2));
RASTER_ROW_SPANS_2(RoutineRows::AppendedReferenceRow(3));
