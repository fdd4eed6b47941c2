#pragma once

#include <string>

// A reader's failure: the reason goes to the caller's error text, where it asked for one.
inline bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}
