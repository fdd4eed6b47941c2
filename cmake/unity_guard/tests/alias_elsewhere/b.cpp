// The expectations of clang's -verify stay whole, one line each.
// clang-format off
#include "paths.h"

// An alias that only a.cpp declares, or only a header that only a.cpp includes: alone, b.cpp
// does not find it.
int SizeOfPath() {
    fs::Path path; // batch-error {{'fs' is declared only in a.cpp, another file of this unity batch: b.cpp compiled alone would not find it}} alone-error {{use of undeclared identifier 'fs'}}
    return fs::Size(path); // batch-error {{'fs' is declared only in a.cpp}} alone-error {{use of undeclared identifier 'fs'}}
}
int SizeOnDisk() {
    return disk::Size({}); // batch-error {{'disk' is declared only in disk.h, which b.cpp does not include but a.cpp of this unity batch does: b.cpp compiled alone would not find it}} alone-error {{use of undeclared identifier 'disk'}}
}
namespace tree = fs; // batch-error {{'fs' is declared only in a.cpp}} alone-error {{expected namespace name}}
int SizeThroughDirective() {
    using namespace fs; // batch-error {{'fs' is declared only in a.cpp}} alone-error {{expected namespace name}}
    return Size(sf::Path{});
}
int SizeThroughDeclaration() {
    using fs::Size; // batch-error {{'fs' is declared only in a.cpp}} alone-error {{use of undeclared identifier 'fs'}}
    return Size(sf::Path{});
}

// b.cpp's own aliases: one in a header it includes, one that both files declare alike, one in its
// own namespace that hides a.cpp's.
namespace both = store::files;
namespace {
namespace b_cpp {
namespace fs = store::files;
int Own() { return fs::Size(fs::Path{}); }
} // namespace b_cpp
} // namespace
int Shared() { return sf::Size(sf::Path{}) + both::Size({}) + b_cpp::Own(); }
