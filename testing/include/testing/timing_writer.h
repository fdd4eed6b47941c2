#pragma once

#include <string>
#include <vector>

// A subtitle timing file: three numbers an entry (text id, start and end in milliseconds), one
// entry a line.
struct CTimingWriterEntry {
    int m_Id;
    int m_Start;
    int m_End;
};
std::string BuildTimingFile(const std::vector<CTimingWriterEntry>& entries);
