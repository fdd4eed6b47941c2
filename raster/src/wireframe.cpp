#include "routine_sets.h"

// Row 0: the outline of every fan triangle in white.
void WireframeSetup() {}
