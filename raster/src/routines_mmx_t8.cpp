// The MMX set's spans for 8-bit texels.
#include "routine_instances.h"

RASTER_PROCESSOR_GROUP_SPANS(RoutineRows::FirstGroupRow(CRoutineFamily::Mmx, 1));
