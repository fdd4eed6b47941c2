// alone-no-diagnostics
#include "wide.h"

// Uses the specializations of wide.h: 8 + 4 + 8 gives 20.
int WidthInA() {
    return Width<long>::value + Width<int*>::value + Size<long>;
}
const char* NameInA() {
    return Name(1L);
}
