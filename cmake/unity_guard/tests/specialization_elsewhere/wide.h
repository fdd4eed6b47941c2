#pragma once
#include "width.h"
template <> struct Width<long> {    // batch-note {{declared here}}
    static constexpr int value = 8; // batch-note {{declared here}}
};
template <typename T> struct Width<T*> { // batch-note {{declared here}}
    static constexpr int value = 4;      // batch-note {{declared here}}
};
template <> inline const char* Name(long) { // batch-note {{declared here}}
    return "Name<long>";
}
template <> constexpr int Size<long> = 8; // batch-note {{declared here}}
