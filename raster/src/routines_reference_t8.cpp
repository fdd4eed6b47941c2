// The reference set's spans of its own rows and for 8-bit texels, with and without depth.
#include "routine_instances.h"

using namespace RoutineRows;

static_assert(FirstReferenceGroupRow(0) == 6);
RASTER_ROW_SPANS_4(1);
RASTER_ROW_SPANS_1(5);
RASTER_REFERENCE_GROUP_SPANS(FirstReferenceGroupRow(0));
RASTER_REFERENCE_GROUP_SPANS(FirstReferenceGroupRow(1));
RASTER_ROW_SPANS_2(AppendedReferenceRow(0));
RASTER_ROW_SPANS_2(AppendedReferenceRow(1));
