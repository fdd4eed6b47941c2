/*
 * Offers an overload that Kind(1) reaches by converting to long.
 */
#pragma once
inline const char* Kind(long) {
    return "Kind(long)";
}
