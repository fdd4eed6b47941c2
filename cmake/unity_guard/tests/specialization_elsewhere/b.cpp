// The expectations of clang's -verify stay whole, one line each.
// clang-format off
// alone-no-diagnostics
#include "width.h"

// Alone, each use makes its own from the primary template; in the batch, a.cpp's header
// specializes it.
int WidthOfLong() {
    // batch-error@+1 {{'Width<long>' is declared only in wide.h, which b.cpp does not include but a.cpp of this unity batch does}}
    return Width<long>::value; // batch-error {{'Width<long>::value' is declared only in wide.h}}
}
int WidthOfPointer() {
    // batch-error@+1 {{'Width<int *>' is declared only in wide.h}}
    return Width<int*>::value; // batch-error {{'Width<int *>::value' is declared only in wide.h}}
}
const char* NameOfLong() {
    return Name(1L); // batch-error {{'Name<long>' is declared only in wide.h}}
}
int SizeOfLong() {
    return Size<long>; // batch-error {{'Size<long>' is declared only in wide.h}}
}

// What the primary template makes is the same alone and in the batch.
int WidthOfInt() { return Width<int>::value + Size<int>; }
const char* NameOfInt() { return Name(1); }
