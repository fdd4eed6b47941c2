/*
 * Holds what b.cpp reaches indirectly, by including shared.h.
 */
#pragma once
#include <string>
inline int Deep() {
    return 2;
}
struct DeepRecord {
    int value;
};
#define DEEP_FEATURE 1
