#pragma once

#include <string>
#include <vector>

// The warnings that the reader under test reports, once SetWarningBoxHook(RecordWarning) is set.
inline std::vector<std::string> g_Warnings;
inline void RecordWarning(const char* text) {
    g_Warnings.emplace_back(text);
}
