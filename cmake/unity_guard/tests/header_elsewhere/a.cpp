// alone-no-diagnostics
#include "fast_path.h"
#include "kind_int.h"
#include "shared.h"

// Uses Kind(int) and FAST_PATH, whose headers b.cpp does not include.
const char* KindInA() {
    return Kind(1);
}
int FastInA() {
    return FAST_PATH + SHARED_LIMIT;
}
