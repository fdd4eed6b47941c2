// The Pentium II/III set's spans for 16-bit texels with 32-bit depth.
#include "routine_instances.h"

RASTER_PROCESSOR_GROUP_SPANS(RoutineRows::FirstGroupRow(CRoutineFamily::PentiumII, 2));
