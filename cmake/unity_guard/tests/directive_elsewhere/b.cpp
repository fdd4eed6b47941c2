// The expectations of clang's -verify stay whole, one line each.
// clang-format off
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

// Types, templates, namespaces and aliases that only a.cpp's using-directive or
// using-declaration reaches: alone, b.cpp does not find them.
int Corners() {
    Shape shape; // batch-error {{'x::Shape' is found only through the using-directive in a.cpp, another file of this unity batch: b.cpp compiled alone would not find it there}} alone-error {{unknown type name 'Shape'}}
    (void)shape;
    return Shape::corners; // batch-error {{'x::Shape' is found only through the using-directive in a.cpp}} alone-error {{use of undeclared identifier 'Shape'}}
}
int Boxed() {
    Box<int> box{1}; // batch-error {{'x::Box' is found only through the using-directive in a.cpp}} alone-error {{no template named 'Box'}}
    Box deduced = box; // batch-error {{'x::Box' is found only through the using-directive in a.cpp}} alone-error {{unknown type name 'Box'}}
    return box.value + deduced.value;
}
int Counted() {
    Count count = 1; // batch-error {{'x::Count' is found only through the using-directive in a.cpp}} alone-error {{unknown type name 'Count'}}
    return count;
}
int Depths() {
    return detail::Depth() + d::Depth(); // batch-error {{'x::detail' is found only through the using-directive in a.cpp}} batch-error {{'x::d' is found only through the using-directive in a.cpp}} alone-error {{use of undeclared identifier 'detail'}} alone-error {{use of undeclared identifier 'd'}}
}
int UnitSize() {
    Unit unit; // batch-error {{'y::Unit' is found only through the using-declaration in a.cpp}} alone-error {{unknown type name 'Unit'}}
    return unit.size;
}
// Alone, ::Mark; in the batch, a.cpp's using-directive in outer offers outer::z::Mark first.
namespace outer {
const char* MarkName() { return Mark::name; } // batch-error {{'outer::z::Mark' is found only through the using-directive in a.cpp}}
} // namespace outer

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
int QualifiedTypes() { return x::Shape::corners + x::Box<int>{2}.value + x::Count{3} + x::d::Depth(); }
int LocalTypes() {
    using namespace x;
    using y::Unit;
    return Shape::corners + Box<int>{2}.value + Count{3} + d::Depth() + Unit{}.size;
}
// A base class's own name, which its derived class finds in the base.
struct Square : x::Shape {
    static int Sides() { return Shape::corners; }
};
struct IntBox : x::Box<int> {
    Box<int> Copy() const { return *this; }
    Box Same() const { return *this; }
};
