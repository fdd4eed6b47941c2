// alone-no-diagnostics
#include "names.h"

// At namespace scope, outside any namespace of a.cpp's own: later files of the batch see them.
using namespace x; // batch-note 8 {{using-directive here}}
using y::Tally;    // batch-note {{using-declaration here}}
using y::Unit;     // batch-note {{using-declaration here}}
namespace outer {
using namespace z; // batch-note {{using-directive here}}
} // namespace outer

namespace {
namespace a_cpp {
const char* Own() {
    return Kind(1);
}
} // namespace a_cpp
} // namespace
const char* KindInA() {
    return a_cpp::Own();
}
const char* TallyInA() {
    return Tally(1);
}
