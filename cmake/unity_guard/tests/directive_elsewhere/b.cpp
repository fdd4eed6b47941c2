// The expectations of clang's -verify stay whole, one line each.
// clang-format off
// alone-no-diagnostics
#include "names.h"

// Alone, the call reaches ::Kind(double); in the batch, a.cpp's using-directive offers the
// better x::Kind(int).
const char* KindOfOne() {
    return Kind(1); // batch-error {{'x::Kind' is found only through the using-directive in a.cpp, another file of this unity batch: b.cpp compiled alone would not find it there}}
}
// The same through a.cpp's using-declaration.
const char* TallyOfOne() {
    return Tally(1); // batch-error {{'y::Tally' is found only through the using-declaration in a.cpp, another file of this unity batch}}
}

// What b.cpp reaches by its own means, the same alone and in the batch.
namespace {
const char* Helper() { return "helper"; }
namespace b_cpp {
using namespace y;
const char* OwnTally() { return Tally(1); }
} // namespace b_cpp
} // namespace
const char* UseHelper() { return Helper(); }
const char* LocalTally() {
    using namespace y;
    return Tally(1);
}
const char* LambdaTally() {
    return [] {
        using namespace y;
        return Tally(1);
    }();
}
const char* ByArguments() { return Touch(x::Thing{}, 1); }
const char* Qualified() { return x::Kind(1); }
const char* Inline() { return x::Version(); }
const char* Nested() { return b_cpp::OwnTally(); }
