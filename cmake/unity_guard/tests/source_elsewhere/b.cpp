// The expectations of clang's -verify stay whole, one line each.
// clang-format off
// A file that uses what only another file of its batch declares: alone it does not compile.
int UseHelper() {
    return Helper(1); // batch-error {{'Helper' is declared only in a.cpp, another file of this unity batch: b.cpp compiled alone would not find it}} alone-error {{undeclared identifier 'Helper'}}
}
int UseTwice() {
    return TWICE(1); // batch-error {{macro 'TWICE' is defined only in a.cpp, another file of this unity batch: b.cpp compiled alone would not see it}} alone-error {{undeclared identifier 'TWICE'}}
}
int UseRecord() {
    Record record{1}; // batch-error {{'Record' is declared only in a.cpp}} alone-error {{unknown type name 'Record'}}
    return record.value;
}

// A macro #undef'd after its use, and the file's own helpers, stay with their file.
#ifdef LOCAL_LIMIT
#error "LOCAL_LIMIT leaked out of a.cpp"
#endif
namespace {
namespace b_cpp {
int Own() { return 2; }
} // namespace b_cpp
} // namespace
int UseOwnB() { return b_cpp::Own(); }
