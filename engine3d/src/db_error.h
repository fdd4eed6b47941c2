#pragma once

#include <cstddef>

// "Load, invalid .db file": a file version the reader does not know.
[[noreturn]] void RaiseInvalidDbFile();
// A file that ends early or carries impossible counts; names the file and the offset.
[[noreturn]] void RaiseDbFileError(const char* fileName, const char* what, size_t offset);
