#pragma once

#include <string>
#include <string_view>

// Writes a whole file through a temporary beside it and a rename, so that a failure or a crash
// mid-write leaves the old file whole. False on any failure (the old file is then untouched).
bool WriteFileAtomically(const std::string& path, std::string_view data);
// Reads a whole file of at most maxSize bytes; false when missing, unreadable or too big.
bool ReadWholeFile(const std::string& path, std::string& data, size_t maxSize);

// Called once the first half of the data is in the temporary file (tests stop the process there).
using CAtomicWriteHook = void (*)();
void SetAtomicWriteHook(CAtomicWriteHook hook);
