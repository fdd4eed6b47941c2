// The reference set's spans for 16-bit texels, with and without depth.
#include "routine_instances.h"

using namespace RoutineRows;

RASTER_REFERENCE_GROUP_SPANS(FirstReferenceGroupRow(2));
RASTER_REFERENCE_GROUP_SPANS(FirstReferenceGroupRow(3));
RASTER_ROW_SPANS_2(AppendedReferenceRow(2));
RASTER_ROW_SPANS_2(AppendedReferenceRow(3));
