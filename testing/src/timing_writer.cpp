/*
 * Writes one CR LF line per entry: id 1 from 300 to 1800 becomes "1 300 1800".
 */
#include "testing/timing_writer.h"

std::string BuildTimingFile(const std::vector<CTimingWriterEntry>& entries) {
    std::string out;
    for (const CTimingWriterEntry& entry : entries)
        out += std::to_string(entry.m_Id) + " " + std::to_string(entry.m_Start) + " " +
               std::to_string(entry.m_End) + "\r\n";
    return out;
}
