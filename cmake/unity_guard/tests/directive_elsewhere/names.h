/*
 * Declares the same names in several namespaces with different parameters, so that the string a
 * call returns, such as Kind(1), tells whether a using-directive brought in the exact int overload
 * or the double one was left.
 */
#pragma once
namespace x {
inline const char* Kind(int) {
    return "x::Kind(int)";
}
struct Thing {};
struct Shape {
    static constexpr int corners = 4;
};
template <typename T> struct Box { T value; };
using Count = int;
namespace detail {
inline int Depth() {
    return 1;
}
} // namespace detail
namespace d = detail;
// An x::Thing argument makes argument-dependent lookup search x, so Touch(x::Thing{}, 1) finds
// this exact match without any directive.
inline const char* Touch(Thing, int) {
    return "x::Touch(Thing, int)";
}
inline namespace v2 {
inline const char* Version() {
    return "x::v2::Version";
}
} // namespace v2
} // namespace x
inline const char* Kind(double) {
    return "::Kind(double)";
}
inline const char* Touch(x::Thing, double) {
    return "::Touch(Thing, double)";
}

namespace y {
inline const char* Tally(int) {
    return "y::Tally(int)";
}
struct Unit {
    int size = 1;
};
} // namespace y
inline const char* Tally(double) {
    return "::Tally(double)";
}

namespace outer {
namespace z {
struct Mark {
    static constexpr const char* name = "outer::z::Mark";
};
} // namespace z
} // namespace outer
struct Mark {
    static constexpr const char* name = "::Mark";
};
