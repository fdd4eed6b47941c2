#pragma once
namespace x {
inline const char* Kind(int) {
    return "x::Kind(int)";
}
struct Thing {};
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
} // namespace y
inline const char* Tally(double) {
    return "::Tally(double)";
}
