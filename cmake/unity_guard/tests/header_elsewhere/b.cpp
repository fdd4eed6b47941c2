// The expectations of clang's -verify stay whole, one line each.
// clang-format off
// alone-no-diagnostics
// The batch includes a.cpp first: what b.cpp includes after it is read once, in a.cpp, and is
// still b.cpp's own.
#include "kind_long.h"
#include "shared.h"

#include <string>

// Alone, the call reaches Kind(long); in the batch, a.cpp's header offers the better Kind(int).
const char* KindOfOne() {
    return Kind(1); // batch-error {{'Kind' is declared only in kind_int.h, which b.cpp does not include but a.cpp of this unity batch does: b.cpp compiled alone would not find it}}
}

// Alone, the slow path; in the batch, a.cpp's macro would turn the fast one on.
#ifdef FAST_PATH // batch-error {{macro 'FAST_PATH' is defined only in fast_path.h, which b.cpp does not include but a.cpp of this unity batch does}}
int Path() { return 1; }
#else
int Path() { return 0; }
#endif
#if defined(FAST_PATH) // batch-error {{macro 'FAST_PATH' is defined only in fast_path.h}}
#endif

// Through the headers that shared.h includes.
int UseDeep() {
    DeepRecord record{Deep() + SHARED_LIMIT + DEEP_FEATURE};
    std::string text = "deep";
    return record.value + static_cast<int>(text.size());
}
