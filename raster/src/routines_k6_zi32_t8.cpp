// The K6 set's spans for 8-bit texels with 32-bit depth.
#include "routine_instances.h"

RASTER_PROCESSOR_GROUP_SPANS(RoutineRows::FirstGroupRow(CRoutineFamily::K6, 0));
