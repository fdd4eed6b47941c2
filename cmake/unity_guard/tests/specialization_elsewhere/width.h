/*
 * Primary templates, used for types that no visible specialization covers.
 */
#pragma once
template <typename T> struct Width { static constexpr int value = 1; };
template <typename T> const char* Name(T) {
    return "Name<T>";
}
template <typename T> constexpr int Size = 1;
